#include "game/scenes/Loading.h"

#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/LayoutLoader.h"
#include "game/app/LaunchTimes.h"
#include "game/app/ScreenMetrics.h"
#include "game/app/SwitchScene.h"
#include "game/model/DataManager.h"
#include "game/platform/ImageDecode.h"
#include "game/scenes/HelloWorld.h"
#include "game/ui/UIManager.h"

namespace
{
constexpr const char* kTag = "loading";

// Folder, then its files in request order.
struct PreloadFolder
{
    // Joined to each file name as it stands, so it must end with a slash: "block/" and "hand.png"
    // give "block/hand.png".
    const char* szFolder;
    std::vector<const char*> vecFiles;
};

// Flattens the table into full paths, keeping its order. The order matters because Init tags the
// last entry as the end of loading. Names are used literally, including spaces such as the one in
// "btn2 .png".
std::vector<std::string> BuildPreloadList()
{
    const std::vector<PreloadFolder> vecFolders = {
        {"block/",
         {"block_1.png", "block_10.png", "block_2.png", "block_3.png", "block_4.png", "block_5.png", "block_6.png",
          "block_7.png", "block_8.png", "block_9.png", "block_bg.png", "block_bg_1.png", "block_bg_2.png",
          "block_bg_3.png", "block_fixed.png", "hand.png", "stencil.png"}},
        {"block/arcade/",
         {"block_1.png", "block_10.png", "block_2.png", "block_3.png", "block_4.png", "block_5.png", "block_6.png",
          "block_7.png", "block_8.png", "block_9.png"}},
        {"btn/",
         {"ADVANCED.png", "ADVANCED_.png", "EXPERT.png", "EXPERT_.png", "MASTER.png", "MASTER_.png", "NOVICE.png",
          "NOVICE_.png", "REGULAR.png", "REGULAR_.png"}},
        {"gift/", {"lihe.png"}},
        {"img/",
         {"ADVANCED.png", "EXPERT.png", "MASTER.png", "music_off.png", "music_on.png", "NOVICE.png", "REGULAR.png",
          "sound_off.png", "sound_on.png", "win_gift_1.png", "win_gift_2.png", "win_gift_3.png", "win_title_1.png",
          "win_title_2.png", "win_title_3.png", "win_title_4.png", "win_title_5.png", "win_title_6.png",
          "win_title_7.png", "win_title_8.png"}},
        {"res/velora/dailybonus/",
         {"dailybonus_bk.png", "dailybonus_day.png", "dailybonus_deng.png", "dailybonus_dikuang.png",
          "dailybonus_lihe.png", "dailybonus_ok.png", "dailybonus_shuzi.png", "dailybonus_title.png",
          "dailybonus_today.png"}},
        {"res/velora/game/",
         {"btn2 .png", "diban.png", "HINTS1.png", "hints2.png", "NOVICE-.png", "plus.png", "UI-3.jpg", "UI-3_01.png",
          "UI_01.png"}},
        {"res/velora/game/number/", {"ui.png", "ui2.png"}},
        {"res/velora/HINTS/", {"no more hints.png", "no more hints1.png", "PLAY OFF.png", "PLAY ON.png", "rate.png"}},
        {"res/velora/home/",
         {"arcade.png", "good.png", "icontui.png", "logo.png", "music.png", "music_on.png", "paihang.png", "puzzle.png",
          "yezi.png"}},
        {"res/velora/level/",
         {"2.png", "3.png", "back.png", "dot.png", "gift.png", "gift2.png", "group1.png", "lock 3.png", "puzzle.png",
          "star.png", "ui3.png"}},
        {"res/velora/level/number/", {"level.png"}},
        {"res/velora/level/number2/", {"guanka2.png"}},
        {"res/velora/NOVALID/", {"dik.png", "jindutiao.png", "play.png", "rect.png", "title.png"}},
        {"res/velora/pack/",
         {"back.png", "Block.png", "diban11.png", "jindutiao.png", "NOVICE.png", "NOVICE2.png", "pack_stars.png",
          "qizhi.png", "star.png", "ui2.png"}},
        {"res/velora/pause/", {"dik.png", "playvideooff.png", "playvideoon.png", "RESUME.png", "ui_nativebk.png"}},
        {"res/velora/rate/", {"dik.png", "rate.png", "star.png"}},
        {"res/velora/video/", {"deng.png", "dian.png", "ok.png", "surprise-gift2.png"}},
        {"res/velora/video/shuzi/", {"shuzi.png"}},
        {"res/velora/win/",
         {"back.png", "diban.png", "dik.png", "FANTASTIC.png", "FANTASTIC_puzzle.png", "home.png", "jiangbei.png",
          "menu.png", "next.png", "overscore.png", "overtopscore.png", "play_effect_glow09.png", "replay.png",
          "replay1.png"}},
        {"res/velora/win/gift/", {"title.png", "You got 1 hint_.png"}},
        {"res/velora/win/new/", {"1.png", "jiangbe.png", "next.png", "replay.png"}},
        {"res/velora/win/number/", {"win1.png"}},
    };
    std::vector<std::string> vecList;
    for (const PreloadFolder& folder : vecFolders)
        for (const char* szFile : folder.vecFiles)
            vecList.push_back(std::string(folder.szFolder) + szFile);
    return vecList;
}
} // namespace

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid and later calls cost nothing.
const std::vector<std::string>& Loading::GetPreloadList()
{
    static const std::vector<std::string> s_vecList = BuildPreloadList();
    return s_vecList;
}

