/*
 * Checks CMemoryDC over three targets: a clipped image treated as a screen or as a printer, an
 * image with a moved window origin, and a widget in the middle of painting. Each test opens the
 * memory context in an inner scope, so that its destructor has put the drawing onto the target
 * before the final checks run. The cases show four things: the memory context takes the target's
 * clip box, it starts from what the target already shows, it draws straight through when the
 * target prints, and it copies back only inside the clip box.
 */
#include "controls/MemoryDC.h"

#include "platform/gdi/PaintDC.h"

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace {

struct MemoryCase {
    const char* label;
    bool printing;
    QColor beforeDestruction;  // at the drawn place, while the memory context still lives
};

class MemoryDCTest : public testing::TestWithParam<MemoryCase> {};

// The target's clip box is columns 5..9: drawing the whole area changes only those.
TEST_P(MemoryDCTest, DrawsTheClipBoxAndCopiesItBackOrDrawsStraightOnAPrinter)
{
    QImage image(20, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    CDC target;
    target.Attach(&image);
    // The printing flag decides the path. On a printer the memory context draws straight onto the
    // target, so the red is there before destruction.
    target.m_bPrinting = GetParam().printing;
    target.IntersectClipRect(5, 0, 10, 4);
    {
        CMemoryDC mem(&target);
        CRect box;
        mem.GetClipBox(&box);
        EXPECT_EQ(box, CRect(5, 0, 10, 4));
        mem.FillSolidRect(0, 0, 20, 4, RGB(255, 0, 0));
        // Column 6 lies inside the clip box. White here on a screen target means the drawing is
        // still held aside until destruction.
        EXPECT_EQ(image.pixelColor(6, 1), GetParam().beforeDestruction);
    }
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(image.pixelColor(x, 1), x >= 5 && x < 10 ? QColor(Qt::red) : QColor(Qt::white)) << x;
}

INSTANTIATE_TEST_SUITE_P(Targets, MemoryDCTest,
                         testing::Values(MemoryCase{"Screen", false, Qt::white}, MemoryCase{"Printer", true, Qt::red}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(MemoryDCTest, PartsTheHandlerLeavesAloneKeepWhatTheTargetShowed)
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    CDC target;
    target.Attach(&image);
    // Logical (100, 100) now lands on pixel (0, 0), so the 3 x 3 fill covers pixels 0..2 and pixel
    // (5, 5) is never drawn.
    target.SetWindowOrg(100, 100);
    {
        CMemoryDC mem(&target);
        mem.FillSolidRect(100, 100, 3, 3, RGB(255, 0, 0));
    }
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::blue));
}

// A window's pixels cannot be read while it paints: what the handler leaves alone shows the
// window's earlier painting through.
class PaintedWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The painter is closed in its own scope before CPaintDC opens, because Qt lets only
            // one painter work on a widget at a time.
            QPainter p(this);
            p.fillRect(rect(), Qt::blue);
        }
        CPaintDC dc(this, event->region());
        CMemoryDC mem(&dc);
        mem.FillSolidRect(0, 0, 4, 4, RGB(255, 0, 0));
    }
};

TEST(MemoryDCTest, OverAWindowTheUntouchedPartShowsThrough)
{
    PaintedWidget w;
    w.resize(10, 10);
    // grab() runs paintEvent into a pixmap, so both the blue and the memory context's red land in
    // the shot.
    const QImage shot = w.grab().toImage();
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(7, 7), QColor(Qt::blue));
}

} // namespace
