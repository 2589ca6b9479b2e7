#include "game/ui/UIManager.h"
#include "engine/core/Director.h"

#include "engine/action/Actions.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/store/SettingsStore.h"
#include "game/app/ScreenMetrics.h"
#include "game/app/SwitchScene.h"
#include "game/model/DataManager.h"
#include "game/platform/MarlAdSDK.h"
#include "game/scenes/GamePlay.h"
#include "game/scenes/GamePlaySingle.h"
#include "game/scenes/HelloWorld.h"
#include "game/scenes/SelectLevel.h"
#include "game/ui/CompleteDlg.h"
#include "game/ui/GameOverDlg.h"
#include "game/ui/GiftDlg.h"
#include "game/ui/HintDlg.h"
#include "game/ui/PauseDlg.h"
#include "game/ui/RateDlg.h"
#include "game/ui/SettleDlg.h"
#include "game/ui/VDRewardDlg.h"
#include "game/ui/VideoAdState.h"

#include <algorithm>
#include <memory>

namespace
{
constexpr const char* kTag = "ui";
constexpr int kMaskZOrder = 99;
constexpr int kParticleZOrder = 110;
// Above the ribbons of the success dialog it opens over, so they never fall across its text.
constexpr int kRateZOrder = 120;
constexpr float kParticleRise = 200.0f;

// One step of a button's pop-in: scale to (x, y) in d seconds.
std::unique_ptr<FiniteTimeAction> Squash(float fDuration, float fX, float fY)
{
    return ScaleTo::Create(fDuration, fX, fY);
}

// Set while the manager exists: nodes destroyed at process exit must not reach a manager that is gone.
bool s_bManagerAlive = false;

// The buttons of one pop-in that have not settled yet, and their share of the manager's count.
struct PopInCount
{
    int nButtons = 0;
    // One button has settled; the buttons still to come.
    int Settle();
    ~PopInCount();
};

// The puzzle scene a puzzle dialog was opened over (null over anything else).
GamePlay* PuzzleSceneOf(Node* pDialog)
{
    return pDialog != nullptr ? dynamic_cast<GamePlay*>(pDialog->GetParent()) : nullptr;
}
} // namespace

// The shared mask. It may go away with the scene it dims (a scene is destroyed with everything in it); it then
// tells the manager, which makes a new one the next time a dialog needs it.
class UIManager::MaskLayer : public LayerColor
{
public:
    explicit MaskLayer(UIManager* pOwner) : m_pOwner(pOwner) {}
    ~MaskLayer() override
    {
        if (m_pOwner != nullptr && m_pOwner->m_pMaskLayer == this)
            m_pOwner->m_pMaskLayer = nullptr;
    }
    UIManager* m_pOwner;
};

// A child of every shown dialog: when the dialog is destroyed, however it left the tree, its entry leaves the
// registry with it, so the registry never hands out a pointer to a dialog that is gone.
class UIManager::RegistrySentinel : public Node
{
public:
    explicit RegistrySentinel(Node* pDialog) : m_pDialog(pDialog) {}
    ~RegistrySentinel() override
    {
        if (s_bManagerAlive)
            UIManager::GetInstance().m_mapUI.erase(m_pDialog);
    }
    Node* m_pDialog;
};

int PopInCount::Settle()
{
    if (nButtons > 0)
    {
        --nButtons;
        UIManager& ui = UIManager::GetInstance();
        if (ui.m_nBtnAnimCt > 0)
            --ui.m_nBtnAnimCt;
    }
    return nButtons;
}

PopInCount::~PopInCount()
{
    if (!s_bManagerAlive || nButtons <= 0)
        return;
    UIManager& ui = UIManager::GetInstance();
    ui.m_nBtnAnimCt = std::max(0, ui.m_nBtnAnimCt - nButtons);
}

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
    // Scenes tell it to forget them from their destructors, so at exit the scene graph goes first.
    static const bool s_bNodesGoFirst = (Director::DropSceneGraphAtExit(), true);
    (void)s_bNodesGoFirst;
    return s_instance;
}

UIManager::UIManager()
{
    s_bManagerAlive = true;
    UpdateScreenPositions();
}

UIManager::~UIManager()
{
    s_bManagerAlive = false;
    // A mask still in a scene outlives us only until that scene goes; it must not call back then.
    if (m_pMaskLayer != nullptr)
        static_cast<MaskLayer*>(m_pMaskLayer)->m_pOwner = nullptr;
    m_pMaskLayer = nullptr;
}