const std::vector<std::string>& Loading::GetLoadingPictures()
{
    static const std::vector<std::string> s_vecList = {"res/velora/loading/LOADING .png", "res/velora/loading/dot.png",
                                                       "res/velora/home/logo2.png", "res/velora/home/UI-3.jpg"};
    return s_vecList;
}

std::unique_ptr<Loading> Loading::Create()
{
    auto pScene = std::make_unique<Loading>();
    if (!pScene->Init())
        return nullptr;
    return pScene;
}

Loading::~Loading()
{
    // The loader may still deliver requests of ours after we are gone (a scene torn down early); m_pAlive tells
    // them not to touch us. The gift's OK must not reach a scene that no longer exists either.
    m_pAlive.reset();
    // Cleared only while this scene is still the target; a scene that registered itself in the
    // meantime keeps its callback.
    UIManager& ui = UIManager::GetInstance();
    if (ui.m_pCallBackTarget == this)
        ui.setCallBackFunc<Loading>(nullptr, nullptr);
    m_vecDots.clear();
}

bool Loading::Init()
{
    if (!Scene::Init())
        return false;
    m_bOver = false;
    // Registered before the gift dialog can open, since CallBackUI is the only way on from that
    // dialog; the destructor takes it back.
    UIManager::GetInstance().setCallBackFunc(this, &Loading::CallBackUI);

    // The loading screen's own pictures, unscrambled now, so that its layout finds them in the cache.
    FileUtils& files = FileUtils::GetInstance();
    TextureCache& cache = TextureCache::GetInstance();
    LaunchTimes::GetInstance().MarkLoadingPicturesBegin();
    // Runs on the calling thread and must finish before the layout is loaded below. Each picture
    // is cached under its full path, and one that yields no image is skipped.
    for (const std::string& strPath : GetLoadingPictures())
        if (std::unique_ptr<Image> pImage = of_get_image_decode(strPath))
            cache.AddImage(*pImage, files.FullPathForFilename(strPath), cache.GetFileContentScale());
    LaunchTimes::GetInstance().MarkLoadingPicturesEnd();

    std::unique_ptr<Node> pLayout = LayoutLoader::Load("res/csb/loading.csb");
    if (!pLayout)
        pLayout = Node::Create(); // named by the loader; the scene still loads and moves on
    m_pRootNode = AddChild(std::move(pLayout));
    LayoutLoader::ApplyLayout(m_pRootNode, g_szScreen);

    m_vecDots.clear();
    if (Node* pDots = m_pRootNode->GetChildByName("dot"))
        m_vecDots = pDots->GetChildren();
    else
        LOG_WARN(kTag, "res/csb/loading.csb has no node 'dot'; the loading screen shows no dots");

    ScheduleUpdate();

    const std::vector<std::string>& vecList = GetPreloadList();
    // The callbacks hold a weak pointer because a shared one would keep the token alive after the
    // destructor resets it, and the expiry test would never succeed.
    std::weak_ptr<int> pAlive = m_pAlive;
    for (size_t i = 0; i < vecList.size(); ++i)
    {
        // Only the final entry gets kOverTag: with three files, indices 0 and 1 go without it and
        // index 2 carries it. The list must therefore not be empty, or m_bOver would never be set
        // and the screen would never end.
        const std::string strTag = i + 1 == vecList.size() ? kOverTag : "";
        cache.AddImageAsync(vecList[i],
                            [this, pAlive, strTag](Texture* pTexture)
                            {
                                if (!pAlive.expired())
                                    LoadSprite(pTexture, strTag);
                            });
    }
    LaunchTimes::GetInstance().MarkLoadingBuilt();
    return true;
}

