#include "game/scenes/GamePlay.h"

#include "engine/core/Director.h"
#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/BitmapLabel.h"
#include "engine/ui/LayoutLoader.h"
#include "game/app/ScreenMetrics.h"
#include "game/app/SwitchScene.h"
#include "game/audio/AudioManager.h"
#include "game/model/DataManager.h"
#include "game/platform/MarlAdSDK.h"
#include "game/scenes/SelectLevel.h"
#include "game/ui/LayoutNodes.h"
#include "game/ui/TutorialDlg.h"
#include "game/ui/UIManager.h"
#include "game/ui/VDRewardDlg.h"
#include "game/ui/VideoAdState.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
constexpr const char* kTag = "puzzle";
constexpr const char* kLayout = "res/csb/game_puzzle.csb";
constexpr const char* kTutorialName = "clip";
constexpr const char* kStencilPicture = "block/stencil.png";
constexpr int kTutorialZOrder = 100;
// The piece's window reaches this far beyond the centres of its outer cells.
constexpr float kPieceWindowMargin = 80.0f;
// Above the tutorial overlay (drawn last of the ordinary layer), below its hand (10).
constexpr float kPlacedOverMask = 1.0f;
// The hand's fingertip sits this far from the picture's anchor.
const Vec2 kHandOffset(20.0f, -30.0f);
// The hint button's caption sits higher when the number shows below it.
constexpr float kCaptionRaiseEmpty = 3.0f;
constexpr float kCaptionRaiseCounter = 13.0f;
constexpr float kCaptionShift = 2.0f;
// How long the scene waits before it asks again for the level-complete dialog when the UI manager refused it
// because a slide was running.
constexpr float kDialogRetrySeconds = 0.05f;
constexpr const char* kRetryKey = "complete_retry";

// The board and tray containers carry either name in the layouts; the data model gets whichever exists.
Node* FindContainer(Node* pRoot, const char* szName, const char* szOther)
{
    if (Node* pNode = pRoot->GetChildByName(szName)) return pNode;
    if (Node* pNode = pRoot->FindChildRecursive(szName)) return pNode;
    if (Node* pNode = pRoot->FindChildRecursive(szOther)) return pNode;
    LOG_WARN(kTag, "%s: no node '%s'", kLayout, szName);
    return nullptr;
}

// A position in a node's parent space, in world space.
Vec2 WorldOf(const Node* pNode)
{
    const Node* pParent = pNode->GetParent();
    return pParent != nullptr ? pParent->ConvertToWorldSpace(pNode->GetPosition()) : pNode->GetPosition();
}

float WidthOf(const Node* pNode)
{
    return pNode != nullptr ? pNode->GetContentSize().width : 0.0f;
}

// The hint stock as the label shows it; the label is the reference the button works from.
int LabelNumber(const BitmapLabel* pLabel)
{
    return pLabel != nullptr ? std::atoi(pLabel->GetString().c_str()) : 0;
}
} // namespace

std::unique_ptr<GamePlay> GamePlay::Create()
{
    auto pScene = std::make_unique<GamePlay>();
    if (!pScene->Init()) return nullptr;
    return pScene;
}

GamePlay::~GamePlay()
{
    // A video result arriving after the scene has gone is credited silently; the board and tray records point
    // into this scene and are forgotten with it unless a newer play scene has already taken the data model over.
    VideoAdState::GetInstance().UnSetCBData(this);
    DataManager& data = DataManager::GetInstance();
    if (data.m_pCallBackTarget == this) data.InitSceneData();
}

