/*
 * Draws the print dialog's preview by laying the page out as printed, but in screen pixels, then
 * shrinking every rectangle and font onto a paper-shaped frame. DrawPrintPreview builds a
 * PreviewPainter for one call. Draw measures the block fonts, fixes the scale and paper position
 * in a PaperMap, and lays out the bands with the shared layout functions. It then takes either the
 * picture-page or the index-sheet path; rectangles stay unscaled until they pass through the
 * PaperMap to be drawn.
 */
#include "print/PrintPreview.h"

#include "imaging/ImageEx.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Pen.h"
#include "platform/kit/qt/KitDraw.h"
#include "print/PrintFields.h"

#include <algorithm>
#include <cmath>

namespace {

// The preview's cells are this many screen pixels apart, whatever the printer's resolution.
constexpr int kPreviewGap = 9;
// A picture that cannot be loaded is shown as an empty box of this size.
constexpr SIZE kMissingPicture{300, 400};


// Line height measured with the unscaled font on the screen dc, so the layout matches the page in
// screen pixels. The previous font is put back before the local one is destroyed.
int TextHeight(CDC& dc, const PrintTextBlock& block)
{
    CFont font;
    font.CreateFontIndirect(&block.font);
    CFont* old = dc.SelectObject(&font);
    const int height = dc.GetTextExtent(QStringLiteral("ABCDEFG")).cy;
    dc.SelectObject(old);
    return height;
}

void MakeScaledFont(const PrintTextBlock& block, float scale, CFont& font)
{
    LOGFONT lf = block.font;
    // A -20 height at scale 4 becomes -5; at scale 50 it truncates to 0 and becomes -1, keeping
    // the sign.
    const LONG height = static_cast<LONG>(static_cast<float>(lf.lfHeight) / scale);
    // A font shrunk below one pixel still shows where its text goes.
    lf.lfHeight = height == 0 ? (lf.lfHeight < 0 ? -1 : 1) : height;
    font.CreateFontIndirect(&lf);
}

// Maps page rectangles in screen pixels onto the scaled paper.
struct PaperMap {
    float scale = 1;
    LONG x = 0;
    LONG y = 0;

    // Screen pixel v lands at the paper offset plus v / scale, truncated.
    LONG X(LONG v) const { return x + static_cast<LONG>(static_cast<float>(v) / scale); }
    LONG Y(LONG v) const { return y + static_cast<LONG>(static_cast<float>(v) / scale); }
    RECT operator()(const RECT& r) const { return RECT{X(r.left), Y(r.top), X(r.right), Y(r.bottom)}; }
    // Length scales a size without the offset, for heights handed on to drawing code.
    int Length(int v) const { return static_cast<int>(static_cast<float>(v) / scale); }
};

class PreviewPainter {
public:
    PreviewPainter(CDC& dc, const PrintRunSettings& s, const PrintPreviewPage& page)
        : m_dc(dc), m_s(s), m_page(page)
    {
    }

    bool Draw(const RECT& frame)
    {
        const PrintPageMetrics& m = m_page.metrics;
        const LONG frameW = frame.right - frame.left;
        const LONG frameH = frame.bottom - frame.top;
        // A paper or frame without size draws nothing and still counts as valid.
        if (m.paper.cx <= 0 || m.paper.cy <= 0 || frameW <= 0 || frameH <= 0)
            return true;
        // Layout heights come from the unscaled fonts, while the fonts made below are scaled for
        // drawing only.
        m_fonts.captionHeight = TextHeight(m_dc, m_s.caption);
        m_fonts.headerHeight = TextHeight(m_dc, m_s.header);
        m_fonts.footerHeight = TextHeight(m_dc, m_s.footer);

        // The larger ratio keeps the whole paper inside the frame. A 793 x 1122 page in a 400 x
        // 400 frame gets a scale of about 2.8 and paper about 282 wide, centred about 59 px in.
        const float scale = std::max(static_cast<float>(m.paper.cx) / static_cast<float>(frameW),
                                     static_cast<float>(m.paper.cy) / static_cast<float>(frameH));
        const LONG paperW = static_cast<LONG>(static_cast<float>(m.paper.cx) / scale);
        const LONG paperH = static_cast<LONG>(static_cast<float>(m.paper.cy) / scale);
        m_map = PaperMap{scale, frame.left + (frameW - paperW) / 2, frame.top + (frameH - paperH) / 2};
        m_dc.FillSolidRect(m_map.x, m_map.y, paperW, paperH, RGB(255, 255, 255));

        m_printable = PrintableRect(m);
        const RECT shown = m_map(m_printable);
        // SaveDC/RestoreDC undo the clip, text mode and selected fonts before the outline is
        // drawn.
        const int saved = m_dc.SaveDC();
        m_dc.IntersectClipRect(&shown);
        m_dc.SetBkMode(TRANSPARENT);
        m_dc.SetTextColor(RGB(0, 0, 0));
        MakeScaledFont(m_s.caption, scale, m_fonts.caption);
        MakeScaledFont(m_s.header, scale, m_fonts.header);
        MakeScaledFont(m_s.footer, scale, m_fonts.footer);

        m_bands = LayoutPageBands(m_printable, m.printable, m_s.header.Printed() ? m_fonts.headerHeight : 0,
                                  m_s.footer.Printed() ? m_fonts.footerHeight : 0);
        DrawHeaderAndFooter();
        bool valid = true;
        if (m_s.onePerPage)
            DrawPicturePage();
        else
            valid = DrawIndexSheet(shown);
        m_dc.RestoreDC(saved);

        // The dotted printable outline comes after the restore, so the page's clip and fonts do
        // not affect it.
        const int outline = m_dc.SaveDC();
        CPen dotted(PS_DOT, 1, RGB(0, 0, 0));
        m_dc.SelectObject(&dotted);
        m_dc.SelectStockObject(NULL_BRUSH);
        m_dc.Rectangle(&shown);
        m_dc.RestoreDC(outline);
        return valid;
    }

private:
    void DrawHeaderAndFooter()
    {
        if (m_s.header.Printed()) {
            const RECT band = m_map(m_bands.header);
            m_dc.SelectObject(&m_fonts.header);
            m_dc.DrawText(ExpandPageFields(m_s.header.text, m_page.page, m_page.pageCount), &band,
                          PrintAlignmentFormat(m_s.header.alignment) | DT_SINGLELINE | DT_NOPREFIX);
        }
        if (m_s.footer.Printed()) {
            // On screen the footer ends at the bottom of the printable area.
            const RECT band = m_map(RECT{m_printable.left, m_printable.bottom - m_fonts.footerHeight, m_printable.right, m_printable.bottom});
            m_dc.SelectObject(&m_fonts.footer);
            m_dc.DrawText(ExpandPageFields(m_s.footer.text, m_page.page, m_page.pageCount), &band,
                          PrintAlignmentFormat(m_s.footer.alignment) | DT_SINGLELINE | DT_BOTTOM | DT_NOPREFIX);
        }
    }

