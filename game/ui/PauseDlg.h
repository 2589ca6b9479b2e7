#pragma once
// The menu of both play modes: resume, replay, back to the menu, or a rewarded video. It stops nothing (play is
// turn-based), it only covers the board and swallows the touches. Opened and closed by the scenes' pause button
// and back key through the UI manager.

#include "engine/core/Layer.h"
#include "engine/ui/Widget.h"

#include <memory>

class PauseDlg : public Layer
{
public:
    static constexpr int kNativeAdTag = 9999;

    static std::unique_ptr<PauseDlg> createLayer();
    bool Init() override;

    void touchEvent(Widget* pSender, eTouchEventType eType);
    bool onTouchBegan(Touch* pTouch, Event* pEvent);

    Node* m_pRootNode = nullptr;
};
