// A scan job cancelled while the device starts its page, behind the pass-through SANE library
// that holds sane_start for 5 s: once the start returns, the job asks the device nothing
// further but its closing sane_cancel.
#include "platform/kit/CxImage.h"
#include "platform/scanner/core/SaneDevice.h"
#include "platform/scanner/core/SaneLibrary.h"
#include "platform/scanner/core/ScanJob.h"
#include "support/EventLoopWait.h"
#include "support/SanePassThrough.h"
#include "support/SaneTestBackend.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(ScanJobCancelTest, CancelDuringTheStartAsksTheDeviceNothingFurther)
{
    lxtest::WriteSaneTestConfig({});
    lxtest::TempDir dir;
    // The pass-through holds sane_start for 5000 ms, so the Cancel below reaches the job while the
    // worker is still inside that call.
    lxtest::PassThroughSane sane(dir.path(), {{"LUMRIX_SANE_BLOCK", "sane_start"}, {"LUMRIX_SANE_BLOCK_MS", "5000"},
                                              {"LUMRIX_SANE_BLOCK_TIMES", "1"}});
    ASSERT_TRUE(CSaneLibrary::Instance().Load());
    {
        auto device = std::make_shared<CSaneDevice>();
        ASSERT_EQ(device->Open(lxtest::kSaneTestDevice), SANE_STATUS_GOOD);
        CScanSettings settings;
        ASSERT_TRUE(device->ReadSettings(settings));
        settings.mode = "Gray";
        settings.resolution = 25;
        CScanJob job(device, settings, 1);
        bool delivered = false;
        // Run blocks in sane_start, so it runs on its own thread; the image callback only records
        // a delivery, which this test expects never to happen.
        std::thread worker([&] { job.Run([&](CxImage&) { return delivered = true; }, [](int) {}); });
        // The result is asserted only after the join: an early return would destroy a joinable
        // std::thread and end the process.
        const bool starting = lxtest::ProcessEventsUntil([&] { return sane.Called("sane_start"); }, 30s);
        job.Cancel();
        worker.join();
        ASSERT_TRUE(starting) << "the job never started the page";
        EXPECT_EQ(job.Status(), SANE_STATUS_CANCELLED);
        EXPECT_FALSE(delivered);
        bool started = false;
        // Calls come in logged order; once the start has returned, each later entry must be a
        // sane_cancel. The flag is set after the check, so the marker itself is exempt.
        for (const auto& [call, thread] : sane.Calls()) {
            EXPECT_TRUE(!started || call.starts_with("sane_cancel")) << call << " after the start; see " << sane.log;
            started |= call == "sane_start-returned";
        }
        // Without the marker, the loop above checked nothing.
        EXPECT_TRUE(started) << sane.log;
    }
    // The block above ends first, so the job and device are destroyed before the library unloads.
    CSaneLibrary::Instance().Unload();
}

}   // namespace
