/*
 * Tests the anti-aliased renderer against a white 40 x 40 QImage wrapped in a CDC. Each case calls
 * Begin with a rectangle, a colour and a fill flag, then builds paths between BeginPath and
 * EndPath or draws shapes directly, then calls End and reads pixels back. The cases cover
 * blending, the even-odd rule, caps and dashes, the fill colour's placement under a window origin,
 * a buffer kept in a temporary file, and a buffer that cannot be made. SetMemoryLimit is
 * process-wide, so TearDown restores it after every case.
 */
#include "controls/AARender.h"

#include "platform/gdi/DC.h"

#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

// A surface over a white 40 x 40 image.
class AARenderTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_image = QImage(40, 40, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::white);
        m_dc.Attach(&m_image);
    }
    // Puts the limit back to 256 MiB (256 << 20 bytes) so a case that set 0 does not leave later
    // cases with a zero limit.
    void TearDown() override { CAARender::SetMemoryLimit(256u << 20); }

    QColor At(int x, int y) { return m_image.pixelColor(x, y); }

    // Files in the temporary folder whose names start with AARender, used to show the renderer's
    // buffer file is gone.
    static QStringList Leftovers() { return QDir(QDir::tempPath()).entryList({QStringLiteral("AARender*")}, QDir::Files); }

    // Builds a closed square and fills it with the non-even-odd rule (false); EndPath is what
    // commits it.
    void FillSquare(CAARender& aa, double x1, double y1, double x2, double y2, DWORD color)
    {
        aa.BeginPath();
        aa.MoveTo(x1, y1);
        aa.LineTo(x2, y1);
        aa.LineTo(x2, y2);
        aa.LineTo(x1, y2);
        aa.ClosePolygon();
        aa.FillPath(color, false);
        aa.EndPath();
    }

    QImage m_image;
    CDC m_dc;
};

TEST_F(AARenderTest, BeginAndEndAloneLeaveTheTargetUnchanged)
{
    // A gradient background, so any pixel changed by Begin and End alone would show.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            m_image.setPixelColor(x, y, QColor(x * 6, y * 6, 100));
    const QImage before = m_image.copy();
    CAARender aa;
    ASSERT_TRUE(aa.Begin(&m_dc, 5, 7, 20, 30, 0, false));
    EXPECT_TRUE(aa.End());
    EXPECT_EQ(m_image, before);
}

TEST_F(AARenderTest, TranslucentFillBlendsWithTheBackground)
{
    CAARender aa;
    ASSERT_TRUE(aa.Begin(&m_dc, 0, 0, 40, 40, 0, false));
    FillSquare(aa, 10, 10, 30, 30, AAColor(RGB(0, 0, 200), 100));
    aa.End();
    // 100/255 of the colour over 155/255 of white.
    const QColor c = At(20, 20);
    EXPECT_NEAR(c.red(), 155, 2);
    EXPECT_NEAR(c.green(), 155, 2);
    // Blue is 200 × 100/255 ≈ 78 plus 155 from white, about 233. Red and green get only the 155
    // from white.
    EXPECT_NEAR(c.blue(), 233, 2);
    // Outside the square the image is untouched.
    EXPECT_EQ(At(5, 5), QColor(Qt::white));
}

TEST_F(AARenderTest, EvenOddRuleLeavesTheInnerRectangleOpen)
{
    CAARender aa;
    aa.Begin(&m_dc, 0, 0, 40, 40, 0, false);
    aa.BeginPath();
    // Two nested squares, 5..35 and 15..25. With the even-odd flag the inner one is a hole, so
    // (10,20) is inside the ring and (20,20) stays white.
    for (double inset : {5.0, 15.0}) {
        aa.MoveTo(inset, inset);
        aa.LineTo(40 - inset, inset);
        aa.LineTo(40 - inset, 40 - inset);
        aa.LineTo(inset, 40 - inset);
        aa.ClosePolygon();
    }
    aa.FillPath(AAColor(RGB(0, 255, 0)), true);
    aa.EndPath();
    aa.End();
    EXPECT_EQ(At(10, 20), QColor(Qt::green));
    EXPECT_EQ(At(20, 20), QColor(Qt::white));
}

