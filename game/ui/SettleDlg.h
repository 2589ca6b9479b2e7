#pragma once
// The arcade result dialog: this game's score, the best score as it stood when the game began, the win sound and
// the ribbons for a new record (with the rate prompt on top once the player has launched the game five times and
// not rated it), the game-over advert moments, and the replay and menu buttons. Building it forgets the saved
// board: the game it belonged to is over.

#include "engine/core/Layer.h"
#include "engine/ui/Widget.h"

#include <memory>

class Event;
class Touch;

class SettleDlg : public Layer
{
public:
    static std::unique_ptr<SettleDlg> createLayer();
    ~SettleDlg() override;
    bool Init() override;

    // True when the game just finished beat the best score held before it.
    bool GetNewRecord() const;

    void touchEvent(Widget* pSender, eTouchEventType eType);
    bool onTouchBegan(Touch* pTouch, Event* pEvent);

    Node* m_pRootNode = nullptr;
    bool m_bNewRecord = false;

    static constexpr const char* kLayoutPlain = "res/csb/settle.csb";
    static constexpr const char* kLayoutAdvert = "res/csb/settle_ad.csb";
    // Launches after which a new record asks for a rating.
    static constexpr int kRateFromLaunch = 5;
};
