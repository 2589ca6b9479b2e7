#pragma once
// The design size every layout is made for, and the part of the world the screen shows, in design units.

#include "engine/core/Math.h"

// 720 x 1280, never changed.
extern const Size g_szDesign;
// (0, 0) until InitView; then the visible size. Full-screen layouts are sized to it.
extern Size g_szScreen;

// Maps the design resolution onto the frame: screens relatively taller than 9:16 keep the design width (the
// visible height grows), all others keep the design height (the visible width grows), so the whole design
// rectangle is always visible. Fills g_szScreen.
void InitView();