void UIManager::UpdateScreenPositions()
{
    const Size szScreen = g_szScreen.width > 0.0f && g_szScreen.height > 0.0f ? g_szScreen : g_szDesign;
    if (szScreen.width == m_szScreen.width && szScreen.height == m_szScreen.height)
        return;
    m_szScreen = szScreen;
    const float fW = szScreen.width;
    const float fH = szScreen.height;
    m_v2ShowFrom = Vec2(1.5f * fW, 0.5f * fH);
    m_v2ShowAt = Vec2(0.5f * fW, 0.5f * fH);
    m_v2HideTo = Vec2(-0.5f * fW, 0.5f * fH);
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
    ++m_nGeneration;
    m_mapUI.clear();
    m_bMoving = false;
    UpdateScreenPositions();
}

void UIManager::ResetForTests()
{
    ++m_nGeneration;
    m_mapUI.clear();
    m_bMoving = false;
    m_nBtnAnimCt = 0;
    m_pCallBackTarget = nullptr;
    m_pfnCallBack = nullptr;
    if (m_pMaskLayer != nullptr)
    {
        if (m_pMaskLayer->GetParent() != nullptr)
            static_cast<MaskLayer*>(m_pMaskLayer)->m_pOwner = nullptr;
        m_pMaskLayer = nullptr;
    }
    m_pMaskOwned.reset();
    m_szScreen = Size();
    UpdateScreenPositions();
}

void UIManager::CallBack(int nCode)
{
    if (m_pCallBackTarget != nullptr && m_pfnCallBack)
        m_pfnCallBack(nCode);
}

Node* UIManager::GetMaskParent() const
{
    return m_pMaskLayer != nullptr ? m_pMaskLayer->GetParent() : nullptr;
}

void UIManager::AttachMask(Node* pParent)
{
    if (pParent == nullptr)
        return;
    // The mask is made for one screen size; after a change of size the next dialog gets a new one.
    if (m_pMaskLayer != nullptr && m_pMaskLayer->GetContentSize() != m_szScreen)
    {
        DetachMask();
        m_pMaskLayer = nullptr;
        m_pMaskOwned.reset();
    }
    if (m_pMaskLayer == nullptr)
    {
        auto pMask = std::make_unique<MaskLayer>(this);
        pMask->InitWithColor(m_c4Mask, m_szScreen.width, m_szScreen.height);
        pMask->SetIgnoreAnchorPointForPosition(false);
        pMask->SetAnchorPoint(Vec2(0.5f, 0.5f));
        pMask->SetPosition(Vec2(0.5f * m_szScreen.width, 0.5f * m_szScreen.height));
        m_pMaskLayer = pMask.get();
        m_pMaskOwned = std::move(pMask);
    }
    if (m_pMaskLayer->GetParent() != nullptr)
        m_pMaskOwned = m_pMaskLayer->DetachFromParent();
    pParent->AddChild(std::move(m_pMaskOwned), kMaskZOrder);
}

void UIManager::DetachMask()
{
    if (m_pMaskLayer != nullptr && m_pMaskLayer->GetParent() != nullptr)
        m_pMaskOwned = m_pMaskLayer->DetachFromParent();
}

void UIManager::ShowUI(Node* pParent, eUIType eType, bool bAnimate)
{
    if (m_bMoving)
        return;
    // Refused before anything is built: building a dialog already acts (the result dialog forgets the saved
    // game, the level-complete dialog grants the gift hints).
    if (pParent == nullptr)
    {
        LOG_WARN(kTag, "ShowUI(%s): no parent to show the dialog in", GetUITypeName(eType));
        return;
    }
    // Built for the scene it opens on: after a resize that scene keeps its layout, and so does its dialog.
    const ScreenScope screen(ScreenOf(pParent));
    UpdateScreenPositions();

    std::unique_ptr<Node> pDialog;
    bool bParticles = false;
    switch (eType)
    {
    case eUIGameOver: pDialog = GameOverDlg::createLayer(); break;
    case eUIPause: pDialog = PauseDlg::createLayer(); break;
    case eUISettle:
        if (std::unique_ptr<SettleDlg> pSettle = SettleDlg::createLayer())
        {
            bParticles = pSettle->GetNewRecord();
            pDialog = std::move(pSettle);
        }
        break;
    case eUIRate: pDialog = RateDlg::createLayer(); break;
    case eUIGift: pDialog = GiftDlg::createLayer(); break;
    case eUIComplete:
        pDialog = CompleteDlg::createLayer();
        bParticles = true; // the ribbons fly whenever a level is solved
        break;
    case eUIHint: pDialog = HintDlg::createLayer(); break;
    case eUIVideoReward: pDialog = VDRewardDlg::createLayer(); break;
    case eUIReserved:
    default:
        return;
    }
    Node* pShown = nullptr;
    if (pDialog)
        pShown = pParent->AddChild(std::move(pDialog), eType == eUIRate ? kRateZOrder : m_nZOrder);
    if (bParticles)
        PlayParticle(pParent);
    if (pShown == nullptr)
        return;

    m_bMoving = true;
    if (eType != eUIRate)
        AttachMask(pParent);
    if (bAnimate)
    {
        pShown->SetPosition(m_v2ShowFrom);
        pShown->RunAction(Sequence::Make(EaseBackOut::Create(MoveTo::Create(m_fMoveTime, m_v2ShowAt)),
                                         CallFunc::Create(
                                             [this, nGeneration = m_nGeneration]
                                             {
                                                 if (nGeneration == m_nGeneration)
                                                     m_bMoving = false;
                                             })));
    }
    else
    {
        m_bMoving = false;
        pShown->SetPosition(m_v2ShowAt);
    }
    if (m_mapUI.emplace(pShown, eType).second)
        pShown->AddChild(std::make_unique<RegistrySentinel>(pShown));
}

