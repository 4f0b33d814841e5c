/*
 * Checks text drawing and measuring on a 200×100 white image with a 16-pixel interface font and a
 * transparent background. `Width` and `LineHeight` measure with the same context. `Inked` detaches
 * the context and returns the box around every non-white pixel, which shows where text landed or
 * that nothing was drawn. The `DT_CALCRECT` table states box widths in multiples of the width of
 * "x". Other tests cover font selection and restore, alignment, clipping, an opaque background and
 * disabled text.
 */
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiColor.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// A context over a white image with a 16-pixel interface font selected.
class DCTextTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_image = QImage(200, 100, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::white);
        m_dc.Attach(&m_image);
        LOGFONT lf = InterfaceLogFont();
        // A negative height asks for the character height rather than the cell height, following
        // the `LOGFONT` convention.
        lf.lfHeight = -16;
        m_font.CreateFontIndirect(&lf);
        m_dc.SelectObject(&m_font);
        // With a transparent background, only glyph pixels change, so `Inked` bounds the text
        // itself.
        m_dc.SetBkMode(TRANSPARENT);
    }

    int Width(const QString& s) const { return m_dc.GetTextExtent(s).cx; }
    int LineHeight() const { return m_dc.GetTextExtent(QStringLiteral("x")).cy; }

    // The box around every pixel that is not white.
    QRect Inked()
    {
        // Detaching ends drawing before the pixels are read. A test that draws again afterwards
        // must attach the context and select the font again.
        m_dc.Detach();
        QRect box;
        for (int y = 0; y < m_image.height(); ++y)
            for (int x = 0; x < m_image.width(); ++x)
                if (m_image.pixel(x, y) != qRgb(255, 255, 255))
                    box |= QRect(x, y, 1, 1);
        return box;
    }

    QImage m_image;
    CDC m_dc;
    CFont m_font;
};

struct CalcCase {
    const char* label;
    const char* text;
    UINT format;
    int width;            // of the start rectangle, in units of one "x"
    int expectedLines;
    const char* widest;   // the line whose width the result takes
};

class DrawTextCalcTest : public DCTextTest, public testing::WithParamInterface<CalcCase> {};

TEST_P(DrawTextCalcTest, MeasuresLinesAndWidth)
{
    const CalcCase& c = GetParam();
    const int unit = Width(QStringLiteral("x"));
    // The start rectangle has zero height, so the measured height is left for `DrawText` to set.
    CRect r(10, 20, 10 + c.width * unit, 20);
    const int height = m_dc.DrawText(QString::fromUtf8(c.text), &r, c.format | DT_CALCRECT);
    EXPECT_EQ(height, c.expectedLines * LineHeight());
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.Height(), height);
    EXPECT_EQ(r.left, 10);
    // The width shrinks or grows to the widest laid-out line, while the left edge stays at 10.
    EXPECT_EQ(r.Width(), Width(QString::fromUtf8(c.widest)));
    EXPECT_EQ(Inked(), QRect()) << "measuring draws nothing";
}

