#include "batch/WatermarkSettings.h"

#include "platform/framework/core/Profile.h"
#include "platform/gdi/DC.h"
#include "platform/kit/qt/KitText.h"
#include "res/StringTable.h"

#include <algorithm>
#include <cstdlib>

WatermarkSettings g_watermarkSettings;

namespace {

const QString kSection = QStringLiteral("watermark");

// One pass over the 27 values in their stored order; `io` reads or writes each.
template <class Settings, class Io>
void VisitWatermarkValues(Settings& s, Io&& io)
{
    io.Flag("hasText", s.bHasText);
    io.Int("horz align", s.nHorzAlign);
    io.Int("vert align", s.nVertAlign);
    io.Face("font name", s.lfFont);
    io.Int("font height", s.lfFont.lfHeight);
    io.Int("font bold", s.lfFont.lfWeight);
    io.Byte("font italic", s.lfFont.lfItalic);
    io.Byte("font underline", s.lfFont.lfUnderline);
    io.Byte("font strikeout", s.lfFont.lfStrikeOut);
    io.Int("text color", s.clrText);
    io.Text("text", s.strText);
    io.Flag("hasBackground", s.bHasBackground);
    io.Byte("opacity", s.nOpacity);
    io.Int("back color", s.clrBack);
    io.Flag("has shadow", s.bHasShadow);
    io.Int("shadow offset x", s.nShadowOffsetX);
    io.Int("shadow offset y", s.nShadowOffsetY);
    io.Int("shadow color", s.clrShadow);
    io.Int("text pos x", s.nTextPosX);
    io.Int("text pos y", s.nTextPosY);
    io.Flag("has image", s.bHasImage);
    io.Int("image horz align", s.nImageHorzAlign);
    io.Int("image vert align", s.nImageVertAlign);
    io.Byte("image opacity", s.nImageOpacity);
    io.Int("image pos x", s.nImagePosX);
    io.Int("image pos y", s.nImagePosY);
    io.Text("image mark", s.strImageMark);
}

struct ProfileReader {
    static UINT Get(const char* key, long long current)
    {
        return GetProfileInt(kSection, QString::fromLatin1(key), static_cast<int>(current));
    }
    template <class T>
    void Int(const char* key, T& v) { v = static_cast<T>(Get(key, v)); }
    void Byte(const char* key, BYTE& v) { v = static_cast<BYTE>(Get(key, v) & 0xFF); }
    void Flag(const char* key, BYTE& v) { v = Get(key, v) != 0 ? 1 : 0; }
    void Text(const char* key, QString& v) { v = GetProfileString(kSection, QString::fromLatin1(key), v); }
    void Face(const char* key, LOGFONT& lf)
    {
        SetFaceName(lf, GetProfileString(kSection, QString::fromLatin1(key), FaceName(lf)));
    }
};

struct ProfileWriter {
    template <class T>
    void Int(const char* key, const T& v) { WriteProfileInt(kSection, QString::fromLatin1(key), static_cast<int>(v)); }
    void Byte(const char* key, BYTE v) { Int(key, v); }
    void Flag(const char* key, BYTE v) { Int(key, v != 0 ? 1 : 0); }
    void Text(const char* key, const QString& v) { WriteProfileString(kSection, QString::fromLatin1(key), v); }
    void Face(const char* key, const LOGFONT& lf) { Text(key, FaceName(lf)); }
};

// Where a box of `size` goes along one side of `extent` pixels: `offset` from the near side,
// or from the far side, which lies `farInset` pixels inside the extent.
int Place(int align, int offset, int size, int extent, int farInset)
{
    return align == WatermarkSettings::AlignFar ? extent - farInset - offset - size : offset;
}

// The text the kit draws: it draws at most this much, so the box is measured on the same text.
QString DrawnText(const WatermarkSettings& settings)
{
    return settings.strText.left(CxTextInfo::kMaxTextLength);
}

// The text's size and the font's external leading.
struct TextMeasure {
    int width = 0;
    int height = 0;
    int leading = 0;
};

TextMeasure MeasureText(const WatermarkSettings& settings, const QString& text, CDC* dc)
{
    CDC measuring;
    CDC* measure = dc ? dc : &measuring;
    CFont font;
    font.CreateFontIndirect(&settings.lfFont);
    CFont* previous = measure->SelectObject(&font);
    TEXTMETRIC metrics;
    measure->GetTextMetrics(&metrics);
    CRect extent;
    measure->DrawText(text, &extent, DT_CALCRECT);
    measure->SelectObject(previous);
    return {static_cast<int>(extent.Width()), static_cast<int>(extent.Height()),
            static_cast<int>(metrics.tmExternalLeading)};
}

// A box of one colour blended over the part of the picture it covers; only that part is made,
// so a huge text cannot ask for a huge box. False with the kit's text when it cannot be had.
bool BlendBox(CImageEx& image, long x, long y, long w, long h, COLORREF colour, int weight)
{
    const long x0 = std::max(x, 0L), y0 = std::max(y, 0L);
    const long x1 = std::min<long>(x + w, static_cast<long>(image.GetWidth()));
    const long y1 = std::min<long>(y + h, static_cast<long>(image.GetHeight()));
    if (x0 >= x1 || y0 >= y1)
        return true;
    CImageEx box;
    if (!box.Create(static_cast<DWORD>(x1 - x0), static_cast<DWORD>(y1 - y0), 24)) {
        image.SetLastError(box.GetLastError(), box.GetLastFailure());
        return false;
    }
    for (long row = 0; row < y1 - y0; ++row) {
        BYTE* p = box.GetBits(static_cast<DWORD>(row));
        for (long c = 0; c < x1 - x0; ++c, p += 3) {
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
        }
    }
    return image.OverlayBlend(&box, static_cast<int>(x0), static_cast<int>(y0), weight, nullptr);
}

// The picture mark. False when it cannot be read, with a text naming its file and the kit's
// reason (a failure for memory stays one), or when it cannot be blended in, with the kit's text.
bool BlendMark(const WatermarkSettings& settings, CImageEx& image, const WatermarkPlacement& placement)
{
    if (!settings.bHasImage || settings.strImageMark.isEmpty())
        return true;
    CImageEx mark;
    if (!mark.LoadByExtension(settings.strImageMark) || !mark.IsValid()) {
        image.SetLastError(LoadStringRes(38907, QStringLiteral("The watermark picture %1 cannot be read: %2"))
                               .arg(settings.strImageMark, QString::fromUtf8(mark.GetLastError()))
                               .toStdString(),
                           mark.GetLastFailure());
        return false;
    }
    const int w = static_cast<int>(mark.GetWidth());
    const int h = static_cast<int>(mark.GetHeight());
    return image.OverlayBlend(&mark,
                              Place(settings.nImageHorzAlign, settings.nImagePosX, w, placement.markWidth,
                                    placement.farInset),
                              Place(settings.nImageVertAlign, settings.nImagePosY, h, placement.markHeight,
                                    placement.farInset),
                              WatermarkWeight(settings.nImageOpacity), nullptr);
}

// The box, shadow and text layers. False with the kit's text when one could not be drawn.
bool DrawTextLayers(const WatermarkSettings& settings, CImageEx& image, CDC* dc, const WatermarkPlacement& placement)
{
    const QString text = DrawnText(settings);
    if (!settings.bHasText || text.isEmpty())
        return true;

    const TextMeasure m = MeasureText(settings, text, dc);
    const int tw = m.width;
    const int th = m.height;

    const bool right = settings.nHorzAlign == WatermarkSettings::AlignFar;
    const int tx = right ? placement.textWidth - placement.farInset - settings.nTextPosX : settings.nTextPosX;
    const int ty = settings.nVertAlign == WatermarkSettings::AlignFar
                       ? placement.textHeight - placement.farInset - settings.nTextPosY
                       : settings.nTextPosY + th;

    CxTextInfo info;
    info.text = text;
    info.lfont = settings.lfFont;
    info.align = right ? CxTextInfo::kAlignRight : CxTextInfo::kAlignLeft;
    info.opaque = 0;

    if (settings.bHasBackground) {
        // The box starts at the text's left edge (also for right-aligned text) and grows by the
        // shadow's vertical offset in both directions, whichever way the shadow falls, plus
        // the font's external leading.
        const int grow = std::abs(settings.nShadowOffsetY) + m.leading;
        if (!BlendBox(image, right ? tx - tw : tx, ty - th, tw + grow, th + grow, settings.clrBack,
                      WatermarkWeight(settings.nOpacity)))
            return false;
    }
    if (settings.bHasShadow) {
        info.fcolor = settings.clrShadow;
        if (!DrawString(image, tx + settings.nShadowOffsetX, ty + settings.nShadowOffsetY, info))
            return false;
    }
    info.fcolor = settings.clrText;
    return DrawString(image, tx, ty, info);
}

} // namespace

