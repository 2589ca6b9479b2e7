#include "game/ui/CompleteDlg.h"

#include "engine/action/Actions.h"
#include "engine/core/Sprite.h"
#include "engine/store/Random.h"
#include "engine/ui/BitmapLabel.h"
#include "engine/ui/Button.h"
#include "game/app/SwitchScene.h"
#include "game/audio/AudioManager.h"
#include "game/model/DataManager.h"
#include "game/platform/MarlAdSDK.h"
#include "game/scenes/HelloWorld.h"
#include "game/ui/DialogLayer.h"
#include "game/ui/UIManager.h"

#include <string>
#include <vector>

namespace
{
constexpr const char* kLayout = "res/csb/complete.csb";
constexpr const char* kLayoutAd = "res/csb/complete_ad.csb";
constexpr const char* kLayoutGift = "res/csb/complete_gift.csb";
constexpr int kRateEvery = 10;
constexpr int kGiftEvery = 20;
// The rate prompt waits for the player's fifth launch.
constexpr int kRateFromLaunch = 5;
constexpr float kLightTurnSeconds = 3.0f;

// The end of the game: the line under the picture becomes a gold headline, and the menu button goes home.
constexpr const char* kFinaleText = "ALL LEVELS DONE!";
constexpr const char* kFinaleFont = "fonts/title.fnt";
constexpr Color3B kFinaleColour{255, 216, 74};
constexpr float kFinaleWidth = 520.0f;
constexpr const char* kHomePicture = "res/velora/win/home.png";

// The level just solved is the last of the last pack, and every other pack is solved already (the unlock level
// of a finished pack lies past its last level). The unlock level of this pack is raised only after the dialog.
bool FinishesTheGame(DataManager& data)
{
    const int nPacks = static_cast<int>(data.m_vecLevelCt.size());
    if (nPacks == 0 || data.m_nPack != nPacks || data.GetNextLevel()) return false;
    for (int p = 1; p < nPacks; ++p)
        if (data.GetUnlockLevel_2(p) <= data.m_vecLevelCt[static_cast<size_t>(p - 1)]) return false;
    return true;
}
} // namespace

// Init's one failure exit comes before any sound, advert or hint grant, so a null result leaves
// none of those behind.
std::unique_ptr<CompleteDlg> CompleteDlg::createLayer()
{
    auto pDialog = std::make_unique<CompleteDlg>();
    if (!pDialog->Init()) return nullptr;
    return pDialog;
}