    void DrawPicturePage()
    {
        const int index = m_page.page - 1;
        // page is 1-based and picks the picture; a page past the list draws nothing.
        if (index < 0 || index >= m_s.paths.size())
            return;
        const QString& path = m_s.paths[index];
        const CImageEx* image = LoadPrintImageCached(path);
        // A picture that did not load gets no caption, and its 300 x 400 placeholder box is placed
        // like a real picture.
        const int captionHeight = image && m_s.caption.Printed() ? m_fonts.captionHeight : 0;
        const int w = image ? static_cast<int>(image->GetWidth()) : kMissingPicture.cx;
        // Adding the caption height makes PlacePicture reserve the caption band under the picture.
        const int h = (image ? static_cast<int>(image->GetHeight()) : kMissingPicture.cy) + captionHeight;
        const RECT placed = PlacePicture(w, h, m_bands, m_page.metrics.printable, m_s.position, m_s.stretch);
        if (!image) {
            m_dc.SelectStockObject(NULL_BRUSH);
            const RECT box = m_map(placed);
            m_dc.Rectangle(&box);
            return;
        }
        const RECT picture{placed.left, placed.top, placed.right, placed.bottom - captionHeight};
        const RECT shown = m_map(picture);
        if (QPainter* painter = m_dc.GetPainter(); painter && shown.right > shown.left && shown.bottom > shown.top)
            ::Draw(*painter, *image, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top);
        if (captionHeight > 0) {
            // Unstretched captions run to the printable area's right edge rather than the
            // picture's.
            const LONG right = m_s.stretch ? placed.right : m_printable.right;
            const RECT band = m_map(RECT{placed.left, picture.bottom, right, placed.bottom});
            m_dc.SelectObject(&m_fonts.caption);
            m_dc.DrawText(ExpandFileFields(m_s.caption.text, path, *image), &band,
                          PrintAlignmentFormat(m_s.caption.alignment) | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
    }

    bool DrawIndexSheet(const RECT& shown)
    {
        const IndexSheetGrid grid{m_s.rows, m_s.columns, kPreviewGap, kPreviewGap};
        // The same cell formula as LayoutIndexSheet is checked here because an empty cell list
        // alone cannot tell an impossible grid from a sheet with no pictures.
        const int cw = grid.columns > 0 ? (m_page.metrics.printable.cx - (grid.columns - 1) * grid.gapX) / grid.columns : 0;
        const int ch = grid.rows > 0 ? (m_bands.available - (grid.rows - 1) * grid.gapY) / grid.rows : 0;
        if (cw <= 0 || ch <= 0) {
            m_dc.SelectObject(&m_fonts.caption);
            m_dc.DrawText(PrintPreviewInvalidText(), &shown, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            return false;
        }
        m_dc.SelectObject(&m_fonts.caption);
        // Cells come in screen pixels with the fixed preview gap and are mapped onto the paper.
        // Pictures that fail to load leave their cell blank.
        const auto cells = LayoutIndexSheet(m_page.page, static_cast<int>(m_s.paths.size()), grid, m_page.metrics, m_bands);
        for (const IndexSheetCell& cell : cells) {
            const QString& path = m_s.paths[cell.picture];
            if (const CImageEx* image = LoadPrintImageCached(path))
                DrawImageInCell(*image, m_dc, m_map(cell.cell), m_s.caption,
                                ExpandFileFields(m_s.caption.text, path, *image), m_map.Length(m_fonts.captionHeight), false);
        }
        return true;
    }

    CDC& m_dc;
    const PrintRunSettings& m_s;
    const PrintPreviewPage& m_page;
    PaperMap m_map;
    RECT m_printable{};
    PrintPageBands m_bands;
    PrintBlockFonts m_fonts;
};

} // namespace

QString PrintPreviewInvalidText()
{
    return QStringLiteral("Please enter valid values!");
}

bool DrawPrintPreview(CDC& dc, const RECT& frame, const PrintRunSettings& settings, const PrintPreviewPage& page)
{
    // A new painter each call, so fonts and layout are rebuilt on every draw.
    return PreviewPainter(dc, settings, page).Draw(frame);
}
