#include "game/scenes/GamePlaySingle.h"

#include "engine/action/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Sprite.h"
#include "engine/platform/LaunchOptions.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/BitmapLabel.h"
#include "engine/ui/LayoutLoader.h"
#include "game/app/ScreenMetrics.h"
#include "game/audio/AudioManager.h"
#include "game/model/DataManager.h"
#include "game/model/Relive.h"
#include "game/platform/MarlAdSDK.h"
#include "game/ui/LayoutNodes.h"
#include "game/ui/TutorialDlg.h"
#include "game/ui/UIManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace
{
constexpr const char* kLayout = "res/csb/game_arcade.csb";
constexpr int kTutorialZOrder = 100;
constexpr float kScoreBumpScale = 1.2f;
constexpr float kScoreBumpSeconds = 0.3f;
// Inside the score pills: their rounded ends, and the best score's crown on the left.
constexpr float kPillEnd = 22.0f;
constexpr float kCrownRoom = 52.0f;

// Width of a pill sprite as drawn, less what its text must keep clear of.
float PillRoom(const Node* pPill, float fKeepClear)
{
    return pPill != nullptr ? pPill->GetContentSize().width * pPill->GetScaleX() - fKeepClear : 0.0f;
}

// The scale at which strText fits fRoom on the label (at most 1; long scores shrink rather than leave their pill).
float FitScale(BitmapLabel& label, const std::string& strText, float fRoom)
{
    const std::string strShown = label.GetString();
    label.SetString(strText);
    const float fWidth = label.GetContentSize().width;
    label.SetString(strShown);
    return fRoom > 0.0f && fWidth > fRoom ? fRoom / fWidth : 1.0f;
}
// The score counts up to its new value while the label grows, so it arrives when the bump turns.
class CountTo : public FiniteTimeAction
{
public:
    CountTo(float fDuration, int nFrom, int nTo) : FiniteTimeAction(fDuration), m_nFrom(nFrom), m_nTo(nTo) {}
    void Update(float fProgress) override
    {
        auto* pLabel = dynamic_cast<BitmapLabel*>(m_pTarget);
        if (pLabel == nullptr) return;
        const float fAt = std::clamp(fProgress, 0.0f, 1.0f);
        const long long nShown = m_nFrom + std::llround(static_cast<double>(m_nTo - m_nFrom) * fAt);
        pLabel->SetString(std::to_string(nShown));
    }

private:
    long long m_nFrom, m_nTo;
};

// The "+N" of a line clear: it pops up amid the cleared cells, rises and fades while they fly off.
constexpr const char* kClearFont = "fonts/score.fnt";
constexpr Color3B kClearColour{255, 216, 74};
constexpr float kClearPopSeconds = 0.12f;
constexpr float kClearRiseSeconds = 0.9f;
constexpr float kClearRise = 110.0f;
constexpr float kClearFadeSeconds = 0.3f;
constexpr float kClearScale = 0.85f;
constexpr float kClearMargin = 90.0f;
constexpr int kZClearPoints = 30;
constexpr float kGlobalZClearPoints = 3.0f;

constexpr float kReliveDelaySeconds = 0.3f;
constexpr const char* kRetryKey = "game_end_retry";
// Drawing orders of the piece cells: resting on the board, and flying off (as the line removal launches them).
constexpr int kZBoardCell = 4;
constexpr int kZFlyingCell = 20;
constexpr int kColours = 10;

} // namespace

std::unique_ptr<GamePlaySingle> GamePlaySingle::Create()
{
    auto pScene = std::make_unique<GamePlaySingle>();
    if (!pScene->Init()) return nullptr;
    return pScene;
}

GamePlaySingle::~GamePlaySingle()
{
    // The registrations end with the scene, so no code is ever delivered to a scene that is gone. The board and
    // tray records point into this scene too; when no newer play scene has taken over the data model, they are
    // forgotten with it.
    UIManager& ui = UIManager::GetInstance();
    if (ui.m_pCallBackTarget == this) ui.setCallBackFunc<GamePlaySingle>(nullptr, nullptr);
    DataManager& data = DataManager::GetInstance();
    if (data.m_pCallBackTarget == this) data.InitSceneData();
}

