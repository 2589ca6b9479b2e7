#include "hosts/desktop/QuietFrames.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr double kFrame = 1.0 / 60.0;
constexpr double kForever = std::numeric_limits<double>::infinity();
} // namespace

TEST(QuietFrames, SleepsUntilHalfAFrameBeforeSomethingIsDueAndOnlyForMoreThanAFrame)
{
    struct Case
    {
        double fQuiet, fSinceTick, fExpected;
    };
    const Case aCases[] = {
        {0.0, 0.0, 0.0},                          // the next tick does something: pace as usual
        {1.5 * kFrame, 0.0, 0.0},                 // due within two frames
        {2.0 * kFrame, 0.0, 1.5 * kFrame},        // wakes for the tick before the due one
        {0.2, 0.0, 0.2 - 0.5 * kFrame},           // a timer 0.2 s away
        {0.2, 0.004, 0.2 - 0.5 * kFrame - 0.004}, // counted from the tick, not from the end of the frame
        {0.2, 0.19, 0.0},                         // a slow frame used up the quiet time
        {kForever, 0.0, 0.25},                    // nothing due: at most the longest sleep
        {kForever, 0.01, 0.24},
    };
    for (const Case& c : aCases)
        EXPECT_NEAR(QuietWaitSeconds(c.fQuiet, kFrame, c.fSinceTick, 0.25), c.fExpected, 1e-12)
            << "quiet " << c.fQuiet << " since tick " << c.fSinceTick;
}

TEST(QuietFrames, TheTicksCaughtUpOnAreWholeFramesThatAddUpToTheTimeSlept)
{
    struct Case
    {
        double fElapsed;
        int nTicks;
    };
    const Case aCases[] = {{0.0, 1},          {0.004, 1}, {kFrame, 1}, {1.4 * kFrame, 1},
                           {1.6 * kFrame, 2}, {0.25, 15}, {0.27, 16},  {-1.0, 1}};
    for (const Case& c : aCases)
    {
        const QuietCatchUp catchUp = SplitElapsed(c.fElapsed, kFrame);
        EXPECT_EQ(catchUp.nTicks, c.nTicks) << c.fElapsed;
        EXPECT_NEAR(catchUp.fStep * catchUp.nTicks, c.fElapsed > 0.0 ? c.fElapsed : 0.0, 1e-12) << c.fElapsed;
    }
}

TEST(QuietFrames, OnlyDriversThatWakeForInputAreWaitedOnAndOnlyInputlessOnesSleptBlind)
{
    EXPECT_EQ(ChooseQuietSleep("x11", false), eQuietSleep::eQuietSleepUntilEvent);
    EXPECT_EQ(ChooseQuietSleep("wayland", false), eQuietSleep::eQuietSleepUntilEvent);
    EXPECT_EQ(ChooseQuietSleep("offscreen", false), eQuietSleep::eQuietSleepBlind);
    EXPECT_EQ(ChooseQuietSleep("dummy", false), eQuietSleep::eQuietSleepBlind);
    EXPECT_EQ(ChooseQuietSleep("x11", true), eQuietSleep::eQuietSleepBlind);
    EXPECT_EQ(ChooseQuietSleep("kmsdrm", false), eQuietSleep::eQuietSleepPolling);
    EXPECT_EQ(ChooseQuietSleep(nullptr, false), eQuietSleep::eQuietSleepPolling);
}
