#pragma once
// The rating prompt, opened on top of a success dialog (its parent). Rate sends the player to the rating page and
// records that they rated, so no prompt opens again; close records nothing. It has no mask of its own and handles
// its two buttons itself.

#include "engine/core/Layer.h"
#include "engine/ui/Widget.h"

#include <memory>

class RateDlg : public Layer
{
public:
    static std::unique_ptr<RateDlg> createLayer();
    bool Init() override;

    void touchEvent(Widget* pSender, eTouchEventType eType);
    bool onTouchBegan(Touch* pTouch, Event* pEvent);

    Node* m_pRootNode = nullptr;
};
