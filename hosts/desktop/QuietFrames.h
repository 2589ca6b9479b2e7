#pragma once
// Sleeping through a still screen. While the game is quiet (its coming frames would change and draw nothing:
// Embedding::GetQuietSeconds) the loop need not wake every frame interval: each wake costs the process a context
// switch, and on a phone the wake itself keeps the CPU out of its deepest idle. The loop sleeps until input comes or
// the game's next timer is due, then runs the ticks that fell due meanwhile, so game time and the frame count
// stay exactly what a tick every interval gives.

// How the loop sleeps through a still screen, by SDL's video driver.
enum class eQuietSleep
{
    eQuietSleepUntilEvent = 0, // the driver wakes SDL_WaitEventTimeout for input (X11, Wayland)
    eQuietSleepBlind = 1,      // no input can come (headless runs, SDL's offscreen and dummy drivers)
    eQuietSleepPolling = 2,    // any other driver: a look at the event queue every frame interval
};
eQuietSleep ChooseQuietSleep(const char* szVideoDriver, bool bHeadless);

// How long to sleep after a frame, in seconds; 0: pace to the next frame as usual. fQuiet: the game's quiet
// time, counted from the frame's tick, fSinceTick seconds ago. The sleep ends half an interval before anything is
// due, so the tick that does something is a normal, drawn frame; it is at most fMax, and only worth it for more
// than a frame.
double QuietWaitSeconds(double fQuiet, double fInterval, double fSinceTick, double fMax);

// The ticks to run on waking: fElapsed seconds since the last tick in whole frame intervals (at least one tick),
// each of the same length, adding up to fElapsed.
struct QuietCatchUp
{
    int nTicks = 1;
    double fStep = 0.0;
};
QuietCatchUp SplitElapsed(double fElapsed, double fInterval);