bool GamePlay::Init()
{
    if (!KeyboardBase::Init()) return false;

    DataManager& data = DataManager::GetInstance();
    // This scene only ever plays the puzzle mode, whoever opened it: the tutorial keys and the level files
    // depend on it.
    data.m_nGameMode = kGameModePuzzle;
    data.InitSceneData();

    m_bShowTutorial = data.GetTutorialState();
    data.m_bTutorial = m_bShowTutorial;
    if (m_bShowTutorial)
        if (std::unique_ptr<TutorialDlg> pOverlay = TutorialDlg::createLayer())
        {
            TutorialDlg* pAdded = AddChild(std::move(pOverlay), kTutorialZOrder, std::string(kTutorialName));
            pAdded->SetPosition(Vec2(0.0f, 0.0f));
        }

    std::unique_ptr<Node> pLayout = LayoutLoader::Load(kLayout);
    if (!pLayout) pLayout = Node::Create(); // the loader has named the file; the back key and the data model still work
    m_pRootNode = AddChild(std::move(pLayout));
    m_pRootNode->SetContentSize(g_szScreen);
    LayoutLoader::ApplyLayout(m_pRootNode, g_szScreen);

    const Widget::TouchEventCallback fnButton = [this](Widget* pSender, eTouchEventType eType)
    { touchEvent(pSender, eType); };
    Node* pTitleBar = FindLayoutNode(m_pRootNode, "title", kLayout);
    if (auto* pPause = dynamic_cast<Widget*>(FindLayoutNode(pTitleBar, "btn_pause", kLayout)))
        pPause->AddTouchEventListener(fnButton);
    Node* pTip = FindLayoutNode(pTitleBar, "btn_tip", kLayout);
    if (auto* pTipButton = dynamic_cast<Widget*>(pTip)) pTipButton->AddTouchEventListener(fnButton);
    m_pHintNumber = dynamic_cast<BitmapLabel*>(FindLayoutNode(pTip, "number", kLayout));

    const int nHints = data.GetHintNumber();
    if (m_pHintNumber != nullptr) m_pHintNumber->SetString(std::to_string(nHints));
    ResetHintBtn(nHints < 1);

    MarlAdSDK::runGameStart(MarlAdSDK::LevelId(data.m_nPack, data.m_nLevel));
    MarlAdSDK::setLevel();

    // The caption: level number, then the pack's caption picture; the group moves by half of what it grew so
    // that it stays centred.
    if (Node* pCaption = FindLayoutNode(pTitleBar, "title", kLayout))
    {
        auto* pText = dynamic_cast<BitmapLabel*>(FindLayoutNode(pCaption, "text", kLayout));
        auto* pPackTitle = dynamic_cast<Sprite*>(FindLayoutNode(pText, "level_title", kLayout));
        const float fOldWidth = WidthOf(pText) + WidthOf(pPackTitle);
        if (pText != nullptr) pText->SetString(std::to_string(data.m_nLevel));
        if (pPackTitle != nullptr)
        {
            const std::string strPicture = data.GetLevelPackName(data.m_nPack - 1, true);
            if (!strPicture.empty()) pPackTitle->SetTexture(strPicture);
        }
        const float fNewWidth = WidthOf(pText) + WidthOf(pPackTitle);
        pCaption->SetPositionX(pCaption->GetPositionX() + 0.5f * (fNewWidth - fOldWidth) + kCaptionShift);
    }

    m_pGameItem = FindContainer(m_pRootNode, "game_item", "game_block");
    m_pButtomItem = FindContainer(m_pRootNode, "buttom_item", "buttom_block");

    data.InitMapData();
    m_bNoBoard = data.m_vecMapRows.empty();
    if (m_pGameItem != nullptr) data.InitMapBlock(m_pGameItem);
    if (m_pButtomItem != nullptr && m_pGameItem != nullptr) data.InitButtomBlock2(m_pButtomItem);
    data.setCallBackFunc(this, &GamePlay::CallBackEvent);

    std::unique_ptr<EventListenerTouchOneByOne> pListener = EventListenerTouchOneByOne::Create();
    pListener->onTouchBegan = [this](Touch* pTouch, Event* pEvent) { return onTouchBegan(pTouch, pEvent); };
    pListener->onTouchMoved = [this](Touch* pTouch, Event* pEvent) { onTouchMoved(pTouch, pEvent); };
    pListener->onTouchEnded = [this](Touch* pTouch, Event* pEvent) { onTouchEnded(pTouch, pEvent); };
    pListener->onTouchCancelled = [this](Touch* pTouch, Event* pEvent) { onTouchCancelled(pTouch, pEvent); };
    pListener->SetSwallowTouches(false);
    Director::GetInstance().GetEventDispatcher().AddListenerWithSceneGraphPriority(std::move(pListener), this);

    if (m_bShowTutorial) TutorialHint();
    return true;
}

void GamePlay::OnEnter()
{
    KeyboardBase::OnEnter();
    AudioManager::GetInstance().PlayMusic(eScenePuzzle);
    if (!m_bNoBoard) return;
    m_bNoBoard = false; // once: the scene may be entered again
    const DataManager& data = DataManager::GetInstance();
    LOG_WARN(kTag, "pack %d level %d has no board to play; back to the level selection", data.m_nPack, data.m_nLevel);
    SwitchScene(SelectLevel::Create());
}

bool GamePlay::IsInputBlocked() const
{
    const DataManager& data = DataManager::GetInstance();
    return data.m_bActionRunning || data.m_bLevelComplete || data.m_bGameOver;
}

bool GamePlay::onTouchBegan(Touch* pTouch, Event* /*pEvent*/)
{
    if (pTouch == nullptr || pTouch->GetId() > 0) return false;
    DataManager::GetInstance().TouchEvent(pTouch, eTouchBegan, m_bShowTutorial ? m_nTutorialIndex : -1);
    return true;
}

void GamePlay::onTouchMoved(Touch* pTouch, Event* /*pEvent*/)
{
    DataManager::GetInstance().TouchEvent(pTouch, eTouchMoved, m_bShowTutorial ? m_nTutorialIndex : -1);
}

