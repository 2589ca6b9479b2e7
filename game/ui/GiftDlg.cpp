#include "game/ui/GiftDlg.h"

#include "engine/action/Actions.h"
#include "engine/core/Log.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/ui/BitmapLabel.h"
#include "engine/ui/LayoutLoader.h"
#include "game/audio/AudioManager.h"
#include "game/model/DataManager.h"
#include "game/ui/DialogLayer.h"
#include "game/ui/UIManager.h"

#include <string>

namespace
{
constexpr const char* kTag = "gift";
constexpr const char* kItemLayout = "res/csb/dailybonus_item.csb";
constexpr int kBurstZOrder = 10;

// Changes visibility by name and leaves things alone when the node is absent, which lets the
// callers list their changes without checks.
void SetShown(Node* pItem, const char* szName, bool bShown)
{
    if (Node* pNode = DialogLayer::FindNode(pItem, szName))
        pNode->SetVisible(bShown);
}

void SetLabel(Node* pItem, const char* szName, const std::string& strText)
{
    if (auto* pLabel = dynamic_cast<BitmapLabel*>(DialogLayer::FindNode(pItem, szName)))
        pLabel->SetString(strText);
}

std::string HintCount(int n)
{
    return "*" + std::to_string(n);
}

// A collected day: its tile and captions dimmed (every colour multiplied by this), its light off, a check on it.
constexpr Color3B kCollectedTint{150, 144, 178};
// Today's item stands a little larger than the others, in front of them.
constexpr float kTodayScale = 1.1f;
constexpr int kTodayZOrder = 1;

void MarkCollected(Node* pItem)
{
    for (Node* pChild : pItem->GetChildren())
        if (pChild->GetName() != "done") pChild->SetColor(kCollectedTint);
    SetShown(pItem, "deng", false);
    SetShown(pItem, "done", true);
}
} // namespace

std::unique_ptr<GiftDlg> GiftDlg::createLayer()
{
    // When Init fails, the half-built dialog is destroyed on return and the caller gets null.
    auto pDialog = std::make_unique<GiftDlg>();
    if (!pDialog->Init())
        return nullptr;
    return pDialog;
}

bool GiftDlg::Init()
{
    if (!Layer::Init())
        return false;
    DialogLayer::SizeToScreen(*this);
    m_pRootNode = DialogLayer::LoadLayout(*this, "res/csb/dailybonus.csb");
    const std::vector<Node*> vecButtons = DialogLayer::BindButtons(
        m_pRootNode, {"btOk"}, [this](Widget* pSender, eTouchEventType eType) { touchEvent(pSender, eType); });
    // Without its button the dialog could never be closed, and the loading screen waits for that: no dialog
    // then. The loading screen has taken today's gift day already and puts its hints into the stock unseen.
    if (vecButtons.empty())
    {
        LOG_WARN(kTag, "res/csb/dailybonus.csb has no 'btOk' button; today's hints go into the stock unseen");
        return false;
    }
    UIManager::GetInstance().BtnAnimation(vecButtons);
    DialogLayer::InstallModalListener(*this, [this](Touch* pTouch, Event* pEvent) { return onTouchBegan(pTouch, pEvent); });
    GiftAnimation();
    return true;
}

