/*
 * Builds the reward dialog and passes its OK press on. createLayer runs Init, which loads the
 * layout into m_pRootNode and then wires the button, the light and the touch listener to it.
 * SetRewardCt searches that same root, so it has to come after Init. Closing is not done here:
 * touchEvent only reports the click to UIManager.
 */
#include "game/ui/VDRewardDlg.h"

#include "engine/action/Actions.h"
#include "engine/ui/BitmapLabel.h"
#include "game/audio/AudioManager.h"
#include "game/ui/DialogLayer.h"
#include "game/ui/UIManager.h"

#include <string>
#include <vector>

namespace
{
constexpr const char* kLayout = "res/csb/video.csb";
constexpr float kLightTurnSeconds = 3.0f;
} // namespace

std::unique_ptr<VDRewardDlg> VDRewardDlg::createLayer()
{
    auto pDialog = std::make_unique<VDRewardDlg>();
    if (!pDialog->Init()) return nullptr;
    return pDialog;
}

bool VDRewardDlg::Init()
{
    if (!Layer::Init()) return false;
    AudioManager::GetInstance().PlaySound(eAudioWin, false);
    DialogLayer::SizeToScreen(*this);
    m_pRootNode = DialogLayer::LoadLayout(*this, kLayout);

    const std::vector<Node*> vecButtons = DialogLayer::BindButtons(
        m_pRootNode, {"btn_ok"}, [this](Widget* pSender, eTouchEventType eType) { touchEvent(pSender, eType); });
    UIManager::GetInstance().BtnAnimation(vecButtons);

    // The light is optional: a layout without it still opens. One turn of 360 degrees in 3 seconds
    // is 120 degrees per second.
    if (Node* pLight = DialogLayer::FindNode(m_pRootNode, "logo_bg"))
        pLight->RunAction(RepeatForever::Create(RotateBy::Create(kLightTurnSeconds, 360.0f)));

    DialogLayer::InstallModalListener(*this,
                                      [this](Touch* pTouch, Event* pEvent) { return onTouchBegan(pTouch, pEvent); });
    return true;
}

void VDRewardDlg::SetRewardCt(int nAmount)
{
    // Both inner nodes are named "text", so the search goes down one parent at a time. If a step
    // finds nothing, the null passes through the cast and the number is not written.
    Node* pLogo = DialogLayer::FindNode(m_pRootNode, "logo");
    Node* pText = pLogo != nullptr ? DialogLayer::FindNode(pLogo, "text") : nullptr;
    Node* pLabel = pText != nullptr ? DialogLayer::FindNode(pText, "text") : nullptr;
    if (auto* pAmount = dynamic_cast<BitmapLabel*>(pLabel)) pAmount->SetString(std::to_string(nAmount));
}

void VDRewardDlg::touchEvent(Widget* pSender, eTouchEventType eType)
{
    if (eType != eTouchEventTypeEnded) return;
    AudioManager::GetInstance().PlaySound(eAudioButton, false);
    if (DialogLayer::NameOf(pSender) == "btn_ok") UIManager::GetInstance().BtnClick(this, eBtnRewardOk);
}

bool VDRewardDlg::onTouchBegan(Touch* pTouch, Event* /*pEvent*/)
{
    return DialogLayer::IsFirstFinger(pTouch);
}
