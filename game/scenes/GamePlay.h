#pragma once
// The puzzle scene: one level of the current pack. It shows the level number with the pack's caption, the hint
// button with the hint stock and the pause button, hands the board and tray containers to the data model (which
// builds the board and cuts the pieces into the tray), passes the first finger to the drag and drop, and reacts
// to the data model's events: a solved level opens the level-complete dialog and then raises the pack's unlock
// level; while the puzzle tutorial runs, every valid drop moves the tutorial windows and hand to the next piece.

#include "engine/ui/Widget.h"
#include "game/app/KeyboardBase.h"

#include <memory>

class BitmapLabel;
class Event;
class Node;
class Touch;

class GamePlay : public KeyboardBase
{
public:
    // The built scene, or null when the engine's scene set-up failed.
    static std::unique_ptr<GamePlay> Create();
    ~GamePlay() override;
    bool Init() override;
    // Starts the puzzle music; a level without a board to play goes straight back to the level selection.
    void OnEnter() override;

    // Only the first finger plays; the others are refused at touch-began.
    bool onTouchBegan(Touch* pTouch, Event* pEvent);
    void onTouchMoved(Touch* pTouch, Event* pEvent);
    void onTouchEnded(Touch* pTouch, Event* pEvent);
    void onTouchCancelled(Touch* pTouch, Event* pEvent);
    // The back key toggles the pause dialog, except while the board is busy and during the tutorial.
    void onKeyReleased(int nKeyCode, Event* pEvent) override;
    // "btn_pause" and "btn_tip"; touch-ended only.
    void touchEvent(Widget* pSender, eTouchEventType eType);

    // The hint button's empty look ("plus", no number) when bEmpty, else its counter look.
    void ResetHintBtn(bool bEmpty);
    // Adds n hints and shows the new stock; bShowReward opens the reward dialog (after a rewarded video) and ends
    // this scene's wait for a video result.
    void AddHintNumber(int n, bool bShowReward);
    // The next step of the puzzle tutorial: windows over the next piece and its place, and the hand between them;
    // without a next piece the tutorial ends.
    void TutorialHint();
    // Event codes of the data model: 1 level solved, 3 tutorial drop done.
    void CallBackEvent(int nCode);

    // Fields, in declaration order (the node pointers do not own).
    Node* m_pButtomItem = nullptr;
    Node* m_pGameItem = nullptr;
    BitmapLabel* m_pHintNumber = nullptr;
    bool m_bShowTutorial = false;
    int m_nTutorialIndex = 0;
    Node* m_pRootNode = nullptr;

private:
    // The board is busy: the completion is running or the level is solved.
    bool IsInputBlocked() const;
    // Opens the level-complete dialog, then raises the pack's unlock level; retried shortly while the UI manager
    // refuses the dialog because a slide is running. When the dialog cannot be opened (the slide never ends
    // within the retries, or the dialog cannot be built) the level counts all the same and the player goes back
    // to the level selection: a solved level blocks every button, so staying would leave no way out.
    void ShowCompleteDialog();

    // Refused attempts at the level-complete dialog so far.
    int m_nCompleteRetries = 0;
    static constexpr int kMaxCompleteRetries = 40;
    // The level's map line was missing, empty or unplayable: nothing was built to play.
    bool m_bNoBoard = false;
};
