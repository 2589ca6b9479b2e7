#pragma once
// The pack selection of the puzzle mode: the five difficulty packs top to bottom, each with its picture, its
// progress (solved / total and a bar) and the range of piece counts of its levels, and the total of solved levels
// at the top. A pack opens its level selection; the back button and the back key return to the main menu. Every
// pack is open; only levels inside a pack are locked.

#include "engine/ui/Widget.h"
#include "game/app/KeyboardBase.h"

#include <map>
#include <memory>

class Event;
class Node;

class SelectPack : public KeyboardBase
{
public:
    // The built scene, or null when the engine's scene set-up failed.
    static std::unique_ptr<SelectPack> Create();
    bool Init() override;

    // Fills the list of packs inside the layout's scroll view "sv".
    void AddLevels(Node* pRoot);
    // "btn_back" and every "btn_pack": a release counts as a press only if the button stayed within
    // m_fClickDist of where it was pressed.
    void touchEvent(Widget* pSender, eTouchEventType eType);
    // The back key returns to the main menu.
    void onKeyReleased(int nKeyCode, Event* pEvent) override;

    // The pack number of each pack button (not owning).
    std::map<Node*, int> m_mapPackBtn;
    // Largest vertical movement of a pressed button, in world units, for which a release is still a press.
    float m_fClickDist = 5.0f;
    // World y of the pressed button when the touch began.
    float m_fTouchY = 0.0f;
    // The layout's root.
    Node* m_pRootNode = nullptr;
};
