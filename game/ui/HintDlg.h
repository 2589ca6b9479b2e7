#pragma once
// Out of hints: watch a rewarded video for 1 hint, or rate the game for 3 (offered until the player has rated
// once), or close. Opened by the puzzle scene's hint button when the stock is empty; its buttons go through the
// UI manager.

#include "engine/core/Layer.h"
#include "engine/ui/Widget.h"

#include <memory>

class Event;
class Touch;

class HintDlg : public Layer
{
public:
    // What the two offers are worth, as the labels show them.
    static constexpr int kVideoHints = 1;
    static constexpr int kRateHints = 3;

    static std::unique_ptr<HintDlg> createLayer();
    bool Init() override;

    void touchEvent(Widget* pSender, eTouchEventType eType);
    bool onTouchBegan(Touch* pTouch, Event* pEvent);

    Node* m_pRootNode = nullptr;
};
