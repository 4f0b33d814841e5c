// Watermarks drawn into pictures: where the text, its box and the picture mark land, how
// see-through they are, the order of the layers, and the settings kept in the profile.
#include "batch/WatermarkSettings.h"

#include "platform/framework/core/Profile.h"
#include "platform/gdi/DC.h"
#include "platform/registry/RegistryStore.h"
#include "BatchFixtures.h"
#include "support/ChildProcess.h"
#include "support/KitPictures.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QRect>

namespace {

// Size of the test picture. The placement cases measure far edges from it, as kW - 1 for the
// rightmost column.
constexpr int kW = 240;
constexpr int kH = 160;
constexpr std::uint32_t kGrey = 0x808080;
constexpr std::uint32_t kGreen = 0x00C800;   // the default box colour, as 0xRRGGBB

// A 24-bit kW x kH picture filled with kGrey, so any pixel the watermark touches shows up as a
// change.
CImageEx GreyPicture()
{
    CImageEx img;
    kittest::Make24(img, kittest::Grid(kH, std::vector<std::uint32_t>(kW, kGrey)));
    return img;
}

// Settings with only the text on: bold 20-pixel "HH", no shadow, no box, no mark.
WatermarkSettings TextOnly()
{
    WatermarkSettings s;
    // A negative lfHeight asks for a 20-pixel character height rather than a cell height, and 700
    // is the bold weight.
    s.lfFont.lfHeight = -20;
    s.lfFont.lfWeight = 700;
    SetFaceName(s.lfFont, QStringLiteral("Noto Sans CJK SC"));
    s.strText = QStringLiteral("HH");
    s.bHasShadow = 0;
    return s;
}

// The text's measured box and the font's external leading, as the drawing measures them.
struct TextSize {
    int w, h, leading;
};
// Builds the same font from lfFont that the drawing uses. DT_CALCRECT only sizes the text into r
// without drawing, and tmExternalLeading is kept for the box growth checked below.
TextSize Measure(const WatermarkSettings& s)
{
    CDC dc;
    CFont font;
    font.CreateFontIndirect(&s.lfFont);
    dc.SelectObject(&font);
    CRect r;
    dc.DrawText(s.strText, &r, DT_CALCRECT);
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    return {static_cast<int>(r.Width()), static_cast<int>(r.Height()), static_cast<int>(tm.tmExternalLeading)};
}

// Takes a row counted from the top and turns it into the bottom-up row CxImage uses: top 0 of a
// 160-high picture is row 159. Returns the colour as 0xRRGGBB.
std::uint32_t At(const CxImage& img, int x, int top)
{
    return kittest::Rgb(img.GetPixelColor(x, static_cast<long>(img.GetHeight()) - 1 - top, false));
}

TEST(WatermarkWeightTest, SeeThroughPercentageToBlendWeight)
{
    // Pairs of see-through percentage and weight out of 255: 255 * 70 / 100 = 178.5 gives 178, and
    // 255 * 60 / 100 = 153. Values past either end clamp to 255 or 0.
    const std::pair<int, int> cases[] = {{0, 255}, {30, 178}, {40, 153}, {100, 0}, {150, 0}, {-5, 255}};
    for (const auto& [seeThrough, weight] : cases)
        EXPECT_EQ(WatermarkWeight(seeThrough), weight) << seeThrough;
}

// One text placement. Alignment 0 measures from the left or top, 1 from the right or bottom, with
// the offsets counted inward from that edge.
struct BoxCase {
    const char* title;
    int horz, vert;        // alignments
    int posX, posY;        // text offsets
    int shadowY;
    bool right, bottom;    // whether edgeX / edgeY are the text's right / bottom edge
    int edgeX, edgeY;      // the text's left or right edge, top or bottom edge
};

// Cases show by their titles in failures.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.title; }

class WatermarkBoxTest : public ::testing::TestWithParam<BoxCase> {};

// An opaque box shows exactly where the text's measured box lies.
TEST_P(WatermarkBoxTest, BoxSitsBehindTheTextAtItsCorner)
{
    const BoxCase& c = GetParam();
    WatermarkSettings s = TextOnly();
    s.nHorzAlign = c.horz;
    s.nVertAlign = c.vert;
    s.nTextPosX = c.posX;
    s.nTextPosY = c.posY;
    s.nShadowOffsetY = c.shadowY;
    s.bHasBackground = 1;
    // An opaque box makes every box pixel exactly kGreen, so the changed region is the box itself.
    s.nOpacity = 0;
    const TextSize t = Measure(s);
    ASSERT_GT(t.w, 0);
    ASSERT_GT(t.h, 0);
    CImageEx img = GreyPicture();
    const CImageEx before(img);
    DrawWatermark(s, &img, nullptr);

    // Far-aligned cases give the right or bottom edge, so the measured size is taken off to find
    // the corner, as kW - 11 - t.w for BottomRightOffsets10.
    const int left = c.right ? c.edgeX - t.w : c.edgeX;
    const int top = c.bottom ? c.edgeY - t.h : c.edgeY;
    // The box grows on both axes by the shadow's vertical offset plus the font's external leading.
    // The offset is taken absolute, so a shadow of -3 grows the box as much as one of 3.
    const int grow = std::abs(c.shadowY) + t.leading;
    // ChangedBox bounds every differing pixel, so this checks that no text pixel escapes the box
    // and the box has exactly this extent.
    EXPECT_EQ(kittest::ChangedBox(before, img), QRect(left, top, t.w + grow, t.h + grow));
    EXPECT_EQ(At(img, left, top), kGreen);
    EXPECT_EQ(At(img, left + t.w + grow - 1, top + t.h + grow - 1), kGreen);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, WatermarkBoxTest,
    ::testing::Values(BoxCase{"TopLeft", 0, 0, 5, 7, 0, false, false, 5, 7},
                      BoxCase{"BottomRightOffsets10", 1, 1, 10, 10, 0, true, true, kW - 11, kH - 11},
                      BoxCase{"TopRight", 1, 0, 0, 0, 0, true, false, kW - 1, 0},
                      BoxCase{"BottomLeft", 0, 1, 3, 0, 0, false, true, 3, kH - 1},
                      BoxCase{"ShadowUpGrowsLikeDown", 0, 0, 5, 7, -3, false, false, 5, 7},
                      BoxCase{"ShadowDownGrows", 0, 0, 5, 7, 3, false, false, 5, 7}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(WatermarkTextTest, DefaultsDrawTheTextWithAWhiteShadowAtTheTopLeft)
{
    WatermarkSettings s = TextOnly();
    s.bHasShadow = 1;
    // A default-constructed settings supplies the shadow defaults checked here; s itself only
    // turns the shadow on.
    const WatermarkSettings defaults;
    EXPECT_EQ(defaults.nShadowOffsetX, 1);
    EXPECT_EQ(defaults.clrShadow, 0xFFFFFFu);
    const TextSize t = Measure(s);
    CImageEx img = GreyPicture();
    const CImageEx before(img);
    DrawWatermark(s, &img, nullptr);
    const QRect changed = kittest::ChangedBox(before, img);
    ASSERT_FALSE(changed.isEmpty());
    // The default one-pixel shadow offset lets changes reach one pixel past the measured text, but
    // no further and never left of or above (0, 0).
    EXPECT_TRUE(QRect(0, 0, t.w + 1, t.h + 1).contains(changed)) << changed.x() << "," << changed.y();
    bool text = false, shadow = false;
    for (const auto& row : kittest::Colours(img))
        for (std::uint32_t p : row) {
            // 0xFF32A0 is the default text colour 0xA032FF read back in 0xRRGGBB order, with red
            // and blue the other way round from how it is stored.
            text |= p == 0xFF32A0;
            shadow |= p == 0xFFFFFF;
        }
    EXPECT_TRUE(text);
    EXPECT_TRUE(shadow);
}

TEST(WatermarkTextTest, BoxOpacityBlendsAndTheTextStaysVisible)
{
    // Grey 128 under green (0, 200, 0): weight 153 gives (51, 171, 51).
    const std::pair<int, std::uint32_t> cases[] = {{0, kGreen}, {40, 0x33AB33}, {100, kGrey}};
    // At opacity 0 the box corner is pure green, at 40 it is the blend worked above, and at 100 it
    // stays grey. In every case the text must still change some pixels.
    for (const auto& [opacity, corner] : cases) {
        WatermarkSettings s = TextOnly();
        s.bHasBackground = 1;
        s.nOpacity = static_cast<BYTE>(opacity);
        CImageEx img = GreyPicture();
        const CImageEx before(img);
        DrawWatermark(s, &img, nullptr);
        EXPECT_EQ(At(img, 0, 0), corner) << opacity;
        EXPECT_FALSE(kittest::ChangedBox(before, img).isEmpty()) << opacity;
    }
}

TEST(WatermarkTextTest, NothingIsDrawnWithoutText)
{
    struct Case {
        const char* title;
        BYTE hasText;
        const char* text;
        int pos;
    };
    // Three ways to draw nothing: the text switched off, empty text, or offsets so large that far
    // alignment puts the text's right edge at kW - 1 + 31073, far outside the picture. Box and
    // shadow are on, so neither may appear without the text.
    for (const Case c : {Case{"TextOff", 0, "HH", 0}, Case{"EmptyText", 1, "", 0},
                         Case{"FarOutside", 1, "HH", -31073}}) {
        WatermarkSettings s = TextOnly();
        s.bHasText = c.hasText;
        s.strText = QString::fromUtf8(c.text);
        s.bHasBackground = 1;
        s.bHasShadow = 1;
        s.nHorzAlign = s.nVertAlign = WatermarkSettings::AlignFar;
        s.nTextPosX = s.nTextPosY = c.pos;
        CImageEx img = GreyPicture();
        const CImageEx before(img);
        DrawWatermark(s, &img, nullptr);
        EXPECT_TRUE(kittest::ChangedBox(before, img).isEmpty()) << c.title;
    }
}

struct MarkCase {
    const char* title;
    int horz, vert;
    int posX, posY;
    int seeThrough;
    QRect expected;          // where the mark lands; empty when it leaves the picture alone
    std::uint32_t colour;    // every pixel of it
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.title; }

class WatermarkMarkTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(WatermarkMarkTest, MarkIsBlendedAtItsCorner)
{
    const MarkCase& c = GetParam();
    lxtest::TempDir dir;
    CImageEx mark;
    // A 20 x 10 pure red mark saved as BMP, so DrawWatermark has to load it from disk by its path.
    kittest::Make24(mark, kittest::Grid(10, std::vector<std::uint32_t>(20, 0xFF0000)));
    const auto path = dir.path() / "mark.bmp";
    ASSERT_TRUE(mark.Save(path, CXIMAGE_FORMAT_BMP));
    WatermarkSettings s;
    s.bHasText = 0;
    s.bHasImage = 1;
    s.strImageMark = QString::fromStdString(path.string());
    s.nImageHorzAlign = c.horz;
    s.nImageVertAlign = c.vert;
    s.nImagePosX = c.posX;
    s.nImagePosY = c.posY;
    s.nImageOpacity = static_cast<BYTE>(c.seeThrough);
    CImageEx img = GreyPicture();
    const CImageEx before(img);
    DrawWatermark(s, &img, nullptr);
    EXPECT_EQ(kittest::ChangedBox(before, img), c.expected);
    if (!c.expected.isEmpty()) {
        // QRect right() and bottom() are the last pixels inside, so these are the two opposite
        // corner pixels of the mark.
        EXPECT_EQ(At(img, c.expected.left(), c.expected.top()), c.colour);
        EXPECT_EQ(At(img, c.expected.right(), c.expected.bottom()), c.colour);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Placements, WatermarkMarkTest,
    ::testing::Values(
        // Weight 178 of red over grey 128: (216, 38, 38).
        MarkCase{"BottomRightSeeThrough30", 1, 1, 0, 0, 30, QRect(kW - 21, kH - 11, 20, 10), 0xD82626},
        MarkCase{"TopLeftOffsetsOpaque", 0, 0, 4, 6, 0, QRect(4, 6, 20, 10), 0xFF0000},
        MarkCase{"HalfOutsideIsCut", 0, 0, -15, -5, 0, QRect(0, 0, 5, 5), 0xFF0000},
        MarkCase{"FullySeeThrough", 0, 1, 0, 0, 100, QRect(), 0}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(WatermarkMarkTest, MissingMarkLeavesThePictureAndTheTextIsStillDrawn)
{
    WatermarkSettings s = TextOnly();
    s.bHasImage = 1;
    // The mark path does not exist. The text must still be drawn, and with no shadow or box every
    // change stays inside the measured text box.
    s.strImageMark = QStringLiteral("/nonexistent/mark.png");
    s.nImageVertAlign = WatermarkSettings::AlignNear;
    CImageEx img = GreyPicture();
    const CImageEx before(img);
    DrawWatermark(s, &img, nullptr);
    const QRect changed = kittest::ChangedBox(before, img);
    const TextSize t = Measure(s);
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_TRUE(QRect(0, 0, t.w, t.h).contains(changed));
}

// Environment variable set only for the child run, so the child test skips itself in an ordinary
// run.
constexpr const char* kMarkBeyondMemoryChild = "LUMRIX_MARK_BEYOND_MEMORY_CHILD";

// Run by the test below in a child process whose address space is capped at what it uses plus
// 64 MB, too little for a true-colour mark of 8000 x 8000 (192 MB): the drawing fails naming
// the mark, as a failure for memory, which a batch works on again with less else held.
TEST(WatermarkMarkTest, MarkBeyondTheMemoryLeftInChild)
{
    if (!std::getenv(kMarkBeyondMemoryChild))
        GTEST_SKIP() << "runs in the child of MarkBeyondTheMemoryLeftFailsForMemory";
    lxtest::TempDir temp;
    WatermarkSettings s = TextOnly();
    s.bHasImage = 1;
    s.strImageMark = batchtest::SparseBmp(temp / "mark.bmp", 8000, 24);
    CImageEx img = GreyPicture();
    // The cap comes after the picture and settings are built, so only the mark's load has to fit
    // in the 64 MB left.
    ASSERT_TRUE(lxtest::CapAddressSpace(std::size_t(64) << 20));
    EXPECT_FALSE(DrawWatermark(s, &img, nullptr));
    // The error text must name the mark's path, and the recorded failure kind must be out of
    // memory rather than a file or decode error.
    EXPECT_TRUE(QString::fromUtf8(img.GetLastError()).contains(s.strImageMark)) << img.GetLastError();
    EXPECT_EQ(img.GetLastFailure(), ImageFailure::kOutOfMemory) << img.GetLastError();
}

TEST(WatermarkMarkTest, MarkBeyondTheMemoryLeftFailsForMemory)
{
    if (lxtest::kUnderAddressSanitizer)
        GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer; this test runs in the plain build";
    lxtest::TempDir temp;
    // Reruns only the child test in a new process with the variable set. MALLOC_ARENA_MAX=1 keeps
    // glibc's allocator to one arena, so extra arenas do not take up the capped address space. The
    // child's output goes to child.txt.
    const lxtest::ChildTestRun child = lxtest::RunTestInChild("WatermarkMarkTest.MarkBeyondTheMemoryLeftInChild",
                                                              std::string(kMarkBeyondMemoryChild) + "=1 MALLOC_ARENA_MAX=1",
                                                              temp / "child.txt", 60);
    EXPECT_TRUE(lxtest::ChildPassed(child));
}

TEST(WatermarkMarkTest, BoxIsLaidOverTheMark)
{
    lxtest::TempDir dir;
    CImageEx mark;
    kittest::Make24(mark, kittest::Grid(10, std::vector<std::uint32_t>(20, 0xFF0000)));
    const auto path = dir.path() / "mark.bmp";
    ASSERT_TRUE(mark.Save(path, CXIMAGE_FORMAT_BMP));
    WatermarkSettings s = TextOnly();
    s.bHasImage = 1;
    s.strImageMark = QString::fromStdString(path.string());
    s.nImageVertAlign = WatermarkSettings::AlignNear;
    s.nImageOpacity = 0;
    s.bHasBackground = 1;
    s.nOpacity = 0;
    CImageEx img = GreyPicture();
    DrawWatermark(s, &img, nullptr);
    // With both mark and box opaque, green rather than the mark's red at the top-left pixel
    // requires the box to be laid after the mark.
    EXPECT_EQ(At(img, 0, 0), kGreen);
}

TEST(WatermarkMarkTest, PalettedPictureStaysPaletted)
{
    CImageEx img;
    // A 60 x 40 8-bit paletted picture, all palette index 1 (grey). The palette holds pure red but
    // not (250, 0, 0).
    kittest::MakeIndexed(img, 8, {0x000000, 0x808080, 0xFFFFFF, 0xFF0000}, kittest::Grid(40, std::vector<std::uint32_t>(60, 1)));
    WatermarkSettings s = TextOnly();
    s.bHasBackground = 1;
    s.nOpacity = 0;
    s.clrBack = RGB(250, 0, 0);
    DrawWatermark(s, &img, nullptr);
    // The picture keeps its depth, and the near-red box is mapped to the palette's pure red.
    EXPECT_EQ(img.GetBpp(), 8u);
    EXPECT_EQ(At(img, 0, 0), 0xFF0000u);
}

class WatermarkProfileTest : public ::testing::Test {
protected:
    // Removes the stored watermark section before each test, so reads see only what that test
    // writes.
    void SetUp() override { RegistryStore::DeleteKey(RegHive::CurrentUser, GetProfileSectionKey(QStringLiteral("watermark"))); }
};

TEST_F(WatermarkProfileTest, WrittenSettingsReadBackUnderTheirKeys)
{
    WatermarkSettings s;
    s.bHasText = 0;
    s.nVertAlign = 1;
    s.nHorzAlign = 1;
    SetFaceName(s.lfFont, QStringLiteral("宋体"));
    s.lfFont.lfHeight = -22;
    s.lfFont.lfWeight = 700;
    s.lfFont.lfItalic = 1;
    s.lfFont.lfUnderline = 1;
    s.lfFont.lfStrikeOut = 1;
    s.clrText = 0x123456;
    s.strText = QStringLiteral("版权所有\n2026");
    s.bHasBackground = 1;
    s.nOpacity = 75;
    s.clrBack = 0x654321;
    s.bHasShadow = 0;
    s.nShadowOffsetX = -4;
    s.nShadowOffsetY = 5;
    s.clrShadow = 0x010203;
    // Large offsets of both signs must survive the round trip unchanged.
    s.nTextPosX = -31073;
    s.nTextPosY = 31073;
    s.bHasImage = 1;
    s.nImageHorzAlign = 1;
    s.nImageVertAlign = 0;
    s.strImageMark = QStringLiteral("/pics/标志.png");
    s.nImageOpacity = 12;
    s.nImagePosX = 7;
    s.nImagePosY = -8;
    WriteWatermarkSettings(s);

    // Every field is stored under its own value name, spaces included. Sorting both lists
    // case-insensitively compares them as sets, regardless of the order the store returns.
    const QStringList keys = {"hasText", "horz align", "vert align", "font name", "font height", "font bold",
                              "font italic", "font underline", "font strikeout", "text color", "text",
                              "hasBackground", "opacity", "back color", "has shadow", "shadow offset x",
                              "shadow offset y", "shadow color", "text pos x", "text pos y", "has image",
                              "image horz align", "image vert align", "image opacity", "image pos x",
                              "image pos y", "image mark"};
    QStringList stored = RegistryStore::ValueNames(RegHive::CurrentUser, GetProfileSectionKey(QStringLiteral("watermark")));
    QStringList expected = keys;
    stored.sort(Qt::CaseInsensitive);
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(stored, expected);
    // Colours are stored as the plain integer of the COLORREF, and the face name as text,
    // non-Latin characters included.
    EXPECT_EQ(GetProfileInt(QStringLiteral("watermark"), QStringLiteral("text color"), 0), 0x123456u);
    EXPECT_EQ(GetProfileString(QStringLiteral("watermark"), QStringLiteral("font name")), QStringLiteral("宋体"));

    WatermarkSettings r;
    ReadWatermarkSettings(r);
    EXPECT_EQ(r.bHasText, s.bHasText);
    EXPECT_EQ(r.nVertAlign, s.nVertAlign);
    EXPECT_EQ(r.nHorzAlign, s.nHorzAlign);
    EXPECT_EQ(FaceName(r.lfFont), FaceName(s.lfFont));
    EXPECT_EQ(r.lfFont.lfHeight, s.lfFont.lfHeight);
    EXPECT_EQ(r.lfFont.lfWeight, s.lfFont.lfWeight);
    EXPECT_EQ(r.lfFont.lfItalic, 1);
    EXPECT_EQ(r.lfFont.lfUnderline, 1);
    EXPECT_EQ(r.lfFont.lfStrikeOut, 1);
    EXPECT_EQ(r.clrText, s.clrText);
    EXPECT_EQ(r.strText, s.strText);
    EXPECT_EQ(r.bHasBackground, s.bHasBackground);
    EXPECT_EQ(r.nOpacity, s.nOpacity);
    EXPECT_EQ(r.clrBack, s.clrBack);
    EXPECT_EQ(r.bHasShadow, s.bHasShadow);
    EXPECT_EQ(r.nShadowOffsetX, s.nShadowOffsetX);
    EXPECT_EQ(r.nShadowOffsetY, s.nShadowOffsetY);
    EXPECT_EQ(r.clrShadow, s.clrShadow);
    EXPECT_EQ(r.nTextPosX, s.nTextPosX);
    EXPECT_EQ(r.nTextPosY, s.nTextPosY);
    EXPECT_EQ(r.bHasImage, s.bHasImage);
    EXPECT_EQ(r.nImageHorzAlign, s.nImageHorzAlign);
    EXPECT_EQ(r.nImageVertAlign, s.nImageVertAlign);
    EXPECT_EQ(r.strImageMark, s.strImageMark);
    EXPECT_EQ(r.nImageOpacity, s.nImageOpacity);
    EXPECT_EQ(r.nImagePosX, s.nImagePosX);
    EXPECT_EQ(r.nImagePosY, s.nImagePosY);
}

TEST_F(WatermarkProfileTest, ReadingKeepsCurrentValuesAndTidiesStoredOnes)
{
    const QString section = QStringLiteral("watermark");
    // Stored values out of range: a shadow flag of 7, an opacity of 300 and a 40-character face
    // name.
    WriteProfileInt(section, QStringLiteral("has shadow"), 7);
    WriteProfileInt(section, QStringLiteral("opacity"), 300);
    WriteProfileString(section, QStringLiteral("font name"), QString(40, QLatin1Char('F')));
    WatermarkSettings r;
    r.nTextPosX = 9;
    ReadWatermarkSettings(r);
    // Any non-zero flag reads back as 1, and the opacity keeps only its low byte, 300 & 0xFF = 44.
    EXPECT_EQ(r.bHasShadow, 1);
    EXPECT_EQ(r.nOpacity, 300 & 0xFF);
    // The face name is cut to 31 characters, leaving room for the terminator in LOGFONT's
    // 32-character face name.
    EXPECT_EQ(FaceName(r.lfFont), QString(31, QLatin1Char('F')));
    // Fields with no stored key keep the value they held before the read, as the 9 here shows.
    // Text and colour come out as the defaults.
    EXPECT_EQ(r.nTextPosX, 9);
    EXPECT_EQ(r.strText, QStringLiteral("Copyright"));
    EXPECT_EQ(r.clrText, 0xA032FFu);
}

} // namespace