void ReadWatermarkSettings(WatermarkSettings& settings)
{
    VisitWatermarkValues(settings, ProfileReader{});
}

void WriteWatermarkSettings(const WatermarkSettings& settings)
{
    VisitWatermarkValues(settings, ProfileWriter{});
}

int WatermarkWeight(int seeThrough)
{
    return (100 - std::clamp(seeThrough, 0, 100)) * 255 / 100;
}

SIZE MeasureWatermarkText(const WatermarkSettings& settings, CDC* dc)
{
    const TextMeasure m = MeasureText(settings, DrawnText(settings), dc);
    return SIZE{m.width, m.height};
}

bool DrawWatermark(WatermarkSettings settings, CImageEx* image, CDC* dc)
{
    if (!image || !image->IsValid())
        return true;
    const int W = static_cast<int>(image->GetWidth());
    const int H = static_cast<int>(image->GetHeight());
    return DrawWatermark(settings, image, dc, WatermarkPlacement{W, H, W, H, 1});
}

bool DrawWatermark(const WatermarkSettings& settings, CImageEx* image, CDC* dc, const WatermarkPlacement& placement)
{
    if (!image || !image->IsValid())
        return true;
    // Without its mark the picture still gets the text, so that the page's preview shows it,
    // but the drawing fails with the mark's reason.
    if (!BlendMark(settings, *image, placement)) {
        const std::string reason = image->GetLastError();
        const ImageFailure kind = image->GetLastFailure();
        DrawTextLayers(settings, *image, dc, placement);
        image->SetLastError(reason, kind);
        return false;
    }
    return DrawTextLayers(settings, *image, dc, placement);
}
