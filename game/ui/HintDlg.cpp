/*
 * Offers the ways to get more hints and passes the chosen one on as a button code. Init decides
 * from the stored rate state and from video availability which buttons exist, respond and pop in;
 * touchEvent then maps the pressed button's name to its code. Both conditions are read once, while
 * the dialog is built, so a later change does not show until it is built again.
 */
#include "game/ui/HintDlg.h"

#include "engine/ui/BitmapLabel.h"
#include "game/audio/AudioManager.h"
#include "game/model/DataManager.h"
#include "game/platform/MarlAdSDK.h"
#include "game/ui/DialogLayer.h"
#include "game/ui/UIManager.h"

#include <string>
#include <vector>

namespace
{
constexpr const char* kLayout = "res/csb/hint_1.csb";
} // namespace

std::unique_ptr<HintDlg> HintDlg::createLayer()
{
    auto pDialog = std::make_unique<HintDlg>();
    if (!pDialog->Init()) return nullptr;
    return pDialog;
}

bool HintDlg::Init()
{
    if (!Layer::Init()) return false;
    DialogLayer::SizeToScreen(*this);
    m_pRootNode = DialogLayer::LoadLayout(*this, kLayout);

    const Widget::TouchEventCallback fnHandler = [this](Widget* pSender, eTouchEventType eType)
    { touchEvent(pSender, eType); };
    // "btn_rate" is left out of this list because binding it depends on the rate state below.
    std::vector<Node*> vecButtons = DialogLayer::BindButtons(m_pRootNode, {"btn_close", "btn_play"}, fnHandler);
    // Rating pays only once: after that the offer is gone, and its button is neither bound nor popped in.
    if (DataManager::GetInstance().GetRateState())
    {
        if (Node* pRate = DialogLayer::FindNode(m_pRootNode, "btn_rate")) pRate->SetVisible(false);
    }
    else
    {
        // BindButtons returns only the widgets it found, so this adds one button, or none if the
        // layout lacks it.
        for (Node* pRate : DialogLayer::BindButtons(m_pRootNode, {"btn_rate"}, fnHandler))
            vecButtons.push_back(pRate);
    }

    // Without a video ready the button stays in sight (and pops in), but cannot be pressed.
    if (MarlAdSDK::hasVideo() == 0)
        if (auto* pPlay = dynamic_cast<Widget*>(DialogLayer::FindNode(m_pRootNode, "btn_play")))
            pPlay->SetEnabled(false);

    // Called after the rate decision, so that the list holds just the buttons on offer.
    UIManager::GetInstance().BtnAnimation(vecButtons);

    // The layout's own text is replaced with the constant, so the label follows a change of
    // kVideoHints. Nothing is credited in this class.
    if (auto* pVideo = dynamic_cast<BitmapLabel*>(DialogLayer::FindNode(m_pRootNode, "tx_video")))
        pVideo->SetString(std::to_string(kVideoHints));
    if (auto* pRateText = dynamic_cast<BitmapLabel*>(DialogLayer::FindNode(m_pRootNode, "tx_rate")))
        pRateText->SetString(std::to_string(kRateHints));

    DialogLayer::InstallModalListener(*this,
                                      [this](Touch* pTouch, Event* pEvent) { return onTouchBegan(pTouch, pEvent); });
    return true;
}

void HintDlg::touchEvent(Widget* pSender, eTouchEventType eType)
{
    if (eType != eTouchEventTypeEnded) return;
    AudioManager::GetInstance().PlaySound(eAudioButton, false);
    const std::string strName = DialogLayer::NameOf(pSender);
    UIManager& ui = UIManager::GetInstance();
    // A name that matches none of the three makes the sound but sends no code.
    if (strName == "btn_close")
        ui.BtnClick(this, eBtnHintClose);
    else if (strName == "btn_play")
        ui.BtnClick(this, eBtnHintVideo);
    else if (strName == "btn_rate")
        ui.BtnClick(this, eBtnHintRate);
}

bool HintDlg::onTouchBegan(Touch* pTouch, Event* /*pEvent*/)
{
    return DialogLayer::IsFirstFinger(pTouch);
}
