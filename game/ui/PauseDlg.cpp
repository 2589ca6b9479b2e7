/*
 * Builds the pause menu in one of two layouts, depending on whether a native advert is ready, and
 * turns button presses into codes for the UI manager. The layer's tag records that choice: it is
 * set before the layout is loaded and read at the end of Init to decide whether to place the
 * advert. The advert calls bracket the build, one at its start and one handed to the button
 * animation as its callback.
 */
#include "game/ui/PauseDlg.h"

#include "engine/core/Log.h"
#include "game/audio/AudioManager.h"
#include "game/platform/MarlAdSDK.h"
#include "game/ui/DialogLayer.h"
#include "game/ui/UIManager.h"

namespace
{
constexpr const char* kLayout = "res/csb/pause.csb";
constexpr const char* kLayoutAd = "res/csb/pause_ad.csb";
} // namespace

std::unique_ptr<PauseDlg> PauseDlg::createLayer()
{
    auto pDialog = std::make_unique<PauseDlg>();
    if (!pDialog->Init())
        return nullptr;
    return pDialog;
}

bool PauseDlg::Init()
{
    if (!Layer::Init())
        return false;
    MarlAdSDK::on_ShowPauseDlgAd0();
    DialogLayer::SizeToScreen(*this);

    const char* szLayout = kLayout;
    // Zero marks the plain layout; kNativeAdTag replaces it only when the advert layout is chosen.
    SetTag(0);
    if (MarlAdSDK::hasNative(kNativeSlotPause) == 1)
    {
        szLayout = kLayoutAd;
        SetTag(kNativeAdTag);
    }
    m_pRootNode = DialogLayer::LoadLayout(*this, szLayout);

    const std::vector<Node*> vecButtons = DialogLayer::BindButtons(
        m_pRootNode, {"btn_resume", "btn_replay", "btn_menu", "btn_playvideo"},
        [this](Widget* pSender, eTouchEventType eType) { touchEvent(pSender, eType); });
    (void)vecButtons;

    // The video button keeps its place but takes no presses while no video is ready. This is
    // checked once, during the build.
    if (MarlAdSDK::hasVideo() == 0)
        if (auto* pVideo = dynamic_cast<Widget*>(DialogLayer::FindNode(m_pRootNode, "btn_playvideo")))
            pVideo->SetEnabled(false);

    // Only these two pop in; the other two stand at full size at once.
    std::vector<Node*> vecPopIn;
    // The pop-in list is gathered separately from the bound buttons, and names the layout lacks
    // are left out.
    for (const char* szName : {"btn_menu", "btn_resume"})
        if (Node* pButton = DialogLayer::FindNode(m_pRootNode, szName))
            vecPopIn.push_back(pButton);
    UIManager::GetInstance().BtnAnimation(vecPopIn, [] { MarlAdSDK::on_ShowPauseDlgAd1(); });

    DialogLayer::InstallModalListener(*this, [this](Touch* pTouch, Event* pEvent) { return onTouchBegan(pTouch, pEvent); });

    if (GetTag() == kNativeAdTag)
        if (Node* pFrame = DialogLayer::FindNode(m_pRootNode, "adkuang"))
        {
            // The frame only marks where the advert goes, so it is hidden and then measured.
            pFrame->SetVisible(false);
            const Vec2 v2World = m_pRootNode->ConvertToWorldSpace(pFrame->GetPosition());
            const Size szFrame = pFrame->GetContentSize();
            // Half the frame's height is added to its world y: a position of 400 with a height of
            // 200 passes 500.
            MarlAdSDK::on_ShowNativeAd(szFrame.width, v2World.y + 0.5f * szFrame.height, 0.0f, kNativeSlotPause);
        }
    return true;
}

void PauseDlg::touchEvent(Widget* pSender, eTouchEventType eType)
{
    if (eType != eTouchEventTypeEnded)
        return;
    AudioManager::GetInstance().PlaySound(eAudioButton, false);
    const std::string strName = DialogLayer::NameOf(pSender);
    UIManager& ui = UIManager::GetInstance();
    // The video button shares this path with the others; the dialog neither plays the video nor
    // closes itself.
    if (strName == "btn_playvideo")
        ui.BtnClick(this, eBtnPauseVideo);
    else if (strName == "btn_resume")
        ui.BtnClick(this, eBtnResume);
    else if (strName == "btn_replay")
        ui.BtnClick(this, eBtnReplay);
    else if (strName == "btn_menu")
        ui.BtnClick(this, eBtnMenu);
}

bool PauseDlg::onTouchBegan(Touch* pTouch, Event* /*pEvent*/)
{
    return DialogLayer::IsFirstFinger(pTouch);
}
