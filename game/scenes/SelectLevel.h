#pragma once
// The level selection of the current pack: pages of 20 numbered buttons (5 rows of 4) with a row of page dots.
// Levels up to the pack's unlock level open the puzzle scene; the highest of them is drawn as the current level,
// the others as solved; later levels are drawn locked and take no touch (the last slot of a page shows a gift).
// The back button and the back key return to the pack selection.

#include "engine/ui/Widget.h"
#include "game/app/KeyboardBase.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class Event;
class Node;
class PageView;
class Touch;

class SelectLevel : public KeyboardBase
{
public:
    static constexpr int kLevelsPerPage = 20;
    static constexpr int kColumns = 4;
    static constexpr int kRows = 5;
    // A page's dot is the scene child tagged kDotTagStep * (page index + 1).
    static constexpr int kDotTagStep = 100;

    // The built scene, or null when the engine's scene set-up failed.
    static std::unique_ptr<SelectLevel> Create();
    bool Init() override;

    // Builds the pages and the dots inside the layout's page view "pv".
    void AddLevels(Node* pRoot);
    // "btn_back", every level button and every dot; a release counts as a press only if the button moved by no
    // more than m_fClickDist horizontally (otherwise the finger was swiping the pages).
    void touchEvent(Widget* pSender, eTouchEventType eType);
    // The scene's own listener: it claims the first finger only, to hear when the swipe ends and move the dots.
    bool onTouchBegan(Touch* pTouch, Event* pEvent);
    void onTouchMoved(Touch* pTouch, Event* pEvent);
    void onTouchEnded(Touch* pTouch, Event* pEvent);
    void onTouchCancelled(Touch* pTouch, Event* pEvent);
    // The back key returns to the pack selection.
    void onKeyReleased(int nKeyCode, Event* pEvent) override;

    // Lights the dot of the page the view now shows (and dims the previous one).
    void UpdateDots();
    // The "active" mark of the dot of a page index, or null.
    Node* GetDotActive(int nPageIndex) const;

    // Index of the page whose dot is lit; -1 until the list is built.
    int m_nCurPage = -1;
    // Number of pages: the level count divided by 20, rounded up.
    int m_nPageCt = 1;
    // The dot buttons, in page order (not owning).
    std::vector<Node*> m_vecDots;
    PageView* m_pPageView = nullptr;
    // The level number of each pressable level button (not owning).
    std::map<Node*, int> m_mapLevelBtn;
    float m_fClickDist = 5.0f;
    // World x of the pressed button when the touch began.
    float m_fTouchX = 0.0f;
    Node* m_pRootNode = nullptr;
    // The layout each level's button came from (index: level - 1), telling solved, current and locked apart.
    std::vector<std::string> m_vecLevelLayout;
};
