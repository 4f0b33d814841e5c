#pragma once
// Browser main windows as start-up makes them, each test starting with an empty folder history.

#include "appcore/ViewerApp.h"
#include "browser/BrowseBar.h"
#include "browser/MainFrame.h"
#include "res/FrameResources.h"

#include <gtest/gtest.h>

#include <memory>

namespace lxtest {

class FrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitFrameResources(); }
    void SetUp() override
    {
        theApp.SetWorkspaceMode(0);
        g_backList.clear();
        g_forwardList.clear();
    }

    // Deleted by the test's end.
    static std::unique_ptr<CMainFrame> NewFrame()
    {
        auto frame = std::make_unique<CMainFrame>();
        frame->setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_TRUE(frame->LoadFrame());
        return frame;
    }
};

} // namespace lxtest