bool GamePlaySingle::Init()
{
    if (!KeyboardBase::Init()) return false;

    // What the build stores (the tutorial's end, one more game counted, a resumed game found over) is one commit.
    SettingsStore::Batch batch;
    DataManager& data = DataManager::GetInstance();
    // This scene only ever plays the arcade mode, whoever opened it.
    data.m_nGameMode = kGameModeArcade;
    data.InitSceneData();
    UIManager::GetInstance().setCallBackFunc(this, &GamePlaySingle::CallBackUI);
    data.setCallBackFunc(this, &GamePlaySingle::CallBackEvent);
    m_bReliveOffer = LaunchOptions::GetInstance().bReliveOffer;

    // The overlay must exist before the tray is built: the tutorial step opens its windows while the tray is set up.
    m_bShowTutorial = data.GetTutorialState();
    data.m_bTutorial = m_bShowTutorial;
    if (m_bShowTutorial)
    {
        if (std::unique_ptr<TutorialDlg> pOverlay = TutorialDlg::createLayer())
        {
            TutorialDlg* pAdded = AddChild(std::move(pOverlay), kTutorialZOrder, std::string("clip"));
            pAdded->SetPosition(Vec2(0.0f, 0.0f));
        }
    }

    MarlAdSDK::runGameStart(0);
    MarlAdSDK::setLevel();
    data.SetPlayArcadeCount();

    std::unique_ptr<Node> pLayout = LayoutLoader::Load(kLayout);
    if (!pLayout) pLayout = Node::Create(); // the loader has named the file; the scene stays usable (back key, pause)
    Node* pRoot = AddChild(std::move(pLayout));
    m_pLayoutRoot = pRoot;
    pRoot->SetContentSize(g_szScreen);
    LayoutLoader::ApplyLayout(pRoot, g_szScreen);

    if (auto* pPause = dynamic_cast<Widget*>(FindLayoutPath(pRoot, {"title", "btn_pause"}, kLayout)))
        pPause->AddTouchEventListener([this](Widget* pSender, eTouchEventType eType) { touchEvent(pSender, eType); });

    data.InitMapData();
    data.InitButtomData();
    data.InitMapBlock(FindLayoutNode(pRoot, "game_block", kLayout));
    data.InitButtomBlock(FindLayoutNode(pRoot, "buttom_block", kLayout));
    data.DisableMove();
    GroupCellsByColour();

    m_pCurScore = dynamic_cast<BitmapLabel*>(FindLayoutPath(pRoot, {"title", "cur_score"}, kLayout));
    m_pHighScore = dynamic_cast<BitmapLabel*>(FindLayoutPath(pRoot, {"title", "high_score"}, kLayout));
    // The current score keeps room for its bump.
    m_fScoreRoom = PillRoom(FindLayoutPath(pRoot, {"title", "score_bg"}, kLayout), 2.0f * kPillEnd) / kScoreBumpScale;
    m_fHighRoom = PillRoom(FindLayoutPath(pRoot, {"title", "high_bg"}, kLayout), kPillEnd + kCrownRoom);
    if (m_pCurScore != nullptr)
    {
        const std::string strScore = std::to_string(data.m_nScore);
        m_pCurScore->SetScale(FitScale(*m_pCurScore, strScore, m_fScoreRoom));
        m_pCurScore->SetString(strScore);
    }
    if (m_pHighScore != nullptr)
    {
        const std::string strHigh = std::to_string(data.m_nHighScore);
        m_pHighScore->SetScale(FitScale(*m_pHighScore, strHigh, m_fHighRoom));
        m_pHighScore->SetString(strHigh);
    }

    std::unique_ptr<EventListenerTouchOneByOne> pListener = EventListenerTouchOneByOne::Create();
    pListener->onTouchBegan = [this](Touch* pTouch, Event* pEvent) { return onTouchBegan(pTouch, pEvent); };
    pListener->onTouchMoved = [this](Touch* pTouch, Event* pEvent) { onTouchMoved(pTouch, pEvent); };
    pListener->onTouchEnded = [this](Touch* pTouch, Event* pEvent) { onTouchEnded(pTouch, pEvent); };
    pListener->onTouchCancelled = [this](Touch* pTouch, Event* pEvent) { onTouchCancelled(pTouch, pEvent); };
    pListener->SetSwallowTouches(false);
    Director::GetInstance().GetEventDispatcher().AddListenerWithSceneGraphPriority(std::move(pListener), this);
    return true;
}

void GamePlaySingle::OnEnter()
{
    KeyboardBase::OnEnter();
    AudioManager::GetInstance().PlayMusic(eSceneArcade);
}

bool GamePlaySingle::IsInputBlocked() const
{
    const DataManager& data = DataManager::GetInstance();
    return data.m_bActionRunning || data.m_bLevelComplete || data.m_bGameOver || m_bShowTutorial;
}

