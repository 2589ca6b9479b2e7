/*
 * Poll drains SDL's queue through Translate, which appends to the caller's vector without clearing
 * it. Pointers live in two slots whose index is the finger number the game sees: a press acquires
 * a slot, later events look it up, and Touch frees it on an end or a cancel. A move or release
 * whose press was not accepted therefore finds no slot and is dropped. The background flag blocks
 * new presses and keeps repeated lifecycle events from being reported twice.
 */
#include "hosts/sdl/SdlEventPump.h"

#include <SDL2/SDL.h>

void SdlEventPump::SetWindowPoints(Size szWindowPoints)
{
    // An empty size is ignored and the last good one kept; a zero width or height would collapse
    // touch positions onto an edge.
    if (szWindowPoints.width > 0.0f && szWindowPoints.height > 0.0f) m_szWindowPoints = szWindowPoints;
}

void SdlEventPump::Poll(std::vector<HostEvent>& vecOut)
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        Translate(event, vecOut);
}

bool SdlEventPump::IsFingerDown(int nFinger) const
{
    return nFinger >= 0 && nFinger < kFingerCount && m_arrPointers[static_cast<size_t>(nFinger)].bDown;
}

int SdlEventPump::AcquireFinger(bool bMouse, int64_t nTouchId, int64_t nFingerId)
{
    // With both fingers down, lifting finger 0 frees slot 0, so the next press becomes finger 0
    // while the held one stays finger 1.
    for (int i = 0; i < kFingerCount; ++i)
    {
        Pointer& pointer = m_arrPointers[static_cast<size_t>(i)];
        if (!pointer.bDown)
        {
            pointer = Pointer{true, bMouse, nTouchId, nFingerId};
            return i;
        }
    }
    return -1;
}

int SdlEventPump::FindFinger(bool bMouse, int64_t nTouchId, int64_t nFingerId) const
{
    for (int i = 0; i < kFingerCount; ++i)
    {
        const Pointer& pointer = m_arrPointers[static_cast<size_t>(i)];
        if (!pointer.bDown || pointer.bMouse != bMouse) continue;
        // There is one mouse, so its identifiers are not compared; a touch must match both device
        // and finger.
        if (bMouse || (pointer.nTouchId == nTouchId && pointer.nFingerId == nFingerId)) return i;
    }
    return -1;
}

void SdlEventPump::Touch(std::vector<HostEvent>& vecOut, int nFinger, eHostTouchPhase ePhase, Vec2 v2Point)
{
    HostEvent event;
    event.eKind = eHostEvent::eHostEventTouch;
    event.nFinger = nFinger;
    event.ePhase = ePhase;
    event.v2Point = v2Point;
    // Remembered because EnterBackground has no position of its own to cancel a finger at. The
    // index is unchecked here, so callers must drop -1 first.
    m_arrLastPoint[static_cast<size_t>(nFinger)] = v2Point;
    if (ePhase == eHostTouchPhase::eHostTouchPhaseEnded || ePhase == eHostTouchPhase::eHostTouchPhaseCancelled)
        m_arrPointers[static_cast<size_t>(nFinger)] = Pointer{};
    vecOut.push_back(event);
}

void SdlEventPump::EnterBackground(std::vector<HostEvent>& vecOut)
{
    // One minimise can arrive as several SDL events; only the first gets through.
    if (m_bBackground) return;
    m_bBackground = true;
    // A finger held while the app leaves never comes up; cancel it so no listener waits for it.
    for (int i = 0; i < kFingerCount; ++i)
        if (m_arrPointers[static_cast<size_t>(i)].bDown)
            Touch(vecOut, i, eHostTouchPhase::eHostTouchPhaseCancelled, m_arrLastPoint[static_cast<size_t>(i)]);
    // Queued after the cancels: a finger last at (100, 200) is cancelled there before the game
    // hears of the background.
    HostEvent event;
    event.eKind = eHostEvent::eHostEventBackground;
    vecOut.push_back(event);
}

void SdlEventPump::EnterForeground(std::vector<HostEvent>& vecOut)
{
    // A shown or maximised event with no background before it, such as a window's first showing,
    // stops here.
    if (!m_bBackground) return;
    m_bBackground = false;
    HostEvent event;
    event.eKind = eHostEvent::eHostEventForeground;
    vecOut.push_back(event);
}

