/*
 * Checks the minimum, median and maximum of frame timings, first on plain lists and then on frames
 * added one by one.
 */
#include "hosts/desktop/FrameStats.h"

#include <gtest/gtest.h>

TEST(FrameStats, MinMedianMax)
{
    const FrameSummary odd = FrameStats::Summarise({5.0, 1.0, 3.0});
    EXPECT_DOUBLE_EQ(odd.fMin, 1.0);
    EXPECT_DOUBLE_EQ(odd.fMedian, 3.0);
    EXPECT_DOUBLE_EQ(odd.fMax, 5.0);
    // Unsorted and even in count: sorted it is 1, 3, 4, 10, and the median is (3 + 4) / 2 = 3.5.
    const FrameSummary even = FrameStats::Summarise({4.0, 1.0, 3.0, 10.0});
    EXPECT_DOUBLE_EQ(even.fMedian, 3.5);
    const FrameSummary none = FrameStats::Summarise({});
    EXPECT_DOUBLE_EQ(none.fMax, 0.0);
}

TEST(FrameStats, FramesAddUpdateAndDrawIntoTheTotal)
{
    FrameStats stats;
    stats.AddFrame(1.0, 2.0, 3);
    stats.AddFrame(2.0, 4.0, 5);
    stats.AddFrame(3.0, 1.0, 4);
    EXPECT_EQ(stats.GetFrameCount(), 3u);
    // The totals per frame are 3, 6 and 4.
    EXPECT_DOUBLE_EQ(stats.GetTotal().fMin, 3.0);
    EXPECT_DOUBLE_EQ(stats.GetTotal().fMax, 6.0);
    EXPECT_DOUBLE_EQ(stats.GetDrawCalls().fMedian, 4.0);
    const std::string str = stats.Format();
    EXPECT_NE(str.find("3 frames"), std::string::npos);
    EXPECT_NE(str.find("draw calls"), std::string::npos);
}
