#pragma once
// Whether a windowed run can be seen. With no display SDL falls back to a video driver that draws into memory:
// the window exists, nobody sees it, and the game runs until killed. Whoever named such a driver
// (SDL_VIDEODRIVER, as the tests do) asked for it; a script still does its work off screen; anyone else is told
// there is no display instead.

enum class eDisplayVerdict
{
    eDisplayVerdictShown,     // a real display, or a driver asked for by name
    eDisplayVerdictOffscreen, // no display, but a script drives the run: it goes on, with a warning
    eDisplayVerdictInvisible, // no display and nobody to drive the game: do not start
};

// szDriver: SDL's current video driver (may be null); bDriverAsked: SDL_VIDEODRIVER was set; bScripted: --script.
eDisplayVerdict JudgeDisplay(const char* szDriver, bool bDriverAsked, bool bScripted);
