#pragma once
// The tutorial overlay: the whole screen dimmed except for windows (stencil shapes) over the tray piece and the
// board cells where it belongs, and a hand that keeps pointing from the one to the other. Touches inside a
// window reach the scene; all others are swallowed.

#include "engine/core/Layer.h"
#include "engine/core/Math.h"

#include <memory>

class EventListenerTouchOneByOne;
class Touch;
class Event;

class TutorialDlg : public Layer
{
public:
    static std::unique_ptr<TutorialDlg> createLayer();

    // Opens a window of the node's shape; positions are screen positions minus half the screen size.
    void AddStencil(std::unique_ptr<Node> pStencil);
    void ClearStencil();
    // The hand moves from v2From to v2To and back, forever (same centred frame as the stencils).
    void HandAnimate(Vec2 v2From, Vec2 v2To);
    void ClearHandAnimate();

    bool onTouchBegan(Touch* pTouch, Event* pEvent);

    // Half the screen the overlay was built for: the centre its windows and hand are placed around. It stays with
    // the overlay when the window changes shape, as the scene's layout does, so the windows and the touches that
    // test them keep speaking the same frame.
    Vec2 GetHalfScreen() const { return Vec2(m_szScreen.width * 0.5f, m_szScreen.height * 0.5f); }

    Node* m_pStencilNode = nullptr;
    EventListenerTouchOneByOne* m_pTouchListener = nullptr;

private:
    bool Build();

    Size m_szScreen;
};