TEST_F(AARenderTest, PathNeitherFilledNorStrokedTakesTheBackgroundColour)
{
    // With no FillPath before it, EndPath paints the path in the DC's background colour, here red.
    m_dc.SetBkColor(RGB(255, 0, 0));
    CAARender aa;
    aa.Begin(&m_dc, 0, 0, 40, 40, 0, false);
    aa.BeginPath();
    // With a path open, AddRoundRect returns a positive value.
    EXPECT_GT(aa.AddRoundRect(10, 10, 30, 30, 3.0), 0);
    EXPECT_TRUE(aa.EndPath());
    aa.End();
    EXPECT_EQ(At(20, 20), QColor(Qt::red));
}

TEST_F(AARenderTest, DrawingWithoutAnOpenPathDoesNothing)
{
    CAARender aa;
    aa.Begin(&m_dc, 0, 0, 40, 40, 0, false);
    // Without BeginPath every path call returns 0 or false and nothing reaches the image.
    EXPECT_EQ(aa.MoveTo(1, 1), 0);
    EXPECT_EQ(aa.LineTo(30, 30), 0);
    EXPECT_EQ(aa.AddRoundRect(0, 0, 40, 40, 2), 0);
    EXPECT_FALSE(aa.FillPath(AAColor(0), false));
    EXPECT_FALSE(aa.EndPath());
    aa.End();
    EXPECT_EQ(At(20, 20), QColor(Qt::white));
}

TEST_F(AARenderTest, FillModeStartsFromTheColourAtTheGivenPlace)
{
    // A window origin of -2 moves drawing 2 device pixels right. The fill rectangle 10..14 lands
    // on columns 12..16, so columns 11 and 17 stay white.
    m_dc.SetWindowOrg(-2, 0);
    CAARender aa;
    ASSERT_TRUE(aa.Begin(&m_dc, 10, 10, 5, 5, RGB(0, 0, 255), true));
    aa.End();
    EXPECT_EQ(At(12, 10), QColor(Qt::blue));
    EXPECT_EQ(At(16, 14), QColor(Qt::blue));
    EXPECT_EQ(At(11, 10), QColor(Qt::white));
    EXPECT_EQ(At(17, 10), QColor(Qt::white));
}

struct CapCase {
    BYTE cap;
    // True when column 21, one pixel past the line's end, is inked darker than half.
    bool inksPastTheEnd;
};

void PrintTo(const CapCase& c, std::ostream* os)
{
    *os << "cap " << int(c.cap);
}

class AARenderCapTest : public AARenderTest, public testing::WithParamInterface<CapCase> {};

TEST_P(AARenderCapTest, CapCodeDecidesWhetherTheLineReachesPastItsEnd)
{
    CAARender aa;
    AARenderPen pen;
    pen.cap = GetParam().cap;
    aa.SetPen(pen);
    aa.Begin(&m_dc, 0, 0, 40, 40, 0, false);
    // A y of 20.5 centres the 6-wide line on pixel row 20, so (12,20) is fully black rather than
    // blended.
    aa.DrawLine(5, 20.5, 20, 20.5, 6, AAColor(RGB(0, 0, 0)));
    aa.End();
    // Caps 0, 1 and 3 ink column 21; cap 2 stops at the end and leaves it light.
    EXPECT_EQ(At(21, 20).red() < 128, GetParam().inksPastTheEnd);
    EXPECT_EQ(At(12, 20), QColor(Qt::black));
}

INSTANTIATE_TEST_SUITE_P(Caps, AARenderCapTest,
                         testing::Values(CapCase{0, true}, CapCase{1, true}, CapCase{2, false}, CapCase{3, true}),
                         lxtest::PrintedName());

