// Qt splits a large fill over its thread pool and waits for the parts. Made at start-up, the
// pool's threads are all the drawing ever needs: under an address-space cap with room for only
// some of them, a fill Qt splits still ends; with room for none, the start-up says so. Each
// case runs in a fresh child process, whose pool has made no thread yet.
#include "platform/framework/core/DrawingThreads.h"
#include "support/ChildProcess.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

#include <QImage>
#include <QBrush>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kHeadroomVariable = "LUMRIX_DRAWING_HEADROOM_KB";

// Run by the test below in a child process.
TEST(DrawingThreadsTest, FillUnderCapInChild)
{
    const char* headroom = std::getenv(kHeadroomVariable);
    if (!headroom)
        GTEST_SKIP() << "runs in the children of AFillEndsOrTheStartSaysSo";
    // A picture laid as a pattern down 400 rows: Qt gives the spans to the pool in parts.
    QImage image(4000, 400, QImage::Format_ARGB32_Premultiplied);
    QImage tile(16, 16, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::darkBlue);
    const QBrush pattern(tile);
    QPainter painter(&image);
    ASSERT_TRUE(lxtest::CapAddressSpace(std::size_t(std::atoi(headroom)) << 10));
    const bool made = StartDrawingThreads();
    std::printf("outcome: %s threads made\n", made ? "some" : "no");
    if (made)
        painter.fillRect(image.rect(), pattern);
}

TEST(DrawingThreadsTest, AFillEndsOrTheStartSaysSo)
{
    if (lxtest::kUnderAddressSanitizer)
        GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer; this test runs in the plain build";
    // The pool's threads have stacks of 1 MB.
    const struct {
        int headroomKb;
        const char* told;
    } cases[] = {{512, "no threads made"}, {2560, "some threads made"}};
    lxtest::TempDir dir;
    for (const auto& c : cases) {
        const lxtest::ChildTestRun child =
            lxtest::RunTestInChild("DrawingThreadsTest.FillUnderCapInChild",
                                   std::string(kHeadroomVariable) + "=" + std::to_string(c.headroomKb) + " MALLOC_ARENA_MAX=1",
                                   dir / "child.txt", 60);
        EXPECT_TRUE(lxtest::ChildPassed(child)) << c.headroomKb << " KB";
        EXPECT_EQ(lxtest::ChildOutcome(child), c.told) << c.headroomKb << " KB";
    }
}

} // namespace
