#pragma once
// The viewer frame of a test that runs in a child process under an address-space cap.

#include "ViewerTestFrame.h"
#include "ViewerTestSupport.h"
#include "platform/framework/core/DrawingThreads.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

namespace viewertest {

// Starts Qt's drawing threads as the program's start-up does, shows `frame` at 640 x 480, then
// caps the address space at what the process uses plus `headroom` bytes, with thread stacks
// that no thread made later can take from one that ended.
inline testing::AssertionResult StartCappedFrame(CTestViewerFrame& frame, std::size_t headroom)
{
    if (!StartDrawingThreads())
        return testing::AssertionFailure() << "Qt's drawing threads could not be started";
    frame.SetClientSize(640, 480);
    frame.show();
    lxtest::MakeThreadStacksNew();
    if (!lxtest::CapAddressSpace(headroom))
        return testing::AssertionFailure() << "the address space could not be capped";
    return testing::AssertionSuccess();
}

// Starts `frame` under the cap as above, then opens `path` and waits until the view has it
// shown or refused.
inline testing::AssertionResult OpenInCappedFrame(CTestViewerFrame& frame, std::size_t headroom, const QString& path)
{
    const testing::AssertionResult started = StartCappedFrame(frame, headroom);
    if (!started)
        return started;
    if (!frame.view.LoadImage(path, -1))
        return testing::AssertionFailure() << "the view kept its picture instead of loading " << path.toStdString();
    return WaitForPicture(frame.view, path);
}

} // namespace viewertest
