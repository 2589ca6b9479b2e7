#pragma once
// Turns SDL's events into the few things the game reacts to: fingers 0 and 1, the back key, going to the
// background and coming back, window resizes and the request to close.
//
// Fingers: the mouse (left button) and touch screens share two finger identifiers. A new pointer takes the lowest
// free one, so a lone mouse or a lone touch is always finger 0 and a second touch is finger 1; a third pointer
// held at the same time is ignored until one is lifted. Positions are window points with the origin top-left (the
// embedding seam scales them to drawable pixels by the pixel ratio).
// Keys: Escape, Backspace and the Android back key, on release, are the back key.
// Lifecycle: minimising the window (or the system sending the app away) is the background; restoring it is the
// foreground. Each is reported once per change; going to the background cancels the fingers still down.

#include "engine/core/Math.h"

#include <SDL2/SDL_events.h>

#include <array>
#include <cstdint>
#include <vector>

enum class eHostEvent
{
    eHostEventTouch = 0,
    eHostEventKeyBack = 1,
    eHostEventBackground = 2,
    eHostEventForeground = 3,
    eHostEventResize = 4,
    eHostEventQuit = 5,
    eHostEventExposed = 6, // the window system lost what the window showed: draw the next frame
};

enum class eHostTouchPhase
{
    eHostTouchPhaseBegan = 0,
    eHostTouchPhaseMoved = 1,
    eHostTouchPhaseEnded = 2,
    eHostTouchPhaseCancelled = 3,
};

struct HostEvent
{
    eHostEvent eKind = eHostEvent::eHostEventTouch;
    int nFinger = 0;                                                // eHostEventTouch
    eHostTouchPhase ePhase = eHostTouchPhase::eHostTouchPhaseBegan; // eHostEventTouch
    Vec2 v2Point;                                                   // eHostEventTouch: window points, origin top-left
};

class SdlEventPump
{
public:
    static constexpr int kFingerCount = 2;

    // Touch positions come normalised to the window; mouse positions already in its points.
    void SetWindowPoints(Size szWindowPoints);

    // Drains SDL's queue into vecOut.
    void Poll(std::vector<HostEvent>& vecOut);
    // One SDL event; public so tests can feed made-up events.
    void Translate(const SDL_Event& event, std::vector<HostEvent>& vecOut);

    bool IsInBackground() const { return m_bBackground; }
    bool IsFingerDown(int nFinger) const;

private:
    struct Pointer
    {
        bool bDown = false;
        bool bMouse = false;
        int64_t nTouchId = 0;
        int64_t nFingerId = 0;
    };

    int AcquireFinger(bool bMouse, int64_t nTouchId, int64_t nFingerId);
    int FindFinger(bool bMouse, int64_t nTouchId, int64_t nFingerId) const;
    void Touch(std::vector<HostEvent>& vecOut, int nFinger, eHostTouchPhase ePhase, Vec2 v2Point);
    void EnterBackground(std::vector<HostEvent>& vecOut);
    void EnterForeground(std::vector<HostEvent>& vecOut);

    std::array<Pointer, kFingerCount> m_arrPointers;
    std::array<Vec2, kFingerCount> m_arrLastPoint;
    Size m_szWindowPoints{540.0f, 960.0f};
    bool m_bBackground = false;
};