// Worked layouts: with `DT_EDITCONTROL` and a width of 3 units, "xxxxxxx xx" breaks into xxx, xxx,
// x and xx, giving 4 lines. Without it, "xxxxxxxx" stays whole on one line. "&xx&&" measures as
// "xx&", because a single & is hidden and && shows one &. A zero-width box puts each word, or each
// Chinese character, on its own line.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DrawTextCalcTest,
    testing::Values(CalcCase{"OneLineTakesItsOwnWidth", "xx xx", DT_SINGLELINE, 50, 1, "xx xx"},
                    CalcCase{"WordBreakFillsLines", "xx xx xx", DT_WORDBREAK, 6, 2, "xx xx"},
                    CalcCase{"EachWordOnItsOwnLineInATinyBox", "xx xxx x", DT_WORDBREAK | DT_CENTER, 0, 3, "xxx"},
                    CalcCase{"ALongWordStaysWhole", "xxxxxxxx", DT_WORDBREAK, 2, 1, "xxxxxxxx"},
                    CalcCase{"EditControlCutsALongWord", "xxxxxxx xx", DT_WORDBREAK | DT_EDITCONTROL, 3, 4, "xxx"},
                    CalcCase{"HardBreaksStartLines", "x\nxxx\r\nxx", 0, 50, 3, "xxx"},
                    CalcCase{"SingleLineIgnoresBreaks", "x\nxx", DT_SINGLELINE, 50, 1, "x xx"},
                    CalcCase{"PrefixMarkIsNotMeasured", "&xx&&", DT_SINGLELINE, 50, 1, "xx&"},
                    CalcCase{"NoPrefixKeepsTheMark", "&xx", DT_SINGLELINE | DT_NOPREFIX, 50, 1, "&xx"},
                    CalcCase{"ChineseBreaksBetweenCharacters", "图片浏览", DT_WORDBREAK, 0, 4, "图"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DCFontTest, ContextStartsWithTheSystemFontAndRestoresIt)
{
    CDC dc;
    // A new context starts with the stock system font selected.
    CFont* system = static_cast<CFont*>(GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(dc.GetCurrentFont(), system);
    const int saved = dc.SaveDC();
    CFont font;
    font.CreatePointFont(120, "Arial");
    // `SelectObject` returns the font it replaced.
    EXPECT_EQ(dc.SelectObject(&font), system);
    EXPECT_EQ(dc.GetCurrentFont(), &font);
    dc.RestoreDC(saved);
    EXPECT_EQ(dc.GetCurrentFont(), system);
}

TEST_F(DCTextTest, CentresOneLineBothWays)
{
    const CRect r(0, 0, 200, 100);
    const int offset = m_dc.DrawText(QStringLiteral("HH"), &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    // The return value is the text's bottom offset, (100 - h) / 2 + h. For example, a line height
    // of 20 gives 40 + 20 = 60.
    EXPECT_EQ(offset, (100 - LineHeight()) / 2 + LineHeight());
    const QRect ink = Inked();
    ASSERT_FALSE(ink.isEmpty());
    // The tolerances allow for glyph shapes that do not sit exactly in the centre of their cell.
    EXPECT_NEAR(ink.center().x(), 100, 2);
    EXPECT_NEAR(ink.center().y(), 50, 3);
}

TEST_F(DCTextTest, RightAlignedTextEndsAtTheRightEdge)
{
    const CRect r(0, 0, 150, 100);
    m_dc.DrawText(QStringLiteral("HH"), &r, DT_SINGLELINE | DT_RIGHT);
    const QRect ink = Inked();
    // The ink must end at or just inside the rectangle's last column, 149.
    EXPECT_LE(ink.right(), 149);
    EXPECT_GE(ink.right(), 145);
}

TEST_F(DCTextTest, TextIsClippedToItsRectangleUnlessAskedNot)
{
    const CRect r(0, 0, 5, 100);
    m_dc.DrawText(QStringLiteral("HHHH"), &r, DT_SINGLELINE);
    // The rectangle is 5 pixels wide, so without `DT_NOCLIP` no ink goes past x = 4.
    EXPECT_LE(Inked().right(), 4);
    // `Inked` detached the context, so it is attached again and the font selected again before the
    // second draw.
    m_dc.Attach(&m_image);
    m_dc.SelectObject(&m_font);
    m_dc.DrawText(QStringLiteral("HHHH"), &r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(Inked().right(), 10);
}

TEST_F(DCTextTest, OpaqueBackgroundFillsBehindTheText)
{
    m_dc.SetBkMode(OPAQUE);
    m_dc.SetBkColor(RGB(0, 255, 0));
    m_dc.TextOut(10, 10, QStringLiteral("H"));
    m_dc.Detach();
    // The background fill starts at the text origin (10,10). The pixel just to its left stays
    // white.
    EXPECT_EQ(m_image.pixel(10, 10), qRgb(0, 255, 0));
    EXPECT_EQ(m_image.pixel(9, 10), qRgb(255, 255, 255));
}

TEST_F(DCTextTest, DisabledTextIsEmbossedInTheShadowColours)
{
    m_dc.SetTextColor(RGB(255, 0, 0));
    // Disabled text is drawn as an emboss in the shadow and highlight colours instead of the text
    // colour, so no red pixel may appear.
    m_dc.DrawState(CPoint(10, 10), CSize(0, 0), QStringLiteral("HHH"), DST_TEXT | DSS_DISABLED);
    m_dc.Detach();
    const QRgb shadow = ToQColor(GetSysColor(COLOR_3DSHADOW)).rgb();
    const QRgb light = ToQColor(GetSysColor(COLOR_3DHILIGHT)).rgb();
    bool sawShadow = false, sawLight = false, sawText = false;
    for (int y = 0; y < m_image.height(); ++y)
        for (int x = 0; x < m_image.width(); ++x) {
            const QRgb p = m_image.pixel(x, y);
            sawShadow |= p == shadow;
            sawLight |= p == light && light != qRgb(255, 255, 255);
            sawText |= p == qRgb(255, 0, 0);
        }
    EXPECT_TRUE(sawShadow);
    EXPECT_FALSE(sawText);
    // The highlight check is skipped when the highlight is white, because it could not then be
    // told apart from the background.
    if (light != qRgb(255, 255, 255)) {
        EXPECT_TRUE(sawLight);
    }
}

} // namespace