void GiftDlg::GiftAnimation()
{
    DataManager& data = DataManager::GetInstance();
    m_nGiftDay = data.UpdateHintDay(false);
    m_vecItems.clear();
    for (int i = 1; i <= kGiftDays; ++i)
    {
        Node* pPlace = DialogLayer::FindNode(m_pRootNode, "day" + std::to_string(i));
        std::unique_ptr<Node> pNew = LayoutLoader::Load(kItemLayout);
        if (!pNew)
            pNew = Node::Create(); // the loader has named the file; the day keeps its place in the list
        pNew->SetName("item" + std::to_string(i));
        Node* pParent = pPlace != nullptr && pPlace->GetParent() != nullptr ? pPlace->GetParent() : m_pRootNode;
        if (pPlace != nullptr)
            pNew->SetPosition(pPlace->GetPosition());
        Node* pItem = pParent->AddChild(std::move(pNew));
        m_vecItems.push_back(pItem);

        SetLabel(pItem, "lbDay", std::to_string(i));
        if (i == m_nGiftDay)
        {
            SetShown(pItem, "day", false);
            SetShown(pItem, "lbDay", false);
            SetShown(pItem, "deng", false);
            SetShown(pItem, "lbHintCount", false);
            SetShown(pItem, "today", true);
            SetShown(pItem, "lihe2", true);
            pItem->SetScale(kTodayScale);
            pItem->SetLocalZOrder(kTodayZOrder);
            SetLabel(pItem, "lbHintCount", HintCount(m_nGiftDay));
        }
        else if (i < m_nGiftDay)
        {
            SetLabel(pItem, "lbHintCount", HintCount(i));
            MarkCollected(pItem);
        }
        else
        {
            SetShown(pItem, "deng", false);
            SetShown(pItem, "lbHintCount", false);
            SetShown(pItem, "lihe", true);
        }
    }

    RunAction(Sequence::Make(DelayTime::Create(kOpenDelay), CallFunc::Create([this] { OpenTodayBox(); })));
    // Credited now: leaving the app while the dialog is open must not cost the player today's gift.
    data.UpdateHintNumber(m_nGiftDay);
}

void GiftDlg::OpenTodayBox()
{
    // Day 0 means no gift today, and a day beyond the list would index past its end; both stop
    // here before the sound plays.
    if (m_nGiftDay < 1 || m_nGiftDay > static_cast<int>(m_vecItems.size()))
    {
        LOG_WARN(kTag, "gift day %d has no item to open", m_nGiftDay);
        return;
    }
    AudioManager::GetInstance().PlaySound(eAudioGiftOpen, false);
    Node* pItem = m_vecItems[static_cast<size_t>(m_nGiftDay - 1)];
    Node* pBox = DialogLayer::FindNode(pItem, "lihe2");
    // The effects become siblings of the closed box, because v2At is in the coordinates of the
    // box's parent. If the box is missing they go into the item itself, at its origin.
    Node* pParent = pBox != nullptr && pBox->GetParent() != nullptr ? pBox->GetParent() : pItem;
    const Vec2 v2At = pBox != nullptr ? pBox->GetPosition() : Vec2();
    if (pBox != nullptr)
        pBox->SetVisible(false);

    if (std::unique_ptr<SkeletonAnimation> pOpening = SkeletonAnimation::Create("gift/lihe.json", "gift/lihe.atlas"))
    {
        pOpening->SetName("lihe_open");
        pOpening->SetScale(1.0f);
        pOpening->SetPosition(v2At);
        // Played once without looping; nothing here removes the node, so it stays in the box's
        // place afterwards.
        pOpening->SetAnimation(0, "animation", false);
        pParent->AddChild(std::move(pOpening));
    }
    SetShown(pItem, "deng", true);
    SetShown(pItem, "lbHintCount", true);

    for (const char* szFile : {"plist/gift1.plist", "plist/gift2.plist", "plist/gift3.plist"})
    {
        std::unique_ptr<ParticleSystem> pBurst = ParticleSystem::Create(szFile);
        if (!pBurst)
            continue; // named by the loader
        pBurst->SetAnchorPoint(Vec2(0.5f, 0.5f));
        pBurst->SetPosition(v2At);
        // Each burst removes itself when it has finished, so no pointer to it is kept. One that
        // fails to load is skipped without holding back the others.
        pBurst->SetAutoRemoveOnFinish(true);
        pParent->AddChild(std::move(pBurst), kBurstZOrder);
    }
}

void GiftDlg::touchEvent(Widget* pSender, eTouchEventType eType)
{
    // Began, moved and cancelled events are ignored, so one press gives one sound and one click.
    if (eType != eTouchEventTypeEnded)
        return;
    AudioManager::GetInstance().PlaySound(eAudioButton, false);
    if (DialogLayer::NameOf(pSender) == "btOk")
        UIManager::GetInstance().BtnClick(this, eBtnGiftOk);
}

bool GiftDlg::onTouchBegan(Touch* pTouch, Event* /*pEvent*/)
{
    return DialogLayer::IsFirstFinger(pTouch);
}
