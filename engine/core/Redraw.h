#pragma once
// Whether the next frame has to be drawn: the picture may have changed since the last drawn frame. Everything
// that changes what a frame would draw marks it (a node's drawn state, running particles and skeletons, an
// arriving texture, input, the surface); the director clears it when it renders a frame. A still screen then
// leaves it clear and the host skips drawing and presenting. Main thread only.

class Redraw
{
public:
    static void Mark() { s_bPending = true; }
    static bool IsPending() { return s_bPending; }
    static void Clear() { s_bPending = false; }

private:
    static inline bool s_bPending = true;
};
