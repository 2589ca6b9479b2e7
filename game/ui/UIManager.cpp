#include "game/ui/UIManager.h"

const char* GetUITypeName(eUIType eKind)
{
    switch (eKind)
    {
    case eUIGameOver: return "eUIGameOver";
    case eUIComplete: return "eUIComplete";
    case eUIPause: return "eUIPause";
    case eUIReserved: return "eUIReserved";
    case eUISettle: return "eUISettle";
    case eUIRate: return "eUIRate";
    case eUIHint: return "eUIHint";
    case eUIGift: return "eUIGift";
    case eUIVideoReward: return "eUIVideoReward";
    }
    return "";
}

UIManager& UIManager::GetInstance()
{
    static UIManager s_instance;
    return s_instance;
}

bool UIManager::GetUI(eUIType eKind) const
{
    return GetUIDlg(eKind) != nullptr;
}

Node* UIManager::GetUIDlg(eUIType eKind) const
{
    for (const auto& [pDialog, eType] : m_mapUI)
        if (eType == eKind)
            return pDialog;
    return nullptr;
}

void UIManager::ResetUI()
{
    m_mapUI.clear();
    m_bMoving = false;
}
