#include "game/ui/GameOverDlg.h"

#include "engine/core/Event.h"
#include "engine/ui/ProgressBar.h"
#include "game/audio/AudioManager.h"
#include "game/platform/MarlAdSDK.h"
#include "game/ui/DialogLayer.h"
#include "game/ui/UIManager.h"

#include <algorithm>
#include <string>

namespace
{
constexpr const char* kLayout = "res/csb/relive.csb";
}

std::unique_ptr<GameOverDlg> GameOverDlg::createLayer()
{
    auto pDialog = std::make_unique<GameOverDlg>();
    if (!pDialog->Init()) return nullptr;
    return pDialog;
}

GameOverDlg::~GameOverDlg() = default;

bool GameOverDlg::Init()
{
    if (!Layer::Init()) return false;
    DialogLayer::SizeToScreen(*this);
    m_pRootNode = DialogLayer::LoadLayout(*this, kLayout);

    const std::vector<Node*> vecButtons =
        DialogLayer::BindButtons(m_pRootNode, {"btn_relive", "btn_close"},
                                 [this](Widget* pSender, eTouchEventType eType) { touchEvent(pSender, eType); });
    UIManager::GetInstance().BtnAnimation(vecButtons);

    if (Node* pBack = DialogLayer::FindNode(m_pRootNode, "loading_bar_bg"))
        m_pCountdownBar = dynamic_cast<ProgressBar*>(DialogLayer::FindNode(pBack, "loading_bar"));
    m_fPercent = 100.0f;
    if (m_pCountdownBar != nullptr) m_pCountdownBar->SetPercent(m_fPercent);

    DialogLayer::InstallModalListener(*this,
                                      [this](Touch* pTouch, Event* pEvent) { return onTouchBegan(pTouch, pEvent); });
    ScheduleUpdate();
    return true;
}

void GameOverDlg::Update(float fDelta)
{
    if (m_bAnswered)
    {
        UnscheduleUpdate();
        return;
    }
    // The bar holds 0..100 only, so the time left is counted here and shown on it.
    const float fBefore = m_pCountdownBar != nullptr ? m_pCountdownBar->GetPercent() : m_fPercent;
    m_fPercent = std::min(fBefore, m_fPercent) - fDelta * m_fBarSpeed;
    if (m_pCountdownBar != nullptr) m_pCountdownBar->SetPercent(m_fPercent);
    if (m_fPercent >= 0.0f) return;
    // Time is up. A slide running elsewhere would drop the decline; it is sent again next frame until it lands.
    if (UIManager::GetInstance().m_bMoving) return;
    UnscheduleUpdate();
    m_bAnswered = true;
    UIManager::GetInstance().BtnClick(this, eBtnReliveDecline);
}

bool GameOverDlg::onTouchBegan(Touch* pTouch, Event* /*pEvent*/)
{
    return DialogLayer::IsFirstFinger(pTouch);
}

void GameOverDlg::touchEvent(Widget* pSender, eTouchEventType eType)
{
    if (eType != eTouchEventTypeEnded || m_bAnswered) return;
    AudioManager::GetInstance().PlaySound(eAudioButton, false);
    UIManager& ui = UIManager::GetInstance();
    // A press during the slide-in would be half dropped by the UI manager (the dialog could not close); the offer
    // stays open for another press instead.
    if (ui.m_bMoving) return;
    const std::string strName = DialogLayer::NameOf(pSender);
    if (strName == "btn_relive")
    {
        // The relive is granted at once; the video's outcome is not awaited.
        MarlAdSDK::playVideo();
        m_bAnswered = true;
        ui.BtnClick(this, eBtnRelive);
    }
    else if (strName == "btn_close")
    {
        m_bAnswered = true;
        ui.BtnClick(this, eBtnReliveDecline);
    }
}
