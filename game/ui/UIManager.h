#pragma once
// The registry of the dialogs open over the running scene, and the dispatcher of their buttons.
//
// Dialogs are created only through ShowUI, which adds them to a parent, dims everything behind them with one
// shared half-transparent mask, slides them in from the right (out to the left on hiding) and remembers them
// until they are hidden or the scene is switched. While a slide runs, every show and hide request is dropped,
// not queued: that is what makes a second back-key press within the slide-in leave the pause dialog open.
//
// BtnClick turns a dialog's button kind into the game action. BtnAnimation pops a dialog's buttons in one after
// the other; PlayParticle throws the three ribbon bursts over a success dialog.
//
// Main thread only.

#include "engine/core/Math.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class LayerColor;
class Node;

// Dialog kinds.
enum eUIType : int
{
    eUIGameOver = 0,
    eUIComplete = 1,
    eUIPause = 2,
    eUIReserved = 3,
    eUISettle = 4,
    eUIRate = 5,
    eUIHint = 6,
    eUIGift = 7,
    eUIVideoReward = 8,
};

// Dialog button kinds.
enum eBtnType : int
{
    eBtnNextLevel = 0,
    eBtnReliveDecline = 1,
    eBtnCloseOrRestart = 2,
    eBtnReplay = 3,
    eBtnLevels = 4,
    eBtnResume = 5,
    eBtnMenu = 6,
    eBtnPauseVideo = 7,
    eBtnRelive = 8,
    eBtnHintClose = 9,
    eBtnHintVideo = 10,
    eBtnHintRate = 11,
    eBtnGiftOk = 13,
    eBtnRewardOk = 14,
};

// The name of a dialog kind ("eUIPause", ...), as the host's state dump lists open dialogs.
const char* GetUITypeName(eUIType eKind);

class UIManager
{
public:
    static constexpr int kNativeAdTag = 9999;
    static constexpr int kDialogZOrder = 100;

    static UIManager& GetInstance();

    // Creates a dialog of the kind and shows it as a child of pParent, sliding in from the right when bAnimate.
    // Dropped while a slide runs and without a parent (before the dialog is built); kinds without a dialog do
    // nothing.
    void ShowUI(Node* pParent, eUIType eType, bool bAnimate);
    // Closes a registered dialog, sliding out to the left when bAnimate. Unregistered nodes are ignored.
    void HideUI(Node* pDialog, bool bAnimate);
    // Closes the first open dialog of the kind (registry order).
    void HideUI(eUIType eType, bool bAnimate);
    // Carries out a dialog's button; a dialog that is not registered does nothing at all.
    void BtnClick(Node* pDlg, eBtnType eType);
    // The staggered pop-in of a dialog's buttons: button i starts 0.1 + 0.3 i s after the call and settles 0.6 s
    // later; fnDone runs once, when the last button of this list has settled. Every call counts its own buttons,
    // so a second pop-in started meanwhile never makes the first one's callback run early (or not at all). An
    // empty list never calls back, and neither does a pop-in whose dialog was forgotten by a scene switch.
    void BtnAnimation(std::vector<Node*> vecButtons, std::function<void()> fnDone);
    void BtnAnimation(std::vector<Node*> vecButtons);
    // The three ribbon bursts, above the dialogs of pParent.
    void PlayParticle(Node* pParent);

    // True when a dialog of the kind is open.
    bool GetUI(eUIType eKind) const;
    // The first open dialog of the kind (in the registry's order), or null.
    Node* GetUIDlg(eUIType eKind) const;
    // Forgets every open dialog without touching the nodes (they go away with the old scene), and clears the
    // slide flag. The receiver registration stays. The old scene runs on through the first half of the fade:
    // from now on its dialogs' slides and pop-ins finish without touching the registry, the slide flag or any
    // pop-in callback, so they cannot block or confuse the dialogs of the next scene.
    void ResetUI();

    // Receiver of the button codes 8 and 13; a null target or handler withdraws it.
    template <class T>
    void setCallBackFunc(T* pTarget, void (T::*pfnHandler)(int))
    {
        m_pCallBackTarget = pTarget;
        if (pTarget != nullptr && pfnHandler != nullptr)
            m_pfnCallBack = [pTarget, pfnHandler](int nCode) { (pTarget->*pfnHandler)(nCode); };
        else
            m_pfnCallBack = nullptr;
    }

    // The receiver of codes 8 and 13, if one is registered.
    void CallBack(int nCode);

    // Where the shared mask is now (null when it dims nothing).
    Node* GetMaskParent() const;

    // Fields, in declaration order. The screen positions follow the visible size g_szScreen.
    Color4B m_c4Mask{0, 0, 0, 128};
    // Buttons of all pop-ins still running. A button whose dialog closes before it has settled stops counting then.
    int m_nBtnAnimCt = 0;
    Vec2 m_v2ShowFrom;
    Vec2 m_v2ShowAt;
    Vec2 m_v2HideTo;
    float m_fMoveTime = 0.3f;
    // The one mask shared by every dialog; owned by its parent while it dims something, else by m_pMaskOwned.
    LayerColor* m_pMaskLayer = nullptr;
    int m_nZOrder = kDialogZOrder;
    // The open dialogs; keys ordered as pointers, never owning. A dialog destroyed without HideUI (its parent
    // went) leaves the map as it is destroyed.
    std::map<Node*, eUIType> m_mapUI;
    // A slide is running: showing and hiding do nothing meanwhile.
    bool m_bMoving = false;
    Node* m_pCallBackTarget = nullptr;
    std::function<void(int)> m_pfnCallBack;

    // Tests: forget everything (dialogs, receiver, mask) and take the screen size afresh.
    void ResetForTests();

private:
    class MaskLayer;
    class RegistrySentinel;

    UIManager();
    ~UIManager();
    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;

    // Takes the positions from g_szScreen when it changed since the last time.
    void UpdateScreenPositions();
    void AttachMask(Node* pParent);
    void DetachMask();
    // Removes the dialog from the tree and the registry at once.
    void CloseNow(Node* pDialog, eUIType eType);

    Size m_szScreen;
    std::unique_ptr<Node> m_pMaskOwned;
    // Counts the ResetUI calls: slides and pop-ins started before the last one belong to a scene that has gone.
    uint32_t m_nGeneration = 0;
};
