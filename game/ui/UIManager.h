#pragma once
// The registry of the dialogs open over the running scene, and the dispatcher of their buttons.
//
// This file holds the registry side that scene switching needs; showing, hiding, the shared mask, the slides and
// the button dispatch join it with the dialogs.

#include <functional>
#include <map>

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
    static UIManager& GetInstance();

    // True when a dialog of the kind is open.
    bool GetUI(eUIType eKind) const;
    // The first open dialog of the kind (in the registry's order), or null.
    Node* GetUIDlg(eUIType eKind) const;
    // Forgets every open dialog without touching the nodes (they go away with the old scene), and clears the
    // slide flag. The receiver registration stays.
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

    // The open dialogs; keys ordered as pointers, never owning.
    std::map<Node*, eUIType> m_mapUI;
    // A slide is running: showing and hiding do nothing meanwhile.
    bool m_bMoving = false;
    Node* m_pCallBackTarget = nullptr;
    std::function<void(int)> m_pfnCallBack;

private:
    UIManager() = default;
};
