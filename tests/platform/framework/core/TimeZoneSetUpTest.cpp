#include "platform/framework/core/TimeZoneSetUp.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

namespace {

// Local times read and made on two workers at once, as the file lister's dates and Qt's MIME
// database do: after the set-up the test main shares with the program's main, neither sets the
// zone up again, so the thread checker sees no write to the C library's zone state.
TEST(TimeZoneSetUpTest, LocalTimesOnTwoWorkersLeaveTheZoneAsSetUp)
{
    const auto convert = [] {
        for (std::time_t t = 0; t < 50 * 86400; t += 86400) {
            std::tm local{};
            ASSERT_TRUE(localtime_r(&t, &local));
            EXPECT_EQ(std::mktime(&local), t);
        }
    };
    std::thread first(convert);
    std::thread second(convert);
    first.join();
    second.join();
}

} // namespace