void GamePlaySingle::onKeyReleased(int nKeyCode, Event* /*pEvent*/)
{
    if (nKeyCode != kKeyBack || IsInputBlocked()) return;
    AudioManager::GetInstance().PlaySound(eAudioButton, false);
    UIManager& ui = UIManager::GetInstance();
    // A press during the pause dialog's slide-in finds it open and asks to close it; the UI manager drops that
    // request while the slide runs, so the dialog stays open.
    if (ui.GetUI(eUIPause))
        ui.HideUI(eUIPause, true);
    else
        ui.ShowUI(this, eUIPause, true);
}

bool GamePlaySingle::onTouchBegan(Touch* pTouch, Event* /*pEvent*/)
{
    if (pTouch->GetId() > 0) return false;
    DataManager::GetInstance().TouchEvent(pTouch, eTouchBegan, -1);
    return true;
}

void GamePlaySingle::onTouchMoved(Touch* pTouch, Event* /*pEvent*/)
{
    DataManager::GetInstance().TouchEvent(pTouch, eTouchMoved, -1);
}

void GamePlaySingle::onTouchEnded(Touch* pTouch, Event* /*pEvent*/)
{
    DataManager::GetInstance().TouchEvent(pTouch, eTouchEnded, -1);
    GroupCellsByColour();
}

void GamePlaySingle::GroupCellsByColour()
{
    // The renderer draws consecutive pictures of one texture in one call. Piece cells of ten colours in the order
    // they were placed break that up into one call per cell; ordered by colour they take at most ten. Cells of a
    // board never overlap one another, and flying cells may cross in any order, so only the calls change.
    DataManager& data = DataManager::GetInstance();
    Node* pBoard = data.m_pMapNode;
    Node* pTray = data.m_pButtomNode;
    if (pBoard == nullptr) return;
    for (auto& vecRow : data.m_vecMapBlock)
    {
        for (tagBlockData& cell : vecRow)
        {
            Sprite* pFill = cell.pFill;
            if (pFill == nullptr || cell.nColor < 0 || cell.nColor >= kColours) continue;
            // A dropped cell stays where the drag left it, in the tray node; it rests on the board from now on.
            if (pFill->GetParent() == pTray && pTray != nullptr)
            {
                const Vec2 v2World = pTray->ConvertToWorldSpace(pFill->GetPosition());
                std::unique_ptr<Node> pOwned = pFill->DetachFromParent();
                pBoard->AddChild(std::move(pOwned));
                pFill->SetPosition(pBoard->ConvertToNodeSpace(v2World));
            }
            if (pFill->GetParent() == pBoard) pFill->SetLocalZOrder(kZBoardCell + cell.nColor);
        }
    }
    Node* pSky = pTray != nullptr ? pTray->GetParent() : nullptr;
    if (pSky == nullptr) return;
    for (Node* pChild : std::vector<Node*>(pSky->GetChildren()))
    {
        if (pChild->GetLocalZOrder() < kZFlyingCell || pChild->GetLocalZOrder() >= kZFlyingCell + kColours) continue;
        auto* pSprite = dynamic_cast<Sprite*>(pChild);
        if (pSprite == nullptr) continue;
        for (int i = 0; i < kColours; ++i)
            if (pSprite->GetPicturePath() == data.m_strArcadeBlockImg[i]) pSprite->SetLocalZOrder(kZFlyingCell + i);
    }
}

void GamePlaySingle::onTouchCancelled(Touch* /*pTouch*/, Event* /*pEvent*/) {}

void GamePlaySingle::touchEvent(Widget* pSender, eTouchEventType eType)
{
    if (eType != eTouchEventTypeEnded || pSender == nullptr) return;
    AudioManager::GetInstance().PlaySound(eAudioButton, false);
    // Pausing during a sweep or after game over would cover the result dialog's arrival: the UI manager drops a
    // show request while the pause dialog slides, and the game would be left without its result.
    if (pSender->GetName() == "btn_pause" && !IsInputBlocked()) UIManager::GetInstance().ShowUI(this, eUIPause, true);
}

