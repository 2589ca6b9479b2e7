#pragma once
// The arcade scene: the hexagonal board, the tray of three pieces, the score and best-score labels and the pause
// button. It hands the first finger to the drag logic of the data model, reacts to the model's events (score
// changed, board sweep finished), opens the pause dialog from its button and the back key, runs the tutorial
// overlay on the first games, and ends a game with the result dialog (or the relive offer, when enabled).

#include "engine/ui/Widget.h"
#include "game/app/KeyboardBase.h"

#include <memory>

class BitmapLabel;
class Event;
class Touch;

class GamePlaySingle : public KeyboardBase
{
public:
    // The built scene, or null when the engine's scene set-up failed.
    static std::unique_ptr<GamePlaySingle> Create();
    ~GamePlaySingle() override;

    bool Init() override;
    void OnEnter() override;

    // The back key toggles the pause dialog, except while the board is busy, after game over and in the tutorial.
    void onKeyReleased(int nKeyCode, Event* pEvent) override;

    // The scene's touch listener: only the first finger reaches the drag logic.
    bool onTouchBegan(Touch* pTouch, Event* pEvent);
    void onTouchMoved(Touch* pTouch, Event* pEvent);
    void onTouchEnded(Touch* pTouch, Event* pEvent);
    void onTouchCancelled(Touch* pTouch, Event* pEvent);

    // The pause button.
    void touchEvent(Widget* pSender, eTouchEventType eType);

    // Event codes of the data model: 2 score changed, 5 board sweep finished.
    void CallBackEvent(int nCode);
    // Button codes of the UI manager: 8 the relive was chosen.
    void CallBackUI(int nCode);

    Node* m_pLayoutRoot = nullptr;
    BitmapLabel* m_pCurScore = nullptr;
    BitmapLabel* m_pHighScore = nullptr;
    // Widths the two score labels may take inside their pills (the current score's at the top of its bump).
    float m_fScoreRoom = 0.0f;
    float m_fHighRoom = 0.0f;
    // The relive offer at game over; off unless the host was started with --relive-offer.
    bool m_bReliveOffer = false;
    bool m_bShowTutorial = false;

    // How long the scene waits before it asks again for a dialog that the UI manager refused because a slide was
    // running (a refused request is dropped, not queued).
    static constexpr float kDialogRetrySeconds = 0.05f;

private:
    // The result dialog, or the relive offer when it is enabled and still available.
    void ShowGameEnd();
    // The points of a line clear, rising from the point amid the cleared cells.
    void ShowClearPoints(int nPoints, Vec2 v2World);
    // Orders the piece cells on the board and in flight by colour, so they are drawn in few calls.
    void GroupCellsByColour();
    // Blocks the back key and the pause button: the board is busy, the game is over, or the tutorial runs.
    bool IsInputBlocked() const;
};
