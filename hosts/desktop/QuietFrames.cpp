/*
 * Chooses how to sleep through quiet time, for how long, and how to divide the elapsed time into
 * ticks afterwards.
 */
#include "hosts/desktop/QuietFrames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

eQuietSleep ChooseQuietSleep(const char* szVideoDriver, bool bHeadless)
{
    if (bHeadless) return eQuietSleep::eQuietSleepBlind;
    if (szVideoDriver == nullptr) return eQuietSleep::eQuietSleepPolling;
    // SDL waits for these drivers' events on their connection; for others its wait is a 1 ms polling loop.
    if (std::strcmp(szVideoDriver, "x11") == 0 || std::strcmp(szVideoDriver, "wayland") == 0)
        return eQuietSleep::eQuietSleepUntilEvent;
    if (std::strcmp(szVideoDriver, "offscreen") == 0 || std::strcmp(szVideoDriver, "dummy") == 0)
        return eQuietSleep::eQuietSleepBlind;
    return eQuietSleep::eQuietSleepPolling;
}

double QuietWaitSeconds(double fQuiet, double fInterval, double fSinceTick, double fMax)
{
    if (!(fInterval > 0.0) || fQuiet < 2.0 * fInterval) return 0.0;
    // With a 20 ms interval, 100 ms quiet and a tick 5 ms ago, this gives 100 - 10 - 5 = 85 ms, if
    // fMax allows.
    const double fWait = std::min(fQuiet - 0.5 * fInterval, fMax) - std::max(0.0, fSinceTick);
    return fWait >= fInterval ? fWait : 0.0;
}

QuietCatchUp SplitElapsed(double fElapsed, double fInterval)
{
    QuietCatchUp catchUp;
    const double fTime = std::max(0.0, fElapsed);
    // 70 ms at 20 ms is 3.5, rounded to 4 ticks of 17.5 ms. The cap keeps the count within int.
    if (fInterval > 0.0)
        catchUp.nTicks = std::max(1, static_cast<int>(std::lround(std::min(fTime / fInterval, 1.0e6))));
    catchUp.fStep = fTime / catchUp.nTicks;
    return catchUp;
}