bool CompleteDlg::Init()
{
    if (!Layer::Init()) return false;
    DataManager& data = DataManager::GetInstance();
    UIManager& ui = UIManager::GetInstance();
    const int nLevel = data.m_nLevel;

    AudioManager::GetInstance().PlaySound(eAudioWin, false);
    DialogLayer::SizeToScreen(*this);

    // A rate prompt replaces the win adverts: on every tenth level, from the fifth launch on, until rated.
    m_bRatePrompt = false;
    if (data.GetRateState() || nLevel % kRateEvery != 0 || data.GetStartCt() < kRateFromLaunch)
    {
        MarlAdSDK::on_ShowWinDlgAd0();
    }
    else
    {
        ui.ShowUI(this, eUIRate, true);
        m_bRatePrompt = true;
    }

    m_strLayout = kLayout;
    SetTag(0);
    if (MarlAdSDK::hasNative(kNativeSlotComplete) == 1 && !m_bRatePrompt)
    {
        m_strLayout = kLayoutAd;
        SetTag(kNativeAdTag);
    }
    // The unlock level is raised only after this dialog is built, so it still names the level just solved when
    // that level was the pack's newest open one: its first completion.
    const bool bGift = nLevel % kGiftEvery == 0 && nLevel == data.GetUnlockLevel_2(-1);
    if (bGift)
    {
        m_strLayout = kLayoutGift;
        SetTag(0);
    }
    m_pRootNode = DialogLayer::LoadLayout(*this, m_strLayout);

    const std::vector<Node*> vecButtons =
        DialogLayer::BindButtons(m_pRootNode, {"btn_replay", "btn_next", "btn_menu"},
                                 [this](Widget* pSender, eTouchEventType eType) { touchEvent(pSender, eType); });
    if (!data.GetNextLevel())
        if (auto* pNext = dynamic_cast<Widget*>(DialogLayer::FindNode(m_pRootNode, "btn_next")))
            pNext->SetEnabled(false);

    m_bFinale = FinishesTheGame(data);
    if (m_bFinale) ShowFinale();

    const bool bRatePrompt = m_bRatePrompt;
    ui.BtnAnimation(vecButtons,
                    [bRatePrompt]
                    {
                        if (!bRatePrompt) MarlAdSDK::on_ShowWinDlgAd1();
                    });

    if (Node* pLight = DialogLayer::FindNode(m_pRootNode, "logo_bg"))
        pLight->RunAction(RepeatForever::Create(RotateBy::Create(kLightTurnSeconds, 360.0f)));

    auto* pTitle = dynamic_cast<Sprite*>(DialogLayer::FindNode(m_pRootNode, "title"));
    m_nGiftHints = 0;
    if (bGift)
    {
        // Picture k grants k hints: the number drawn decides both.
        const int nPick = Random::Int(0, kGiftTitleCt - 1);
        m_nGiftHints = nPick + 1;
        if (pTitle != nullptr) pTitle->SetTexture("img/win_gift_" + std::to_string(m_nGiftHints) + ".png");
        Node* pLogo = DialogLayer::FindNode(m_pRootNode, "logo");
        Node* pText = pLogo != nullptr ? DialogLayer::FindNode(pLogo, "text") : nullptr;
        if (auto* pCount =
                dynamic_cast<BitmapLabel*>(pText != nullptr ? DialogLayer::FindNode(pText, "text") : nullptr))
            pCount->SetString(std::to_string(m_nGiftHints));
        data.UpdateHintNumber(m_nGiftHints);
    }
    else
    {
        const int nPick = Random::Int(0, kTitleCt - 1);
        if (pTitle != nullptr) pTitle->SetTexture("img/win_title_" + std::to_string(nPick + 1) + ".png");
    }

    DialogLayer::InstallModalListener(*this,
                                      [this](Touch* pTouch, Event* pEvent) { return onTouchBegan(pTouch, pEvent); });

    if (GetTag() == kNativeAdTag)
        if (Node* pFrame = DialogLayer::FindNode(m_pRootNode, "adkuang"))
        {
            pFrame->SetVisible(false);
            const Vec2 v2World = m_pRootNode->ConvertToWorldSpace(pFrame->GetPosition());
            const Size szFrame = pFrame->GetContentSize();
            MarlAdSDK::on_ShowNativeAd(szFrame.width, v2World.y + 0.5f * szFrame.height, 0.0f, kNativeSlotComplete);
        }

    // Reported before the new unlock level is stored: a first completion is counted by the next report.
    MarlAdSDK::setRankValue(data.GetUnlockLevelsTotal(), kRankBoardSolvedLevels);
    return true;
}

void CompleteDlg::touchEvent(Widget* pSender, eTouchEventType eType)
{
    if (eType != eTouchEventTypeEnded) return;
    AudioManager::GetInstance().PlaySound(eAudioButton, false);
    const std::string strName = DialogLayer::NameOf(pSender);
    UIManager& ui = UIManager::GetInstance();
    if (strName == "btn_replay")
        ui.BtnClick(this, eBtnReplay);
    else if (strName == "btn_next")
        ui.BtnClick(this, eBtnNextLevel);
    else if (strName == "btn_menu" && m_bFinale)
    {
        if (GetTag() == kNativeAdTag) MarlAdSDK::on_HideNAtiveAd();
        SwitchScene(HelloWorld::Create());
    }
    else if (strName == "btn_menu")
        ui.BtnClick(this, eBtnLevels);
}

void CompleteDlg::ShowFinale()
{
    if (Node* pNext = DialogLayer::FindNode(m_pRootNode, "btn_next")) pNext->SetVisible(false);
    if (auto* pMenu = dynamic_cast<Button*>(DialogLayer::FindNode(m_pRootNode, "btn_menu")))
        pMenu->LoadTextureNormal(kHomePicture);
    Node* pLine = m_pRootNode->FindChildRecursive("line1");
    const Vec2 v2At = pLine != nullptr ? pLine->GetPosition() : Vec2(0.0f, -140.0f);
    if (pLine != nullptr) pLine->SetVisible(false);
    std::unique_ptr<BitmapLabel> pOwned = BitmapLabel::Create();
    BitmapLabel* pHeadline = pOwned.get();
    pHeadline->SetName("finale");
    pHeadline->SetFontFile(kFinaleFont);
    pHeadline->SetAlignment(eTextAlignCenter);
    pHeadline->SetString(kFinaleText);
    pHeadline->SetAnchorPoint(Vec2(0.5f, 0.5f));
    pHeadline->SetColor(kFinaleColour);
    pHeadline->SetPosition(v2At);
    const float fWidth = pHeadline->GetContentSize().width;
    if (fWidth > kFinaleWidth) pHeadline->SetScale(kFinaleWidth / fWidth);
    m_pRootNode->AddChild(std::move(pOwned), 1);
}

bool CompleteDlg::onTouchBegan(Touch* pTouch, Event* /*pEvent*/)
{
    return DialogLayer::IsFirstFinger(pTouch);
}