void GamePlaySingle::CallBackEvent(int nCode)
{
    DataManager& data = DataManager::GetInstance();
    if (nCode == kEventScoreChanged)
    {
        if (data.m_nClearPoints > 0)
        {
            ShowClearPoints(data.m_nClearPoints, data.m_v2ClearAt);
            data.m_nClearPoints = 0;
        }
        if (m_pCurScore == nullptr) return;
        const std::string strScore = std::to_string(data.m_nScore);
        BitmapLabel* pLabel = m_pCurScore;
        // A second change within the bump restarts it with the newer score, counting on from what it shows.
        pLabel->StopAllActions();
        const int nShown = std::atoi(pLabel->GetString().c_str());
        const float fFit = FitScale(*pLabel, strScore, m_fScoreRoom);
        pLabel->RunAction(
            Sequence::Make(Spawn::Make(ScaleTo::Create(kScoreBumpSeconds, kScoreBumpScale * fFit),
                                       std::make_unique<CountTo>(kScoreBumpSeconds, nShown, data.m_nScore)),
                           CallFunc::Create([pLabel, strScore]() { pLabel->SetString(strScore); }),
                           ScaleTo::Create(kScoreBumpSeconds, fFit)));
        return;
    }
    if (nCode != kEventSweepDone) return;
    if (!data.m_bGameOver)
    {
        // The board has its colours back after a relive: the offer is over.
        UIManager::GetInstance().HideUI(eUIGameOver, true);
        return;
    }
    ShowGameEnd();
}

void GamePlaySingle::ShowClearPoints(int nPoints, Vec2 v2World)
{
    if (m_pLayoutRoot == nullptr) return;
    // Without its font (one log line) the label still runs its course, unseen.
    std::unique_ptr<BitmapLabel> pOwned = BitmapLabel::Create();
    BitmapLabel* pLabel = pOwned.get();
    pLabel->SetFontFile(kClearFont);
    pLabel->SetAlignment(eTextAlignCenter);
    pLabel->SetString("+" + std::to_string(nPoints));
    pLabel->SetName("clear_points");
    pLabel->SetColor(kClearColour);
    // Above the cells that fly off meanwhile.
    pLabel->SetGlobalZOrder(kGlobalZClearPoints);
    pLabel->SetAnchorPoint(Vec2(0.5f, 0.5f));
    // Kept whole on screen, also for a clear along the board's edge.
    const float fHalf = std::max(kClearMargin, 0.5f * kClearScale * pLabel->GetContentSize().width);
    v2World.x = std::clamp(v2World.x, fHalf, std::max(fHalf, g_szScreen.width - fHalf));
    pLabel->SetPosition(m_pLayoutRoot->ConvertToNodeSpace(v2World));
    pLabel->SetScale(0.4f * kClearScale);
    m_pLayoutRoot->AddChild(std::move(pOwned), kZClearPoints);
    pLabel->RunAction(Sequence::Make(
        Spawn::Make(MoveBy::Create(kClearRiseSeconds, Vec2(0.0f, kClearRise)),
                    Sequence::Make(ScaleTo::Create(kClearPopSeconds, kClearScale),
                                   DelayTime::Create(kClearRiseSeconds - kClearPopSeconds - kClearFadeSeconds),
                                   FadeOut::Create(kClearFadeSeconds))),
        CallFunc::Create([pLabel]() { pLabel->RemoveFromParent(); })));
}

void GamePlaySingle::ShowGameEnd()
{
    UIManager& ui = UIManager::GetInstance();
    DataManager& data = DataManager::GetInstance();
    if (!data.m_bGameOver || ui.GetUI(eUISettle)) return;
    if (ui.m_bMoving || ui.GetUI(eUIGameOver))
    {
        // A slide would drop the request (the relive offer may still be sliding out); ask again once it is over.
        // Only this scene's game ends here: after a replay the next scene shows its own result.
        ScheduleOnce([fnRetry = data.ForThisScene([this]() { ShowGameEnd(); })](float) { fnRetry(); },
                     kDialogRetrySeconds, kRetryKey);
        return;
    }
    if (m_bReliveOffer && data.GetReliveState())
    {
        data.SetReliveState(false);
        ui.ShowUI(this, eUIGameOver, true);
        return;
    }
    MarlAdSDK::setUmeng(0, 1);
    ui.ShowUI(this, eUISettle, true);
}

void GamePlaySingle::CallBackUI(int nCode)
{
    MarlAdSDK::on_HideNAtiveAd();
    if (nCode != eBtnRelive) return;
    RunAction(
        Sequence::Make(DelayTime::Create(kReliveDelaySeconds), CallFunc::Create(DataManager::GetInstance().ForThisScene(
                                                                   [this]()
                                                                   {
                                                                       DataManager::GetInstance().ReliveGame();
                                                                       GroupCellsByColour();
                                                                   }))));
}
