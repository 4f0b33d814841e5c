// A big picture opened and turned in the viewer when the address space barely holds it: at
// every cap the viewer either does the work or says that memory ran out, and the process ends
// by itself. A worker that cannot be made is told, never waited for, and drawing never waits
// for a thread of Qt's that cannot be made. Each cap runs in a child process of its own.
#include "CappedFrame.h"
#include "ViewerTestSupport.h"

#include "platform/framework/core/BackgroundTask.h"
#include "support/ChildProcess.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"
#include "viewer/ViewerCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace std::chrono_literals;

namespace {

using namespace viewertest;

constexpr const char* kHeadroomVariable = "LUMRIX_CAP_HEADROOM_MB";
constexpr const char* kPictureVariable = "LUMRIX_CAP_PICTURE";
constexpr int kWidth = 4000, kHeight = 3000;

bool SaysOutOfMemory(const QString& text)
{
    return text.contains(ThreadStartFailureText()) || text.contains(QString::fromLatin1(kOutOfMemory));
}

// Run by the test below in a child process: opens the picture under the cap at 100 % (the
// scroll bars and the picture drawn), turns it with the menu command and draws it again.
TEST(AddressSpaceCapTest, OpenAndTurnInChild)
{
    const char* headroom = std::getenv(kHeadroomVariable);
    if (!headroom)
        GTEST_SKIP() << "runs in the children of EveryCapFinishesOrTellsAndEnds";
    CTestViewerFrame frame;
    MessageBoxAnswerer boxes(QMessageBox::Ok);
    ASSERT_TRUE(StartCappedFrame(frame, std::size_t(std::atoi(headroom)) << 20));

    const QString path = QString::fromLocal8Bit(std::getenv(kPictureVariable));
    ASSERT_TRUE(frame.view.LoadImage(path, -1));
    ASSERT_TRUE(WaitForPicture(frame.view, path));
    frame.grab();
    if (!frame.view.HasImage()) {
        EXPECT_TRUE(SaysOutOfMemory(frame.view.GetLoadFailure())) << frame.view.GetLoadFailure().toStdString();
        std::printf("outcome: not opened: %s\n", qPrintable(frame.view.GetLoadFailure().section(u'\n', 0, 0)));
        return;
    }
    // The turn's worker gets no stack of the decode's worker either.
    lxtest::MakeThreadStacksNew();
    ASSERT_TRUE(ExecuteCommand(&frame, ID_IMAGE_ROTATE_RIGHT));
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !frame.view.IsBusy() && !QApplication::activeModalWidget(); }, 60s))
        << "the turn never ended";
    frame.grab();
    if (frame.view.GetImage()->GetWidth() == kHeight) {
        std::printf("outcome: turned\n");
        return;
    }
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(SaysOutOfMemory(boxes.texts[0])) << boxes.texts[0].toStdString();
    std::printf("outcome: opened, not turned: %s\n", qPrintable(boxes.texts[0]));
}

// Caps in MB above what the child uses once its window is up, with the outcome each gave on
// the machine this was written on; any outcome but a hang or a crash is right.
constexpr struct {
    int headroom;
    const char* seen;
} kCaps[] = {
    {8, "no room for the decode's worker: not opened, 内存不足"},
    {30, "the worker but not the picture: not opened, the kit's text"},
    {70, "the picture but not the turn's worker: not turned, 内存不足"},
    {100, "the turn's worker but not the turned copy: not turned, the kit's text"},
    {150, "room for all: turned"},
};

TEST(AddressSpaceCapTest, EveryCapFinishesOrTellsAndEnds)
{
    if (lxtest::kUnderAddressSanitizer)
        GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer; this test runs in the plain build";
    lxtest::TempDir dir;
    CxImage picture;
    ASSERT_TRUE(picture.Create(kWidth, kHeight, 24));
    for (int y = 0; y < kHeight; ++y)
        std::fill_n(picture.GetBits(y), picture.GetEffWidth(), static_cast<BYTE>(y));
    const auto path = dir / "big.jpg";
    ASSERT_TRUE(picture.Save(path, CXIMAGE_FORMAT_JPG)) << picture.GetLastError();
    picture.Destroy();

    for (const auto& [headroom, seen] : kCaps) {
        // With one malloc arena the threads reserve no address space of their own.
        const lxtest::ChildTestRun child = lxtest::RunTestInChild(
            "AddressSpaceCapTest.OpenAndTurnInChild",
            std::string(kHeadroomVariable) + "=" + std::to_string(headroom) + " " + kPictureVariable + "='"
                + path.string() + "' MALLOC_ARENA_MAX=1",
            dir / "child.txt", 60);
        EXPECT_TRUE(lxtest::ChildPassed(child)) << headroom << " MB";
        std::printf("%d MB (%s): %s\n", headroom, seen, lxtest::ChildOutcome(child).c_str());
    }
}

} // namespace
