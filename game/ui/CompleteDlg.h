#pragma once
// The level-complete dialog: win sound, a turning light behind a random title, replay / next / level selection,
// and three decisions made once while it is built: a rate prompt instead of adverts (every tenth level, from the
// fifth launch on, until the player has rated), the advert layout when a native advert is ready, and a gift of
// 1 to 3 hints on the first completion of every twentieth level. It also reports the solved-level total to the
// leaderboard. Built before the scene raises the unlock level, so it still sees the old one.

#include "engine/core/Layer.h"
#include "engine/ui/Widget.h"

#include <memory>
#include <string>

class Event;
class Touch;

class CompleteDlg : public Layer
{
public:
    static constexpr int kNativeAdTag = 9999;
    static constexpr int kTitleCt = 8;
    static constexpr int kGiftTitleCt = 3;

    static std::unique_ptr<CompleteDlg> createLayer();
    bool Init() override;

    void touchEvent(Widget* pSender, eTouchEventType eType);
    bool onTouchBegan(Touch* pTouch, Event* pEvent);

    Node* m_pRootNode = nullptr;

    // What the build step decided, kept only so the state dump and tests can tell: the layout used, whether a
    // rate prompt was opened, and the hints granted as a gift (0 without a gift).
    std::string m_strLayout;
    bool m_bRatePrompt = false;
    int m_nGiftHints = 0;
    // The level just solved was the last one of the game with every other level solved too: the dialog says so,
    // has no NEXT, and its menu button leads back to the main menu.
    bool m_bFinale = false;

private:
    void ShowFinale();
};
