/*
 * Loads the reward dialog's layout, raises it where the puzzle tray would crowd its OK button, and
 * sends a finished tap on that button to the UIManager. Creation runs Init, which fills
 * m_pRootNode; SetRewardCt searches below that node, so it has to come after a successful Init.
 */
#include "game/ui/VDRewardDlg.h"

#include "engine/action/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/ui/BitmapLabel.h"
#include "game/app/ScreenMetrics.h"
#include "game/audio/AudioManager.h"
#include "game/ui/DialogLayer.h"
#include "game/ui/UIManager.h"

#include <string>
#include <vector>

namespace
{
constexpr const char* kLayout = "res/csb/video.csb";
constexpr float kLightTurnSeconds = 3.0f;
// What the OK button keeps between itself and the puzzle tray's top border.
constexpr float kTrayClearance = 18.0f;

// The dialog is drawn around the screen's centre; on a screen where its OK button would reach the puzzle tray's
// top border, everything moves up until the button sits clear above it.
void KeepClearOfTray(Node* pRoot)
{
    Scene* pScene = Director::GetInstance().GetRunningScene();
    Node* pTray = pScene != nullptr ? pScene->FindChildRecursive("tray_bg") : nullptr;
    Node* pOk = pRoot != nullptr ? pRoot->FindChildRecursive("btn_ok") : nullptr;
    // The height sum below adds the button's position straight to the root's, which holds only
    // while the button is a direct child of the root. With no scene, tray or button the dialog
    // keeps its place.
    if (pTray == nullptr || pTray->GetParent() == nullptr || pOk == nullptr || pOk->GetParent() != pRoot) return;
    const Rect box = pTray->GetBoundingBox();
    const float fTrayTop = pTray->GetParent()->ConvertToWorldSpace(Vec2(box.GetMidX(), box.GetMaxY())).y;
    const float fCentre = 0.5f * g_szScreen.height + pRoot->GetPositionY();
    const float fHeight = pOk->GetContentSize().height;
    const float fBottom = fCentre + pOk->GetPositionY() - pOk->GetAnchorPoint().y * fHeight;
    const float fTop = fBottom + fHeight;
    // Nothing moves when the button already lies a full clearance below or above the border. With
    // the border at 200 and a button from 190 to 250, neither holds, so the root rises by 200 + 18
    // - 190 = 28 and the button's bottom lands on 218.
    if (fTop + kTrayClearance <= fTrayTop || fBottom >= fTrayTop + kTrayClearance) return;
    pRoot->SetPositionY(pRoot->GetPositionY() + fTrayTop + kTrayClearance - fBottom);
}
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
    KeepClearOfTray(m_pRootNode);

    const std::vector<Node*> vecButtons = DialogLayer::BindButtons(
        m_pRootNode, {"btn_ok"}, [this](Widget* pSender, eTouchEventType eType) { touchEvent(pSender, eType); });
    UIManager::GetInstance().BtnAnimation(vecButtons);

    if (Node* pLight = DialogLayer::FindNode(m_pRootNode, "logo_bg"))
        pLight->RunAction(RepeatForever::Create(RotateBy::Create(kLightTurnSeconds, 360.0f)));

    DialogLayer::InstallModalListener(*this,
                                      [this](Touch* pTouch, Event* pEvent) { return onTouchBegan(pTouch, pEvent); });
    return true;
}

void VDRewardDlg::SetRewardCt(int nAmount)
{
    Node* pLogo = DialogLayer::FindNode(m_pRootNode, "logo");
    Node* pText = pLogo != nullptr ? DialogLayer::FindNode(pLogo, "text") : nullptr;
    // Two nodes share the name "text", so this second search starts from the first one to reach
    // the inner label. If a step finds nothing, or the node is no BitmapLabel, the layout's own
    // text stays.
    Node* pLabel = pText != nullptr ? DialogLayer::FindNode(pText, "text") : nullptr;
    if (auto* pAmount = dynamic_cast<BitmapLabel*>(pLabel)) pAmount->SetString(std::to_string(nAmount));
}

void VDRewardDlg::touchEvent(Widget* pSender, eTouchEventType eType)
{
    // Acting on the ended phase alone gives one sound and one click per tap.
    if (eType != eTouchEventTypeEnded) return;
    AudioManager::GetInstance().PlaySound(eAudioButton, false);
    if (DialogLayer::NameOf(pSender) == "btn_ok") UIManager::GetInstance().BtnClick(this, eBtnRewardOk);
}

bool VDRewardDlg::onTouchBegan(Touch* pTouch, Event* /*pEvent*/)
{
    return DialogLayer::IsFirstFinger(pTouch);
}
