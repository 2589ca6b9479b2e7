/*
 * Checks how SdlEventPump turns raw SDL events into the host's touch, key, window and quit events.
 * Small builders make the SDL events, Feed passes a list of them through Translate into one
 * vector, and Describe flattens that vector into a string to compare. The pump remembers the
 * window size, the fingers that are down and whether it is in the background. The order of events
 * in a list therefore matters, and a second Feed on the same pump continues from the state the
 * first one left.
 */
#include "hosts/sdl/SdlEventPump.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <sstream>

namespace
{
SDL_Event MouseButton(Uint32 nType, int nX, int nY, Uint8 nButton = SDL_BUTTON_LEFT, Uint32 nWhich = 0)
{
    SDL_Event e{};
    // SDL_Event is a union whose members all start with the type, so this also fills
    // e.button.type.
    e.type = nType;
    e.button.button = nButton;
    e.button.which = nWhich;
    e.button.x = nX;
    e.button.y = nY;
    return e;
}

SDL_Event MouseMotion(int nX, int nY)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = nX;
    e.motion.y = nY;
    return e;
}

// fX and fY are fractions of the window, not points. The default touch device 7 only has to differ
// from SDL_MOUSE_TOUCHID, which the pump ignores.
SDL_Event Finger(Uint32 nType, SDL_FingerID nFinger, float fX, float fY, SDL_TouchID nTouch = 7)
{
    SDL_Event e{};
    e.type = nType;
    e.tfinger.touchId = nTouch;
    e.tfinger.fingerId = nFinger;
    e.tfinger.x = fX;
    e.tfinger.y = fY;
    return e;
}

SDL_Event Key(Uint32 nType, SDL_Keycode nKey, Uint8 nRepeat = 0)
{
    SDL_Event e{};
    e.type = nType;
    e.key.keysym.sym = nKey;
    e.key.repeat = nRepeat;
    return e;
}

SDL_Event Window(Uint8 nWhat)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = nWhat;
    return e;
}

// "T<finger><phase>@x,y" per touch, B/F for background/foreground, K for the back key.
std::string Describe(const std::vector<HostEvent>& vecEvents)
{
    std::ostringstream stream;
    for (const HostEvent& e : vecEvents)
    {
        switch (e.eKind)
        {
        case eHostEvent::eHostEventTouch:
            // The phase indexes "bmec" directly, so the enum must keep begin, move, end and cancel
            // as 0 to 3; reordering it would change the letters. Finger 1 moving to 60,100 gives
            // "T1m@60,100 ".
            stream << "T" << e.nFinger << "bmec"[static_cast<int>(e.ePhase)] << "@" << e.v2Point.x << "," << e.v2Point.y
                   << " ";
            break;
        case eHostEvent::eHostEventKeyBack:
            stream << "K ";
            break;
        case eHostEvent::eHostEventBackground:
            stream << "B ";
            break;
        case eHostEvent::eHostEventForeground:
            stream << "F ";
            break;
        case eHostEvent::eHostEventResize:
            stream << "R ";
            break;
        case eHostEvent::eHostEventQuit:
            stream << "Q ";
            break;
        }
    }
    return stream.str();
}

std::string Feed(SdlEventPump& pump, const std::vector<SDL_Event>& vecEvents)
{
    // Starts empty on each call, so the result holds only the events of this list while the pump
    // keeps its state.
    std::vector<HostEvent> vecOut;
    for (const SDL_Event& e : vecEvents)
        pump.Translate(e, vecOut);
    return Describe(vecOut);
}
} // namespace

TEST(SdlEventPump, MouseIsFingerZeroAndMovesOnlyWhileHeld)
{
    SdlEventPump pump;
    // The motions at 5,5 and 13,23 come before the press and after the release, so five inputs
    // give three events.
    EXPECT_EQ(Feed(pump, {MouseMotion(5, 5), MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), MouseMotion(11, 21),
                          MouseButton(SDL_MOUSEBUTTONUP, 12, 22), MouseMotion(13, 23)}),
              "T0b@10,20 T0m@11,21 T0e@12,22 ");
    // Other buttons and mouse events mirrored from a touch screen are not fingers.
    EXPECT_EQ(Feed(pump, {MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_RIGHT),
                          MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)}),
              "");
}

TEST(SdlEventPump, PositionsAreWindowPoints)
{
    // A high-density window: the drawable may have more pixels, the seam scales by the pixel ratio.
    SdlEventPump pump;
    pump.SetWindowPoints(Size(540.0f, 960.0f));
    // Mouse positions pass through unscaled, while the touch is multiplied by the window size: 0.5
    // * 540 = 270 and 0.25 * 960 = 240. It becomes finger 1 because the mouse still holds 0.
    EXPECT_EQ(Feed(pump, {MouseButton(SDL_MOUSEBUTTONDOWN, 100, 50), Finger(SDL_FINGERDOWN, 3, 0.5f, 0.25f)}),
              "T0b@100,50 T1b@270,240 ");
}

