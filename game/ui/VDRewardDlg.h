#pragma once
// The reward after a watched video: the number of hints won under a turning light, and OK.

#include "engine/core/Layer.h"
#include "engine/ui/Widget.h"

#include <memory>

class Event;
class Touch;

class VDRewardDlg : public Layer
{
public:
    static std::unique_ptr<VDRewardDlg> createLayer();
    bool Init() override;

    // Writes the number of hints won into the label "logo" / "text" / "text".
    void SetRewardCt(int nAmount);

    void touchEvent(Widget* pSender, eTouchEventType eType);
    bool onTouchBegan(Touch* pTouch, Event* pEvent);

    Node* m_pRootNode = nullptr;
};
