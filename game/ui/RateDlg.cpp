#include "game/ui/RateDlg.h"

#include "engine/store/SettingsStore.h"
#include "game/audio/AudioManager.h"
#include "game/model/DataManager.h"
#include "game/platform/MarlAdSDK.h"
#include "game/ui/DialogLayer.h"
#include "game/ui/UIManager.h"

std::unique_ptr<RateDlg> RateDlg::createLayer()
{
    auto pDialog = std::make_unique<RateDlg>();
    if (!pDialog->Init())
        return nullptr;
    return pDialog;
}

bool RateDlg::Init()
{
    if (!Layer::Init())
        return false;
    // Placed by its centre: it always opens inside another dialog, whose origin is already the screen centre.
    DialogLayer::SizeToScreen(*this, true);
    m_pRootNode = DialogLayer::LoadLayout(*this, "res/csb/rate.csb");
    // Both buttons share one handler, which tells them apart by node name, so a renamed node in
    // the layout would be logged and left unbound.
    const std::vector<Node*> vecButtons =
        DialogLayer::BindButtons(m_pRootNode, {"btn_close", "btn_rate"},
                                 [this](Widget* pSender, eTouchEventType eType) { touchEvent(pSender, eType); });
    UIManager::GetInstance().BtnAnimation(vecButtons);
    DialogLayer::InstallModalListener(*this, [this](Touch* pTouch, Event* pEvent) { return onTouchBegan(pTouch, pEvent); });
    return true;
}

void RateDlg::touchEvent(Widget* pSender, eTouchEventType eType)
{
    if (eType != eTouchEventTypeEnded)
        return;
    AudioManager::GetInstance().PlaySound(eAudioButton, false);
    const std::string strName = DialogLayer::NameOf(pSender);
    if (strName == "btn_close")
    {
        UIManager::GetInstance().HideUI(this, true);
    }
    else if (strName == "btn_rate")
    {
        SettingsStore::Batch batch; // the request's mark and the prompt's end are one commit
        MarlAdSDK::on_Rate();
        DataManager::GetInstance().SetRateState();
        UIManager::GetInstance().HideUI(this, true);
    }
}

bool RateDlg::onTouchBegan(Touch* pTouch, Event* /*pEvent*/)
{
    return DialogLayer::IsFirstFinger(pTouch);
}
