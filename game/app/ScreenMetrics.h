#pragma once
// The design size every layout is made for, and the part of the world the screen shows, in design units.

#include "engine/core/Math.h"

class Node;

// 720 x 1280, never changed.
extern const Size g_szDesign;
// (0, 0) until InitView; then the visible size. Full-screen layouts are sized to it. After a resize it is the
// new size, for the scenes built from then on; a running scene keeps the size it was built for (ScreenOf).
extern Size g_szScreen;

// Maps the design resolution onto the frame: screens relatively taller than 9:16 keep the design width (the
// visible height grows), all others keep the design height (the visible width grows), so the whole design
// rectangle is always visible. Fills g_szScreen.
void InitView();

// The visible size the scene holding pNode was laid out for (the engine shows that scene whole whatever the window
// does meanwhile); g_szScreen when pNode is in no scene yet.
Size ScreenOf(const Node* pNode);

// While it lives, g_szScreen is szScreen, then it is restored. What is built into a running scene (a dialog, its
// mask, its slide) takes that scene's size, so it lines up with the scene rather than with the window's new shape.
class ScreenScope
{
public:
    explicit ScreenScope(Size szScreen);
    ~ScreenScope();
    ScreenScope(const ScreenScope&) = delete;
    ScreenScope& operator=(const ScreenScope&) = delete;

private:
    Size m_szSaved;
};
