// A big picture opened and turned in the viewer when the address space barely holds it: at
// every cap the viewer either does the work or says that memory ran out, and the process ends
// by itself. A worker that cannot be made is told, never waited for, and drawing never waits
// for a thread of Qt's that cannot be made. A full decode that finds no room behind the reduced
// picture shown first says so too. Each cap runs in a child process of its own.
#include "CappedFrame.h"
#include "ViewerTestSupport.h"

#include "platform/framework/core/BackgroundTask.h"
#include "support/ChildProcess.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"
#include "viewer/ViewerCommands.h"
#include "viewer/core/ZoomRatio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// Shows the frame, caps the address space at `headroom` MB above what the child uses then (so
// the caller makes its message answerer first) and opens the parent's picture.
testing::AssertionResult OpenUnderCap(CTestViewerFrame& frame, const char* headroom)
{
    return OpenInCappedFrame(frame, std::size_t(std::atoi(headroom)) << 20,
                             QString::fromLocal8Bit(std::getenv(kPictureVariable)));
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
    ASSERT_TRUE(OpenUnderCap(frame, headroom));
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

// Run by FullPictureOutOfMemoryIsTold in a child: opens the picture fitted to the window, so
// that a reduced decode is shown first, with room for that one and not for the full picture.
TEST(AddressSpaceCapTest, OpenReducedInChild)
{
    const char* headroom = std::getenv(kHeadroomVariable);
    if (!headroom)
        GTEST_SKIP() << "runs in the child of FullPictureOutOfMemoryIsTold";
    CTestViewerFrame frame;
    frame.SetClientSize(640, 480);
    frame.zoomRow = FindZoomPreset(ZoomFitWindow);
    frame.view.OnZoomCombo();
    MessageBoxAnswerer boxes(QMessageBox::Ok);
    ASSERT_TRUE(OpenUnderCap(frame, headroom));
    ASSERT_TRUE(lxtest::ProcessEventsUntil([&] { return !boxes.texts.isEmpty() && !QApplication::activeModalWidget(); }, 30s))
        << "no message came";
    EXPECT_TRUE(frame.view.Document().HasPicture()) << "the reduced picture went";
    EXPECT_FALSE(frame.view.HasImage());
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(ThreadStartFailureText())) << boxes.texts[0].toStdString();
    std::printf("outcome: %s\n", qPrintable(boxes.texts[0].section(u'\n', 0, 0)));
}

// Writes a JPEG of `width` x `height` rows of greys to `path`.
void SaveJpeg(const std::filesystem::path& path, int width, int height)
{
    CxImage picture;
    ASSERT_TRUE(picture.Create(width, height, 24));
    for (int y = 0; y < height; ++y)
        std::fill_n(picture.GetBits(y), picture.GetEffWidth(), static_cast<BYTE>(y));
    ASSERT_TRUE(picture.Save(path, CXIMAGE_FORMAT_JPG)) << picture.GetLastError();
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
    const auto path = dir / "big.jpg";
    SaveJpeg(path, kWidth, kHeight);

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

// A full decode that runs out of memory behind the reduced picture is told (144 MB of picture,
// 60 MB of room: the worker and the reduced picture fit, the full one cannot).
TEST(AddressSpaceCapTest, FullPictureOutOfMemoryIsTold)
{
    if (lxtest::kUnderAddressSanitizer)
        GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer; this test runs in the plain build";
    lxtest::TempDir dir;
    const auto path = dir / "huge.jpg";
    SaveJpeg(path, 8000, 6000);
    const lxtest::ChildTestRun child = lxtest::RunTestInChild(
        "AddressSpaceCapTest.OpenReducedInChild",
        std::string(kHeadroomVariable) + "=60 " + kPictureVariable + "='" + path.string() + "' MALLOC_ARENA_MAX=1",
        dir / "child.txt", 60);
    EXPECT_TRUE(lxtest::ChildPassed(child));
    std::printf("%s\n", lxtest::ChildOutcome(child).c_str());
}

} // namespace