TEST(SdlEventPump, TouchesTakeTheLowestFreeFingerAndAThirdIsIgnored)
{
    SdlEventPump pump;
    pump.SetWindowPoints(Size(100.0f, 200.0f));
    // SDL fingers 11 and 12 take 0 and 1. Finger 13 finds none free, and its later motion and
    // release stay silent too, even though 11 has been lifted by the time 13 goes up.
    EXPECT_EQ(Feed(pump, {Finger(SDL_FINGERDOWN, 11, 0.1f, 0.1f), Finger(SDL_FINGERDOWN, 12, 0.5f, 0.5f),
                          Finger(SDL_FINGERDOWN, 13, 0.9f, 0.9f), Finger(SDL_FINGERMOTION, 13, 0.8f, 0.8f),
                          Finger(SDL_FINGERMOTION, 12, 0.6f, 0.5f), Finger(SDL_FINGERUP, 11, 0.1f, 0.1f),
                          Finger(SDL_FINGERUP, 13, 0.8f, 0.8f)}),
              "T0b@10,20 T1b@50,100 T1m@60,100 T0e@10,20 ");
    // Finger 0 is free again: the next touch takes it, while finger 1 is still down.
    EXPECT_EQ(Feed(pump, {Finger(SDL_FINGERDOWN, 14, 0.2f, 0.2f)}), "T0b@20,40 ");
    EXPECT_TRUE(pump.IsFingerDown(0));
    EXPECT_TRUE(pump.IsFingerDown(1));
    // Touches mirrored from the mouse are not a second finger.
    EXPECT_EQ(Feed(pump, {Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)}), "");
}

TEST(SdlEventPump, MouseAndTouchShareTheTwoFingers)
{
    SdlEventPump pump;
    pump.SetWindowPoints(Size(100.0f, 100.0f));
    EXPECT_EQ(
        Feed(pump, {Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10),
                    MouseMotion(20, 20), Finger(SDL_FINGERUP, 1, 0.5f, 0.5f), MouseButton(SDL_MOUSEBUTTONUP, 30, 30)}),
        "T0b@50,50 T1b@10,10 T1m@20,20 T0e@50,50 T1e@30,30 ");
}

TEST(SdlEventPump, BackKeyOnReleaseOfEscapeBackspaceOrAndroidBack)
{
    SdlEventPump pump;
    EXPECT_EQ(Feed(pump, {Key(SDL_KEYDOWN, SDLK_ESCAPE), Key(SDL_KEYUP, SDLK_ESCAPE), Key(SDL_KEYUP, SDLK_BACKSPACE),
                          Key(SDL_KEYUP, SDLK_AC_BACK), Key(SDL_KEYUP, SDLK_a), Key(SDL_KEYUP, SDLK_ESCAPE, 1)}),
              "K K K ");
}

TEST(SdlEventPump, MinimiseIsBackgroundOnceAndCancelsHeldFingers)
{
    SdlEventPump pump;
    // The cancel comes before the B and repeats the last known position, 15,25. HIDDEN after
    // MINIMIZED adds no second B, and the release and new press that arrive in the background give
    // nothing.
    EXPECT_EQ(Feed(pump, {MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20), MouseMotion(15, 25),
                          Window(SDL_WINDOWEVENT_MINIMIZED), Window(SDL_WINDOWEVENT_HIDDEN),
                          MouseButton(SDL_MOUSEBUTTONUP, 15, 25), MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1)}),
              "T0b@10,20 T0m@15,25 T0c@15,25 B ");
    EXPECT_TRUE(pump.IsInBackground());
    // Either event can end the background; the second finds the pump already in the foreground and
    // adds no F.
    EXPECT_EQ(Feed(pump, {Window(SDL_WINDOWEVENT_RESTORED), Window(SDL_WINDOWEVENT_SHOWN)}), "F ");
    EXPECT_FALSE(pump.IsInBackground());
    // A restore that is only an un-maximise is no foreground.
    EXPECT_EQ(Feed(pump, {Window(SDL_WINDOWEVENT_RESTORED)}), "");
}

TEST(SdlEventPump, ResizeAndQuit)
{
    SdlEventPump pump;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(Feed(pump, {Window(SDL_WINDOWEVENT_SIZE_CHANGED), quit}), "R Q ");
}