void UIManager::CloseNow(Node* pDialog, eUIType eType)
{
    pDialog->StopAllActions();
    if (eType != eUIRate)
        DetachMask();
    pDialog->RemoveFromParent();
    m_mapUI.erase(pDialog);
}

void UIManager::HideUI(Node* pDialog, bool bAnimate)
{
    if (m_bMoving)
        return;
    const auto it = m_mapUI.find(pDialog);
    if (it == m_mapUI.end())
        return;
    const eUIType eType = it->second;
    if (pDialog->GetTag() == kNativeAdTag)
        MarlAdSDK::on_HideNAtiveAd();
    if (!bAnimate)
    {
        CloseNow(pDialog, eType);
        return;
    }
    m_bMoving = true;
    pDialog->StopAllActions();
    const ScreenScope screen(ScreenOf(pDialog));
    UpdateScreenPositions();
    pDialog->RunAction(Sequence::Make(EaseBackIn::Create(MoveTo::Create(m_fMoveTime, m_v2HideTo)),
                                      CallFunc::Create(
                                          [this, pDialog, eType, nGeneration = m_nGeneration]
                                          {
                                              const bool bCurrent = nGeneration == m_nGeneration;
                                              if (eType != eUIRate && bCurrent)
                                                  DetachMask();
                                              pDialog->RemoveFromParent();
                                              if (!bCurrent)
                                                  return;
                                              m_mapUI.erase(pDialog);
                                              m_bMoving = false;
                                          })));
}

void UIManager::HideUI(eUIType eType, bool bAnimate)
{
    if (m_bMoving)
        return;
    if (Node* pDialog = GetUIDlg(eType))
        HideUI(pDialog, bAnimate);
}

void UIManager::PlayParticle(Node* pParent)
{
    if (pParent == nullptr)
        return;
    const ScreenScope screen(ScreenOf(pParent));
    UpdateScreenPositions();
    const float fY = 0.5f * m_szScreen.height + kParticleRise;
    const char* aszFiles[] = {"plist/caidai1.plist", "plist/caidai2.plist", "plist/caidai3.plist"};
    const float afX[] = {0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 3; ++i)
    {
        std::unique_ptr<ParticleSystem> pBurst = ParticleSystem::Create(aszFiles[i]);
        if (!pBurst)
            continue; // the loader has named the file
        pBurst->SetAnchorPoint(Vec2(0.5f, 0.5f));
        pBurst->SetPosition(Vec2(afX[i] * m_szScreen.width, fY));
        pBurst->SetAutoRemoveOnFinish(true);
        pParent->AddChild(std::move(pBurst), m_nZOrder + (kParticleZOrder - kDialogZOrder));
    }
}

void UIManager::BtnAnimation(std::vector<Node*> vecButtons)
{
    BtnAnimation(std::move(vecButtons), nullptr);
}