TEST_F(AARenderTest, DashedPenLeavesGaps)
{
    CAARender aa;
    AARenderPen pen;
    pen.cap = 2;
    // Dashes and gaps of 4 along a line from x 0: ink at 0..4 and 8..12, a gap at 4..8, hence the
    // checks at x 2, 6 and 10. Cap 2 keeps the dash ends from spreading into the gaps.
    pen.dashes = {4};
    pen.gaps = {4};
    aa.SetPen(pen);
    aa.Begin(&m_dc, 0, 0, 40, 40, 0, false);
    aa.DrawLine(0, 20.5, 40, 20.5, 3, AAColor(RGB(0, 0, 0)));
    aa.End();
    EXPECT_EQ(At(2, 20), QColor(Qt::black));
    EXPECT_EQ(At(6, 20), QColor(Qt::white));
    EXPECT_EQ(At(10, 20), QColor(Qt::black));
}

TEST_F(AARenderTest, BufferOnATemporaryFileLeavesNoFileBehind)
{
    // With no memory allowed, the buffer goes to a file in the temporary folder.
    CAARender::SetMemoryLimit(0);
    {
        CAARender aa;
        ASSERT_TRUE(aa.Begin(&m_dc, 0, 0, 40, 40, 0, false));
        EXPECT_TRUE(Leftovers().isEmpty()) << "the file is unlinked once mapped";
        FillSquare(aa, 10, 10, 30, 30, AAColor(RGB(0, 255, 0)));
        EXPECT_TRUE(aa.End());
    }
    // End copies the buffer's content into the image.
    EXPECT_EQ(At(20, 20), QColor(Qt::green));
    EXPECT_TRUE(Leftovers().isEmpty());
}

// Temporary "folders" in which no file can be made, not even by root: a plain file, and a
// folder that does not exist.
class AARenderNoBufferTest : public AARenderTest, public testing::WithParamInterface<const char*> {};

TEST_P(AARenderNoBufferTest, NothingIsDrawnOrCopied)
{
    CAARender::SetMemoryLimit(0);
    const QByteArray saved = qgetenv("TMPDIR");
    // Creates the plain file that the first case names as a folder.
    QFile(QDir::tempPath() + QStringLiteral("/plain-file")).open(QIODevice::WriteOnly);
    // TMPDIR is redirected only while Begin runs and is restored right after, so only this buffer
    // fails to be made.
    qputenv("TMPDIR", QDir::tempPath().toUtf8() + GetParam());
    CAARender aa;
    const bool begun = aa.Begin(&m_dc, 0, 0, 40, 40, RGB(255, 0, 0), true);
    qputenv("TMPDIR", saved);
    // Once Begin has failed, later drawing and End must leave the image untouched, including the
    // red fill Begin asked for.
    EXPECT_FALSE(begun);
    FillSquare(aa, 10, 10, 30, 30, AAColor(RGB(0, 255, 0)));
    aa.DrawLine(0, 0, 40, 40, 3, AAColor(0));
    aa.DrawEllipse(20, 20, 10, 10, 2, AAColor(0), 50);
    EXPECT_FALSE(aa.End());
    EXPECT_EQ(At(20, 20), QColor(Qt::white));
    EXPECT_EQ(At(0, 0), QColor(Qt::white));
}

INSTANTIATE_TEST_SUITE_P(Folders, AARenderNoBufferTest,
                         testing::Values("/plain-file", "/no/such/folder"),
                         lxtest::PrintedName());

TEST_F(AARenderTest, EmptyRectangleIsNoError)
{
    CAARender aa;
    // A zero-width rectangle is not an error: Begin and End succeed but paint nothing, not even
    // the fill colour.
    EXPECT_TRUE(aa.Begin(&m_dc, 10, 10, 0, 20, RGB(255, 0, 0), true));
    FillSquare(aa, 0, 0, 40, 40, AAColor(RGB(0, 255, 0)));
    EXPECT_TRUE(aa.End());
    EXPECT_EQ(At(10, 10), QColor(Qt::white));
}

} // namespace