namespace
{
Vec2 MousePoint(int nX, int nY)
{
    return {static_cast<float>(nX), static_cast<float>(nY)};
}
} // namespace

void SdlEventPump::Translate(const SDL_Event& event, std::vector<HostEvent>& vecOut)
{
    switch (event.type)
    {
    case SDL_MOUSEBUTTONDOWN:
    {
        // SDL_TOUCH_MOUSEID marks mouse events that SDL made from a touch; taking them would give
        // one finger both slots.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || m_bBackground) return;
        if (FindFinger(true, 0, 0) >= 0) return;
        const int nFinger = AcquireFinger(true, 0, 0);
        if (nFinger >= 0)
            Touch(vecOut, nFinger, eHostTouchPhase::eHostTouchPhaseBegan, MousePoint(event.button.x, event.button.y));
        return;
    }
    case SDL_MOUSEMOTION:
    {
        if (event.motion.which == SDL_TOUCH_MOUSEID) return;
        const int nFinger = FindFinger(true, 0, 0);
        // Without a held left button there is no slot, so plain hovering reports nothing.
        if (nFinger >= 0)
            Touch(vecOut, nFinger, eHostTouchPhase::eHostTouchPhaseMoved, MousePoint(event.motion.x, event.motion.y));
        return;
    }
    case SDL_MOUSEBUTTONUP:
    {
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
        const int nFinger = FindFinger(true, 0, 0);
        if (nFinger >= 0)
            Touch(vecOut, nFinger, eHostTouchPhase::eHostTouchPhaseEnded, MousePoint(event.button.x, event.button.y));
        return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    {
        const SDL_TouchFingerEvent& finger = event.tfinger;
        if (finger.touchId == SDL_MOUSE_TOUCHID) return;
        // Normalised (0.5, 0.25) in a 540x960 window becomes (270, 240), the same units as mouse
        // positions.
        const Vec2 v2Point{finger.x * m_szWindowPoints.width, finger.y * m_szWindowPoints.height};
        if (event.type == SDL_FINGERDOWN)
        {
            if (m_bBackground || FindFinger(false, finger.touchId, finger.fingerId) >= 0) return;
            const int nFinger = AcquireFinger(false, finger.touchId, finger.fingerId);
            if (nFinger >= 0) Touch(vecOut, nFinger, eHostTouchPhase::eHostTouchPhaseBegan, v2Point);
            return;
        }
        const int nFinger = FindFinger(false, finger.touchId, finger.fingerId);
        // Reached by a third pointer, or by a finger already cancelled on the way to the
        // background.
        if (nFinger < 0) return;
        Touch(vecOut, nFinger,
              event.type == SDL_FINGERUP ? eHostTouchPhase::eHostTouchPhaseEnded
                                         : eHostTouchPhase::eHostTouchPhaseMoved,
              v2Point);
        return;
    }
    case SDL_KEYUP:
    {
        const SDL_Keycode nKey = event.key.keysym.sym;
        if (event.key.repeat == 0 && (nKey == SDLK_ESCAPE || nKey == SDLK_BACKSPACE || nKey == SDLK_AC_BACK))
        {
            HostEvent out;
            out.eKind = eHostEvent::eHostEventKeyBack;
            vecOut.push_back(out);
        }
        return;
    }
    case SDL_WINDOWEVENT:
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            EnterBackground(vecOut);
            return;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            EnterForeground(vecOut);
            return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        {
            // The event carries no size, so whoever handles a resize has to query the window
            // itself.
            HostEvent out;
            out.eKind = event.window.event == SDL_WINDOWEVENT_EXPOSED ? eHostEvent::eHostEventExposed
                                                                      : eHostEvent::eHostEventResize;
            vecOut.push_back(out);
            return;
        }
        default:
            return;
        }
    // System and window events share one flag, so either kind of return ends the background.
    case SDL_APP_WILLENTERBACKGROUND:
        EnterBackground(vecOut);
        return;
    case SDL_APP_DIDENTERFOREGROUND:
        EnterForeground(vecOut);
        return;
    case SDL_QUIT:
    {
        HostEvent out;
        out.eKind = eHostEvent::eHostEventQuit;
        vecOut.push_back(out);
        return;
    }
    default:
        return;
    }
}