void UIManager::BtnAnimation(std::vector<Node*> vecButtons, std::function<void()> fnDone)
{
    for (Node* pButton : vecButtons)
        if (pButton != nullptr)
            pButton->SetScale(0.0f);
    if (vecButtons.empty())
        return;

    // This pop-in's own count: its callback waits for its own buttons only. The count lives as long as one of
    // its buttons' actions does: a dialog that closes (or goes with its scene) before its buttons have settled
    // takes its unfinished buttons out of the manager's count when they are freed.
    auto pRemaining = std::make_shared<PopInCount>();
    auto pDone = std::make_shared<std::function<void()>>(std::move(fnDone));
    for (size_t i = 0; i < vecButtons.size(); ++i)
    {
        Node* pButton = vecButtons[i];
        if (pButton == nullptr)
            continue;
        ++pRemaining->nButtons;
        ++m_nBtnAnimCt;
        const float fDelay = 0.1f + 0.3f * static_cast<float>(i);
        pButton->RunAction(Sequence::Make(
            DelayTime::Create(fDelay), CallFunc::Create([pButton] { pButton->SetScale(0.0f); }),
            EaseInOut::Create(ScaleTo::Create(0.1f, 0.5f), 1.35f), Squash(0.1f, 1.15f, 0.85f),
            Squash(0.1f, 0.85f, 1.15f), Squash(1.0f / 15.0f, 1.05f, 0.95f), Squash(1.0f / 15.0f, 0.95f, 1.05f),
            Squash(1.0f / 15.0f, 1.03f, 0.97f), Squash(1.0f / 15.0f, 0.97f, 1.03f),
            EaseElasticOut::Create(ScaleTo::Create(1.0f / 30.0f, 1.0f), 0.3f),
            CallFunc::Create(
                [pRemaining, pDone, nGeneration = m_nGeneration]
                {
                    if (pRemaining->Settle() <= 0 && *pDone && nGeneration == UIManager::GetInstance().m_nGeneration)
                        (*pDone)();
                })));
    }
}

void UIManager::BtnClick(Node* pDlg, eBtnType eType)
{
    const auto it = m_mapUI.find(pDlg);
    if (it == m_mapUI.end())
        return;
    const eUIType eKind = it->second;
    if (pDlg->GetTag() == kNativeAdTag && eType != eBtnPauseVideo)
        MarlAdSDK::on_HideNAtiveAd();

    // One press, one commit: whatever the button stores, the scene it opens included (a replay forgets the saved
    // game and counts the new one; rating marks the prompt done and pays its hints).
    SettingsStore::Batch batch;
    DataManager& data = DataManager::GetInstance();
    const int nLevelId = MarlAdSDK::LevelId(data.m_nPack, data.m_nLevel);
    switch (eType)
    {
    case eBtnNextLevel:
        data.SetNextLevel();
        SwitchScene(GamePlay::Create());
        break;
    case eBtnReliveDecline:
    {
        Node* pParent = pDlg->GetParent();
        HideUI(pDlg, false);
        ShowUI(pParent, eUISettle, true);
        break;
    }
    case eBtnCloseOrRestart:
        if (eKind == eUIPause)
            HideUI(pDlg, true);
        else if (eKind == eUIGameOver)
        {
            data.ClearGameState();
            SwitchScene(GamePlaySingle::Create());
        }
        break;
    case eBtnReplay:
        if (data.m_nGameMode == kGameModeArcade)
        {
            MarlAdSDK::setUmeng(0, 0);
            data.ClearGameState();
            SwitchScene(GamePlaySingle::Create());
        }
        else if (data.m_nGameMode == kGameModePuzzle)
        {
            MarlAdSDK::setUmeng(nLevelId, 0);
            SwitchScene(GamePlay::Create());
        }
        break;
    case eBtnLevels:
        SwitchScene(SelectLevel::Create());
        break;
    case eBtnResume:
        HideUI(pDlg, true);
        break;
    case eBtnMenu:
        if (data.m_nGameMode == kGameModeArcade)
        {
            MarlAdSDK::setUmeng(0, 0);
            SwitchScene(HelloWorld::Create());
        }
        else if (data.m_nGameMode == kGameModePuzzle)
        {
            MarlAdSDK::setUmeng(nLevelId, 0);
            SwitchScene(SelectLevel::Create());
        }
        break;
    case eBtnPauseVideo:
        MarlAdSDK::playVideo();
        // Only the puzzle scene shows a reward; in arcade mode the hint goes silently into the stock.
        if (data.m_nGameMode == kGameModePuzzle)
            if (GamePlay* pScene = PuzzleSceneOf(pDlg))
                VideoAdState::GetInstance().SetCBData(pScene);
        break;
    case eBtnRelive:
        CallBack(eBtnRelive);
        HideUI(pDlg, true);
        break;
    case eBtnHintClose:
        HideUI(eUIHint, true);
        break;
    case eBtnHintVideo:
        MarlAdSDK::playVideo();
        if (GamePlay* pScene = PuzzleSceneOf(pDlg))
            VideoAdState::GetInstance().SetCBData(pScene);
        break;
    case eBtnHintRate:
        MarlAdSDK::on_Rate();
        data.SetRateState();
        if (GamePlay* pScene = PuzzleSceneOf(pDlg))
            pScene->AddHintNumber(3, false);
        else
            LOG_WARN(kTag, "the hint dialog is not over a puzzle scene; the hints for rating go nowhere");
        break;
    case eBtnGiftOk:
        HideUI(pDlg, false);
        CallBack(eBtnGiftOk);
        break;
    case eBtnRewardOk:
        HideUI(pDlg, true);
        break;
    }
}
