/*
 * Checks that a CFont built from a LOGFONT carries its height, weight, style and face into the
 * QFont it exposes and back out through GetLogFont. It also checks that face names are cut to fit
 * the record and that point sizes become pixel heights.
 */
#include "platform/gdi/Font.h"

#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace {

struct HeightCase {
    LONG height;
    int expectedPixels;  // em size; 0: the cell must fit the height instead
};

void PrintTo(const HeightCase& c, std::ostream* os)
{
    *os << "lfHeight " << c.height;
}

class FontHeightTest : public testing::TestWithParam<HeightCase> {};

TEST_P(FontHeightTest, HeightFollowsTheLogicalRecord)
{
    LOGFONT lf = InterfaceLogFont();
    lf.lfHeight = GetParam().height;
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    const QFont& q = font.ToQFont();
    // A negative lfHeight is the em size in pixels, so -20 gives 20 and 0 gives 12. A positive one
    // is the cell height, so 24 must give a line of 18 to 25 pixels.
    if (GetParam().expectedPixels > 0) {
        EXPECT_EQ(q.pixelSize(), GetParam().expectedPixels);
    } else {
        EXPECT_LE(QFontMetrics(q).height(), lf.lfHeight + 1);
        EXPECT_GE(QFontMetrics(q).height(), lf.lfHeight * 3 / 4);
    }
}

// INT32_MIN has no positive counterpart in 32 bits, and this case expects the size held at 4096
// pixels.
INSTANTIATE_TEST_SUITE_P(Heights, FontHeightTest,
                         testing::Values(HeightCase{-20, 20}, HeightCase{-12, 12}, HeightCase{0, 12}, HeightCase{24, 0},
                                         HeightCase{INT32_MIN, 4096}), lxtest::PrintedName());

TEST(FontTest, WeightStyleAndFaceCarryOver)
{
    LOGFONT lf;
    lf.lfHeight = -10;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    lf.lfUnderline = 1;
    SetFaceName(lf, QStringLiteral("Arial"));
    CFont font;
    font.CreateFontIndirect(&lf);
    EXPECT_EQ(font.ToQFont().weight(), QFont::Bold);
    EXPECT_TRUE(font.ToQFont().italic());
    EXPECT_TRUE(font.ToQFont().underline());
    EXPECT_EQ(font.ToQFont().family(), QStringLiteral("Arial"));
    LOGFONT back;
    ASSERT_GT(font.GetLogFont(&back), 0);
    EXPECT_EQ(FaceName(back), QStringLiteral("Arial"));
}

TEST(FontTest, FaceNameIsCutWithoutSplittingACharacter)
{
    LOGFONT lf;
    // 30 letters then a character outside the basic plane (two UTF-16 units).
    const QString face = QString(30, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80");
    SetFaceName(lf, face);
    // 30 letters plus a surrogate pair make 32 units, and cutting to 31 would split the pair, so
    // both halves go. Plain letters keep 31.
    EXPECT_EQ(FaceName(lf), QString(30, u'a'));
    SetFaceName(lf, QString(40, u'b'));
    EXPECT_EQ(FaceName(lf), QString(31, u'b'));
}

TEST(FontTest, PointSizeUsesTheResolution)
{
    CFont font;
    font.CreatePointFont(90, "Arial");
    LOGFONT lf;
    font.GetLogFont(&lf);
    // 90 is in tenths of a point: 9 points at 96 pixels per inch is 9 * 96 / 72 = 12, stored
    // negative as an em height.
    EXPECT_EQ(lf.lfHeight, -12);
}

} // namespace
