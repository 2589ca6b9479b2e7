#pragma once
// The relive offer shown when no tray piece fits any more: watch a video to have part of the board cleared and
// play on, or decline and go to the result. A bar drains over five seconds; when it is empty the offer is
// declined by itself.

#include "engine/core/Layer.h"
#include "engine/ui/Widget.h"

#include <memory>

class Event;
class ProgressBar;
class Touch;

class GameOverDlg : public Layer
{
public:
    static std::unique_ptr<GameOverDlg> createLayer();
    ~GameOverDlg() override;
    bool Init() override;

    // The countdown, every frame from the end of the build.
    void Update(float fDelta) override;

    void touchEvent(Widget* pSender, eTouchEventType eType);
    bool onTouchBegan(Touch* pTouch, Event* pEvent);

    Node* m_pRootNode = nullptr;
    // How fast the bar drains, in percent per second.
    float m_fBarSpeed = 20.0f;
    ProgressBar* m_pCountdownBar = nullptr;

private:
    // The time left in percent; kept here too so the offer still ends when the layout lacks its bar.
    float m_fPercent = 100.0f;
    // A button was pressed: the countdown has nothing more to decide.
    bool m_bAnswered = false;
};