void GamePlay::onTouchEnded(Touch* pTouch, Event* /*pEvent*/)
{
    DataManager::GetInstance().TouchEvent(pTouch, eTouchEnded, m_bShowTutorial ? m_nTutorialIndex : -1);
}

void GamePlay::onTouchCancelled(Touch* pTouch, Event* /*pEvent*/)
{
    DataManager::GetInstance().TouchEvent(pTouch, eTouchCancelled, m_bShowTutorial ? m_nTutorialIndex : -1);
}

void GamePlay::onKeyReleased(int nKeyCode, Event* /*pEvent*/)
{
    if (nKeyCode != kKeyBack || m_bShowTutorial || IsInputBlocked()) return;
    AudioManager::GetInstance().PlaySound(eAudioButton, false);
    UIManager& ui = UIManager::GetInstance();
    // A press during the pause dialog's slide-in finds it open and asks to close it; the UI manager drops that
    // request while the slide runs, so the dialog stays open.
    if (ui.GetUI(eUIPause))
        ui.HideUI(eUIPause, true);
    else
        ui.ShowUI(this, eUIPause, true);
}

void GamePlay::touchEvent(Widget* pSender, eTouchEventType eType)
{
    if (eType != eTouchEventTypeEnded || pSender == nullptr) return;
    AudioManager::GetInstance().PlaySound(eAudioButton, false);
    // Once the last piece is down the level-complete dialog is on its way; a dialog opened now would hold the
    // UI manager's slide and make it refuse the level-complete dialog.
    if (IsInputBlocked()) return;
    UIManager& ui = UIManager::GetInstance();
    const std::string& strName = pSender->GetName();
    if (strName == "btn_pause")
    {
        ui.ShowUI(this, eUIPause, true);
    }
    else if (strName == "btn_tip")
    {
        const int nStock = LabelNumber(m_pHintNumber);
        if (nStock < 1)
        {
            ui.ShowUI(this, eUIHint, true);
            VideoAdState::GetInstance().SetCBData(this);
            return;
        }
        // A hint is paid for only when one could be shown.
        DataManager& data = DataManager::GetInstance();
        if (!data.ShowTips(nullptr)) return;
        if (m_pHintNumber != nullptr) m_pHintNumber->SetString(std::to_string(nStock - 1));
        data.UpdateHintNumber(-1);
        if (nStock == 1) ResetHintBtn(true);
    }
}

void GamePlay::ResetHintBtn(bool bEmpty)
{
    if (m_pHintNumber == nullptr || m_pHintNumber->GetParent() == nullptr) return;
    Node* pButton = m_pHintNumber->GetParent();
    Node* pCaption = pButton->GetChildByName("title");
    Node* pPlus = pButton->GetChildByName("plus");
    const float fHeight = pButton->GetContentSize().height;
    if (pCaption != nullptr)
        pCaption->SetPositionY(0.5f * fHeight + (bEmpty ? kCaptionRaiseEmpty : kCaptionRaiseCounter));
    if (pPlus != nullptr) pPlus->SetVisible(bEmpty);
    m_pHintNumber->SetVisible(!bEmpty);
}

void GamePlay::AddHintNumber(int n, bool bShowReward)
{
    if (LabelNumber(m_pHintNumber) <= 0) ResetHintBtn(false);
    UIManager& ui = UIManager::GetInstance();
    ui.HideUI(eUIHint, false);
    ui.HideUI(eUIPause, false);

    DataManager& data = DataManager::GetInstance();
    data.UpdateHintNumber(n);
    if (m_pHintNumber != nullptr) m_pHintNumber->SetString(std::to_string(data.GetHintNumber()));

    if (!bShowReward) return;
    // The hints are in the stock already; a reward dialog the UI manager refuses only goes unseen.
    ui.ShowUI(this, eUIVideoReward, true);
    if (auto* pReward = dynamic_cast<VDRewardDlg*>(ui.GetUIDlg(eUIVideoReward))) pReward->SetRewardCt(n);
    VideoAdState::GetInstance().UnSetCBData();
}

