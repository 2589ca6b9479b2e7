#include "game/ui/SettleDlg.h"

#include "engine/core/Event.h"
#include "engine/ui/BitmapLabel.h"
#include "game/audio/AudioManager.h"
#include "game/model/DataManager.h"
#include "game/platform/MarlAdSDK.h"
#include "game/ui/DialogLayer.h"
#include "game/ui/UIManager.h"

#include <string>

namespace
{
void SetLabel(Node* pNode, int nValue)
{
    if (auto* pLabel = dynamic_cast<BitmapLabel*>(pNode)) pLabel->SetString(std::to_string(nValue));
}
} // namespace

std::unique_ptr<SettleDlg> SettleDlg::createLayer()
{
    auto pDialog = std::make_unique<SettleDlg>();
    if (!pDialog->Init()) return nullptr;
    return pDialog;
}

SettleDlg::~SettleDlg() = default;

bool SettleDlg::GetNewRecord() const
{
    return m_bNewRecord;
}

bool SettleDlg::Init()
{
    if (!Layer::Init()) return false;
    DialogLayer::SizeToScreen(*this);

    DataManager& data = DataManager::GetInstance();
    // The best score as it stood when the game began: the store already holds this game's score if it beat it.
    const int nCur = data.m_nScore;
    const int nBest = data.m_nHighScore;
    bool bRatePrompt = false;
    if (nBest < nCur)
    {
        MarlAdSDK::setRankValue(nCur, kRankBoardArcadeScore);
        AudioManager::GetInstance().PlaySound(eAudioWin, false);
        m_bNewRecord = true;
        if (!data.GetRateState() && data.GetStartCt() >= kRateFromLaunch)
        {
            UIManager::GetInstance().ShowUI(this, eUIRate, true);
            bRatePrompt = true;
        }
        else
            MarlAdSDK::on_ShowFailDlgAd0();
    }
    else
    {
        AudioManager::GetInstance().PlaySound(eAudioGameOver, false);
        MarlAdSDK::on_ShowFailDlgAd0();
    }

    // The advert layout only when no rate prompt covers the dialog; the Java side is asked all the same.
    const bool bAdvert = MarlAdSDK::hasNative(kNativeSlotSettle) == 1 && !bRatePrompt;
    if (bAdvert) SetTag(UIManager::kNativeAdTag);
    m_pRootNode = DialogLayer::LoadLayout(*this, bAdvert ? kLayoutAdvert : kLayoutPlain);

    const std::vector<Node*> vecButtons =
        DialogLayer::BindButtons(m_pRootNode, {"btn_menu", "btn_replay"},
                                 [this](Widget* pSender, eTouchEventType eType) { touchEvent(pSender, eType); });
    UIManager::GetInstance().BtnAnimation(vecButtons,
                                          [bRatePrompt]()
                                          {
                                              if (!bRatePrompt) MarlAdSDK::on_ShowFailDlgAd1();
                                          });

    SetLabel(DialogLayer::FindNode(m_pRootNode, "tx_cur_score"), nCur);
    if (Node* pHigh = DialogLayer::FindNode(m_pRootNode, "high"))
    {
        Node* pBest = DialogLayer::FindNode(pHigh, "tx_high_score");
        SetLabel(pBest, nBest);
        // The crown and BEST (the picture, drawn from its left edge) and the number after them make one row,
        // centred on the card whatever the number's length.
        if (pBest != nullptr)
        {
            const float fRow = pBest->GetPositionX() +
                               (1.0f - pBest->GetAnchorPoint().x) * pBest->GetContentSize().width * pBest->GetScaleX();
            pHigh->SetPositionX((pHigh->GetAnchorPoint().x * pHigh->GetContentSize().width - 0.5f * fRow) *
                                pHigh->GetScaleX());
        }
    }

    // A layout may keep its celebration (trophy, headline) in "new_record", shown for a new best score only.
    if (Node* pRecord = m_pRootNode->FindChildRecursive("new_record")) pRecord->SetVisible(m_bNewRecord);

    // The game is over: the next arcade scene starts afresh.
    data.ClearGameState();

    DialogLayer::InstallModalListener(*this,
                                      [this](Touch* pTouch, Event* pEvent) { return onTouchBegan(pTouch, pEvent); });

    if (bAdvert)
    {
        if (Node* pFrame = DialogLayer::FindNode(m_pRootNode, "adkuang"))
        {
            pFrame->SetVisible(false);
            const Rect box = pFrame->GetBoundingBox();
            const Node* pParent = pFrame->GetParent();
            const Vec2 v2Centre(box.GetMidX(), box.GetMidY());
            const Vec2 v2World = pParent != nullptr ? pParent->ConvertToWorldSpace(v2Centre) : v2Centre;
            // The frame's width, and the world height of its top edge (its centre plus half its height).
            MarlAdSDK::on_ShowNativeAd(box.size.width, v2World.y + box.size.height * 0.5f, 0.0f, kNativeSlotComplete);
        }
    }
    return true;
}

bool SettleDlg::onTouchBegan(Touch* pTouch, Event* /*pEvent*/)
{
    return DialogLayer::IsFirstFinger(pTouch);
}

void SettleDlg::touchEvent(Widget* pSender, eTouchEventType eType)
{
    if (eType != eTouchEventTypeEnded) return;
    AudioManager::GetInstance().PlaySound(eAudioButton, false);
    const std::string strName = DialogLayer::NameOf(pSender);
    if (strName == "btn_menu")
        UIManager::GetInstance().BtnClick(this, eBtnMenu);
    else if (strName == "btn_replay")
        UIManager::GetInstance().BtnClick(this, eBtnReplay);
}
