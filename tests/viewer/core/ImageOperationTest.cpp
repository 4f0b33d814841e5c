#include "viewer/core/ImageOperation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A report shows 100 % only when it closes the run: the window reads 100 as "the worker has
// ended" and takes its result, so a row report that rounds up must stay below.
TEST(ImageOperationTest, OnlyTheClosingReportShowsAHundred)
{
    const struct {
        int done, total, percent;
    } cases[] = {
        {0, 500, 0},          {1, 3, 33},           {2, 3, 67},
        {199, 200, 99},       // 99.5 rounds up
        {1990, 2000, 99},     // the last report of a 2000-row picture at a step of 10 rows
        {9999, 10000, 99},    {994, 1000, 99},      {1000, 1000, 100},
        {100, 100, 100},      // the worker's closing report
        {5, 0, -1},           // no rows: no percentage, as MulDiv gives none
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressPercent(c.done, c.total), c.percent) << c.done << " of " << c.total;
}

} // namespace