// The texture is not looked at, so a callback counts the same whatever it brings. The end of
// loading is recognised by the tag; the counter serves only to mark the first delivery.
void Loading::LoadSprite(Texture* /*pTexture*/, const std::string& strTag)
{
    if (m_nLoaded++ == 0)
        LaunchTimes::GetInstance().MarkFirstPreload();
    if (strTag == kOverTag)
    {
        m_bOver = true;
        LaunchTimes::GetInstance().MarkPreloadDone();
    }
}

// Shows one more dot per call and, once all are visible, hides them all. Three hidden dots thus
// take a cycle of four calls: one, two, three, none. Without dots both loops do nothing.
void Loading::StepDots()
{
    for (Node* pDot : m_vecDots)
        if (!pDot->IsVisible())
        {
            pDot->SetVisible(true);
            return;
        }
    for (Node* pDot : m_vecDots)
        pDot->SetVisible(false);
}

void Loading::Update(float fDelta)
{
    m_fDotTime += fDelta;
    if (m_fDotTime >= kDotStep)
    {
        // Subtracting the step instead of zeroing keeps the overshoot, so uneven frame times do
        // not slow the dots down. One call advances at most one step, even after a long frame.
        m_fDotTime -= kDotStep;
        StepDots();
    }
    if (!m_bOver)
    {
        // Until loading is over this copies the time since the last dot step, so the finish delay
        // counts from that step and not from the last delivery. If loading ends 0.1 s into a step,
        // about kFinishDelay less 0.1 s remains.
        m_fOverTime = m_fDotTime;
        return;
    }
    m_fOverTime += fDelta;
    if (m_fOverTime < kFinishDelay)
        return;
    // Where the tree arrives while the game runs (a browser page), the scenes after this one read their files on
    // this thread, which cannot wait for one still on its way: the dots go on until every file is in.
    if (FileUtils::GetInstance().GetExpectedCount() > 0)
        return;
    // Must precede the lines below: with updates still running, the next frame would ask for the
    // gift or switch the scene again.
    UnscheduleUpdate();
    LaunchTimes::GetInstance().MarkWaitOver();
    if (!UpdateGift())
        SwitchScene(HelloWorld::Create());
}

bool Loading::UpdateGift()
{
    // Taking today's gift day and crediting its hints is one commit: a game killed in between would keep the day
    // and lose the hints (the dialog credits them when it is built, inside this scope).
    SettingsStore::Batch batch;
    DataManager& data = DataManager::GetInstance();
    const int nDay = data.UpdateHintDay(true);
    if (nDay <= 0) return false;
    UIManager& ui = UIManager::GetInstance();
    ui.ShowUI(this, eUIGift, false);
    // A dialog that could not be built (it has said why) would leave this screen waiting for its button; the day
    // is taken, so its hints go into the stock unseen.
    if (!ui.GetUI(eUIGift))
    {
        data.UpdateHintNumber(nDay);
        return false;
    }
    // Loading is over: its caption would otherwise show cut off under the gift card on a tall screen.
    if (m_pRootNode != nullptr)
        for (const char* szName : {"loading", "dot"})
            if (Node* pNode = m_pRootNode->GetChildByName(szName)) pNode->SetVisible(false);
    return true;
}

void Loading::CallBackUI(int nCode)
{
    // Other button codes are ignored, so the loading scene stays until the gift is confirmed.
    if (nCode == eBtnGiftOk)
        SwitchScene(HelloWorld::Create());
}
