/*
 * Builds the main menu from a layout file, finds its buttons by node name and sends them all to
 * one handler that branches on the same names. Init prepares each button and places the icon
 * advert. The handler then either flips a switch in AudioManager and swaps that button's picture,
 * or builds the next scene and hands it to SwitchScene. The chosen mode travels through the
 * DataManager singleton, not through an argument, so it has to be set before the next scene is
 * created.
 */
#include "game/scenes/HelloWorld.h"

#include "engine/core/Director.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutLoader.h"
#include "game/app/LaunchTimes.h"
#include "game/app/ScreenMetrics.h"
#include "game/app/SwitchScene.h"
#include "game/audio/AudioManager.h"
#include "game/model/DataManager.h"
#include "game/platform/MarlAdSDK.h"
#include "game/scenes/GamePlay.h"
#include "game/scenes/GamePlaySingle.h"
#include "game/scenes/SelectPack.h"

#include <string>

namespace
{
constexpr const char* kTag = "menu";
// Added to the x of btn_sound and taken from the x of btn_rank, so a laid-out x of 200 becomes 260
// or 140.
constexpr float kSwitchShift = 60.0f;

constexpr const char* kSoundOn = "img/sound_on.png";
constexpr const char* kSoundOff = "img/sound_off.png";
constexpr const char* kMusicOn = "img/music_on.png";
constexpr const char* kMusicOff = "img/music_off.png";
} // namespace

// Null when Init fails; the half-built scene is destroyed with its unique_ptr.
std::unique_ptr<HelloWorld> HelloWorld::Create()
{
    auto pScene = std::make_unique<HelloWorld>();
    if (!pScene->Init())
        return nullptr;
    return pScene;
}

void HelloWorld::SetSwitchPicture(Button* pButton, const char* szPicture)
{
    if (pButton != nullptr)
        pButton->LoadTextures(szPicture, szPicture, "");
}

bool HelloWorld::Init()
{
    if (!KeyboardBase::Init())
        return false;
    MarlAdSDK::setLevel();

    std::unique_ptr<Node> pLayout = LayoutLoader::Load("res/csb/start.csb");
    if (!pLayout)
        pLayout = Node::Create(); // named by the loader; the back key still works
    m_pRootNode = AddChild(std::move(pLayout));
    // Must come before the code below: the button shifts and the icon's world position start from
    // the laid-out positions.
    LayoutLoader::ApplyLayout(m_pRootNode, g_szScreen);

    AudioManager& audio = AudioManager::GetInstance();
    // These names tie the layout to the branches in touchEvent; a button renamed in only one of
    // the places loses its picture or its action.
    for (const char* szName : {"btn_arcade", "btn_puzzle", "btn_sound", "btn_music", "btn_rank", "btn_rate"})
    {
        // A missing node and a node that is not a Button both end as null here, so one warning
        // covers both and the other buttons still work.
        auto* pButton = dynamic_cast<Button*>(m_pRootNode->GetChildByName(szName));
        if (pButton == nullptr)
        {
            LOG_WARN(kTag, "res/csb/start.csb has no button '%s'", szName);
            continue;
        }
        pButton->AddTouchEventListener([this](Widget* pSender, eTouchEventType eType) { touchEvent(pSender, eType); });
        // A std::string makes the comparisons below compare text; == on two char pointers would
        // compare addresses.
        const std::string strName = szName;
        if (strName == "btn_sound")
        {
            pButton->SetPositionX(pButton->GetPositionX() + kSwitchShift);
            SetSwitchPicture(pButton, audio.GetSoundState() ? kSoundOn : kSoundOff);
        }
        else if (strName == "btn_music")
        {
            SetSwitchPicture(pButton, audio.GetMusicState() ? kMusicOn : kMusicOff);
        }
        else if (strName == "btn_rank")
        {
            pButton->SetPositionX(pButton->GetPositionX() - kSwitchShift);
        }
        else if (strName == "btn_rate")
        {
            pButton->SetVisible(false);
        }
    }

    if (Node* pIcon = m_pRootNode->GetChildByName("icontui"))
    {
        // The node only marks a place: it stays hidden, and its position and size go to the Java
        // side when an icon is available.
        pIcon->SetVisible(false);
        if (MarlAdSDK::hasIcon() == 1)
        {
            // The icon's position is relative to the root node, so the root does the conversion to
            // world space.
            const Vec2 v2World = m_pRootNode->ConvertToWorldSpace(pIcon->GetPosition());
            const Size szIcon = pIcon->GetContentSize();
            MarlAdSDK::on_ShowIcon(v2World.x, v2World.y, szIcon.width, szIcon.height);
        }
    }
    else
    {
        LOG_WARN(kTag, "res/csb/start.csb has no node 'icontui'");
    }
    return true;
}

void HelloWorld::OnEnter()
{
    KeyboardBase::OnEnter();
    LaunchTimes::GetInstance().MarkMenuFrame();
    // Runs after the frame has been drawn; the lambda captures nothing, so it does not depend on
    // this scene still being there.
    Director::GetInstance().CallAfterFrameDrawn([] { LaunchTimes::GetInstance().MarkMenuDrawn(); });
    AudioManager::GetInstance().PlayMusic(eSceneMenu);
}

void HelloWorld::touchEvent(Widget* pSender, eTouchEventType eType)
{
    if (eType != eTouchEventTypeEnded || pSender == nullptr)
        return;
    AudioManager& audio = AudioManager::GetInstance();
    audio.PlaySound(eAudioButton, false);
    const std::string& strName = pSender->GetName();
    if (strName == "btn_arcade")
    {
        // The icon is shown by the Java side and is no node of this scene, so a scene change alone
        // would not remove it.
        MarlAdSDK::on_HideIcon();
        // The arcade scene reads the mode while it is built.
        DataManager::GetInstance().m_nGameMode = kGameModeArcade;
        SwitchScene(GamePlaySingle::Create());
    }
    else if (strName == "btn_puzzle")
    {
        MarlAdSDK::on_HideIcon();
        DataManager& data = DataManager::GetInstance();
        // The mode first: the tutorial check reads the puzzle keys by it, and the new scene reads it too.
        data.m_nGameMode = kGameModePuzzle;
        if (data.GetTutorialState())
            SwitchScene(GamePlay::Create()); // the first visit plays the tutorial level directly
        else
            SwitchScene(SelectPack::Create());
    }
    else if (strName == "btn_sound")
    {
        // The cast relies on Init, which attaches this handler only to nodes it has already found
        // to be Buttons. The picture follows the state that SetSoundState returns.
        SetSwitchPicture(static_cast<Button*>(pSender), audio.SetSoundState() ? kSoundOn : kSoundOff);
    }
    else if (strName == "btn_music")
    {
        SetSwitchPicture(static_cast<Button*>(pSender), audio.SetMusicState(eSceneMenu) ? kMusicOn : kMusicOff);
    }
    else if (strName == "btn_rank")
    {
        MarlAdSDK::on_Rank();
    }
}

void HelloWorld::onKeyReleased(int nKeyCode, Event* /*pEvent*/)
{
    if (nKeyCode == kKeyBack)
        MarlAdSDK::on_Exit();
}