void GamePlay::TutorialHint()
{
    auto* pTutorial = dynamic_cast<TutorialDlg*>(GetChildByName(kTutorialName));
    if (pTutorial != nullptr)
    {
        pTutorial->ClearStencil();
        pTutorial->ClearHandAnimate();
    }

    DataManager& data = DataManager::GetInstance();
    // A piece already down is drawn above the overlay's dimming: dimmed, it looked disabled rather than placed.
    // Only its picture rises; its touches stay behind the overlay.
    const bool bShown = data.ShowTips(&m_nTutorialIndex);
    for (const MoveBlock& piece : data.m_vecMoveBlock)
        for (const auto& vecRow : piece.second)
            for (const tagBlockMoveData& cell : vecRow)
                if (cell.pBlock != nullptr)
                    cell.pBlock->SetGlobalZOrder(bShown && piece.first.bPlaced ? kPlacedOverMask : 0.0f);
    if (!bShown)
    {
        // Every piece is down: the tutorial is over. The counter moves once, with the overlay still there.
        if (pTutorial != nullptr)
        {
            data.SetTutorialData(data.GetTutorialData() + 1);
            pTutorial->RemoveFromParent();
        }
        return;
    }
    if (pTutorial == nullptr || m_nTutorialIndex < 0 ||
        m_nTutorialIndex >= static_cast<int>(data.m_vecMoveBlock.size()))
        return;

    // The overlay's windows are placed in screen coordinates relative to the centre of the screen it was built
    // for, which a resize since does not move.
    const Vec2 v2Half = pTutorial->GetHalfScreen();
    const MoveBlock& piece = data.m_vecMoveBlock[static_cast<size_t>(m_nTutorialIndex)];

    // The piece's window: the box around its cells, widened so the cells show whole.
    bool bFirst = true;
    Vec2 v2Min;
    Vec2 v2Max;
    for (const auto& vecRow : piece.second)
        for (const tagBlockMoveData& cell : vecRow)
        {
            if (cell.pBlock == nullptr) continue;
            const Vec2 v = WorldOf(cell.pBlock) - v2Half;
            if (bFirst)
            {
                v2Min = v2Max = v;
                bFirst = false;
                continue;
            }
            v2Min = Vec2(std::min(v2Min.x, v.x), std::min(v2Min.y, v.y));
            v2Max = Vec2(std::max(v2Max.x, v.x), std::max(v2Max.y, v.y));
        }
    const Vec2 v2Piece((v2Min.x + v2Max.x) * 0.5f, (v2Min.y + v2Max.y) * 0.5f);
    if (std::unique_ptr<Sprite> pWindow = Sprite::Create(kStencilPicture))
    {
        pWindow->SetPosition(v2Piece);
        pWindow->SetContentSize(Size(v2Max.x - v2Min.x + kPieceWindowMargin, v2Max.y - v2Min.y + kPieceWindowMargin));
        pTutorial->AddStencil(std::move(pWindow));
    }

    // The target windows: one copy of every blinking hint cell of that piece.
    Vec2 v2Target;
    for (const auto& tip : data.m_vecTips)
    {
        if (tip.first != piece.first.strCode) continue;
        for (const Sprite* pHint : tip.second)
        {
            if (pHint == nullptr) continue;
            std::unique_ptr<Sprite> pWindow = Sprite::Create(pHint->GetPicturePath());
            if (!pWindow) continue;
            v2Target = WorldOf(pHint) - v2Half;
            pWindow->SetPosition(v2Target);
            pWindow->SetContentSize(pHint->GetContentSize());
            pWindow->SetScaleX(pHint->GetScaleX());
            pWindow->SetScaleY(pHint->GetScaleY());
            pTutorial->AddStencil(std::move(pWindow));
        }
        break;
    }

    pTutorial->HandAnimate(v2Piece + kHandOffset, v2Target + kHandOffset);
}

void GamePlay::CallBackEvent(int nCode)
{
    MarlAdSDK::on_HideNAtiveAd();
    if (nCode == kEventLevelSolved)
    {
        DataManager& data = DataManager::GetInstance();
        MarlAdSDK::setUmeng(MarlAdSDK::LevelId(data.m_nPack, data.m_nLevel), 1);
        ShowCompleteDialog();
    }
    else if (nCode == kEventTutorialDrop)
    {
        TutorialHint();
    }
}

void GamePlay::ShowCompleteDialog()
{
    // The dialog's gift hints (granted while it is built) and the raised unlock level are one commit: a game killed
    // between them would keep the hints and still count the level as never solved, so replaying it paid again.
    SettingsStore::Batch batch;
    UIManager& ui = UIManager::GetInstance();
    ui.ShowUI(this, eUIComplete, true);
    if (!ui.GetUI(eUIComplete) && ui.m_bMoving && m_nCompleteRetries < kMaxCompleteRetries)
    {
        ++m_nCompleteRetries;
        // Refused (a slide was running): ask again shortly. The unlock level waits for the dialog, which must
        // still see the old one to recognise a first completion.
        ScheduleOnce([fnRetry = DataManager::GetInstance().ForThisScene([this]() { ShowCompleteDialog(); })](float)
                     { fnRetry(); },
                     kDialogRetrySeconds, kRetryKey);
        return;
    }
    DataManager::GetInstance().UpdateUnlockLevel(1);
    if (ui.GetUI(eUIComplete)) return;
    LOG_WARN(kTag, "the level-complete dialog could not be opened; the level counts as solved, back to the level "
                   "selection");
    SwitchScene(SelectLevel::Create());
}
