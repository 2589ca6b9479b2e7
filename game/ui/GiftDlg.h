#pragma once
// The daily gift: seven day items, today's box opening with a skeletal animation and particle bursts, and the OK
// button that leads on to the main menu. Gift day d is worth d hints, credited as soon as the dialog is built.

#include "engine/core/Layer.h"
#include "engine/ui/Widget.h"

#include <memory>
#include <vector>

class GiftDlg : public Layer
{
public:
    static constexpr int kGiftDays = 7;
    static constexpr float kOpenDelay = 0.2f;

    static std::unique_ptr<GiftDlg> createLayer();
    bool Init() override;

    // Fills the day items, credits today's hints and schedules the opening of today's box.
    void GiftAnimation();
    void touchEvent(Widget* pSender, eTouchEventType eType);
    bool onTouchBegan(Touch* pTouch, Event* pEvent);

    Node* m_pRootNode = nullptr;
    // The day items, day 1 first; the gift day shown as today (0: none).
    std::vector<Node*> m_vecItems;
    int m_nGiftDay = 0;

private:
    void OpenTodayBox();
};
