#include "game/app/AppDelegate.h"

#include "engine/audio/AudioPlayer.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/Embedding.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "engine/store/SettingsStore.h"
#include "game/app/LaunchTimes.h"
#include "game/app/ScreenMetrics.h"
#include "game/audio/AudioManager.h"
#include "game/model/DataManager.h"
#include "game/platform/MarlAdSDK.h"
#include "game/scenes/GamePlaySingle.h"
#include "game/scenes/Loading.h"

#include <chrono>


namespace
{
constexpr const char* kTag = "main";
constexpr const char* kSearchPath = "res";

bool s_bLaunched = false;

// The Java side's application, on the seam its renderer drives (the desktop host keeps its own).
std::unique_ptr<Embedding>& CreatedEmbedding()
{
    static std::unique_ptr<Embedding> s_pEmbedding;
    return s_pEmbedding;
}
} // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate()
{
    SettingsStore::GetInstance().Flush(); // the saves run behind the game; leaving waits for them
    AudioPlayer::GetInstance().Shutdown();
}

void AppDelegate::InitGLContextAttrs()
{
    GLContextAttrs attrs;
    attrs.red = 8;
    attrs.green = 8;
    attrs.blue = 8;
    attrs.alpha = 8;
    attrs.depth = 24;
    attrs.stencil = 8;
    SetGLContextAttrs(attrs);
}

void AppDelegate::ResetLaunchedForTests()
{
    s_bLaunched = false;
}

void AppDelegate::Step(const char* szName, const std::function<void()>& fnStep)
{
    const auto tStart = std::chrono::steady_clock::now();
    fnStep();
    m_vecLaunchSteps.emplace_back(szName);
    m_vecLaunchStepMs.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tStart).count());
}

bool AppDelegate::ApplicationDidFinishLaunching()
{
    if (s_bLaunched)
    {
        LOG_WARN(kTag, "the application has already launched in this process; nothing to do");
        return true;
    }
    s_bLaunched = true;
    LaunchTimes::GetInstance().MarkLaunchBegin();
    m_vecLaunchSteps.clear();
    m_vecLaunchStepMs.clear();
    Director& director = Director::GetInstance();

    Step("adverts",
         []
         {
             MarlAdSDK::on_ShowFullScreen();
             MarlAdSDK::showBanner();
         });
    // The hosts (desktop, and the Java side's platform layer) create the drawing view and its context before they
    // report the launch, so there is nothing left to create here.
    Step("view", [] {});
    Step("interval", [&director] { director.SetAnimationInterval(kFrameInterval); });
    Step("metrics", [] { InitView(); });
    // With the asset tree found, and before any picture: the tree says how many pixels its art spends on a design
    // unit, and every picture loaded from it is sized in units by that.
    Step("search path",
         []
         {
             FileUtils::GetInstance().AddSearchPath(kSearchPath); // appended after the defaults, once
             TextureCache::GetInstance().LoadContentScaleFile(TextureCache::kContentScaleFile);
             // The loader thread decodes the preload list from here on, beside the audio, the store and the
             // loading screen's own pictures; the loading scene's requests then find the pictures decoded.
             TextureCache::GetInstance().PrefetchAsync(Loading::GetPreloadList());
         });
    Step("audio", [] { AudioManager::GetInstance().InitAudio(); });
    Step("levels",
         []
         {
             DataManager& data = DataManager::GetInstance();
             data.InitLevelData();
             // The data model builds arcade scenes (the end of the arcade tutorial) without knowing the scenes.
             data.m_fnCreateArcadeScene = []() -> std::unique_ptr<Scene> { return GamePlaySingle::Create(); };
         });
    Step("launch count", [] { DataManager::GetInstance().UpdateStartCt(); });
    Step("loading scene",
         [&director]
         {
             std::unique_ptr<Loading> pLoading = Loading::Create();
             if (!pLoading)
             {
                 LOG_ERROR(kTag, "the loading scene could not be built");
                 return;
             }
             director.RunWithScene(std::move(pLoading));
         });
    return director.GetRunningScene() != nullptr;
}

void AppDelegate::ApplicationDidEnterBackground()
{
    SettingsStore::GetInstance().Flush(); // a phone may end a background app without a word
    Director::GetInstance().StopAnimation();
    AudioPlayer::GetInstance().PauseAll();
}

void AppDelegate::ApplicationScreenSizeChanged()
{
    InitView();
}

void AppDelegate::ApplicationWillEnterForeground()
{
    Director::GetInstance().StartAnimation();
    AudioPlayer::GetInstance().ResumeAll();
}

std::unique_ptr<Application> CreateGameApplication()
{
    return std::make_unique<AppDelegate>();
}

extern "C" JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlMainActivity_nativeCreateApplication(JNIEnv*,
                                                                                                     jclass)
{
    LOG_DEBUG(kTag, "Java_com_quillo_pentavo_free_MarlMainActivity_nativeCreateApplication");
    std::unique_ptr<Embedding>& pEmbedding = CreatedEmbedding();
    pEmbedding.reset(); // one application at a time: the old one goes before the new one becomes current
    pEmbedding = std::make_unique<Embedding>(std::make_unique<AppDelegate>());
}

Application* GetCreatedApplication()
{
    return CreatedEmbedding() ? CreatedEmbedding()->GetApplication() : nullptr;
}

Embedding* GetCreatedEmbedding()
{
    return CreatedEmbedding().get();
}

void ReleaseCreatedApplication()
{
    CreatedEmbedding().reset();
}
