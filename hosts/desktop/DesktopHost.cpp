#include "hosts/desktop/DesktopHost.h"

#include "engine/core/Director.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/AutomationHooks.h"
#include "engine/platform/LaunchOptions.h"
#include "engine/render/PngWriter.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "engine/store/LocalClock.h"
#include "engine/store/Random.h"
#include "engine/store/SettingsStore.h"
#include "hosts/desktop/DisplayCheck.h"
#include "hosts/desktop/SceneTree.h"
#include "hosts/desktop/Script.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#ifndef PENTAVO_INSTALL_RES_DIR
#define PENTAVO_INSTALL_RES_DIR "/usr/local/share/pentavo/res"
#endif

namespace
{
constexpr const char* kTag = "host";
constexpr float kFixedStep = AutomationDriver::kFrameSeconds;
// A windowed frame longer than this (a debugger stop, a dragged window) advances the game by this much only.
constexpr float kMaxWindowedStep = 0.25f;

std::string WithTrailingSlash(std::string str)
{
    if (!str.empty() && str.back() != '/') str += '/';
    return str;
}

std::string AbsolutePath(const std::string& str)
{
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(str, ec);
    return ec ? str : path.lexically_normal().string();
}

double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1.0e6;
}

eTouchPhase ToTouchPhase(eAutomationTouch ePhase)
{
    switch (ePhase)
    {
    case eAutomationTouch::eAutomationTouchDown:
        return eTouchPhaseBegan;
    case eAutomationTouch::eAutomationTouchMove:
        return eTouchPhaseMoved;
    case eAutomationTouch::eAutomationTouchUp:
        return eTouchPhaseEnded;
    }
    return eTouchPhaseCancelled;
}

eTouchPhase ToTouchPhase(eHostTouchPhase ePhase)
{
    switch (ePhase)
    {
    case eHostTouchPhase::eHostTouchPhaseBegan:
        return eTouchPhaseBegan;
    case eHostTouchPhase::eHostTouchPhaseMoved:
        return eTouchPhaseMoved;
    case eHostTouchPhase::eHostTouchPhaseEnded:
        return eTouchPhaseEnded;
    case eHostTouchPhase::eHostTouchPhaseCancelled:
        return eTouchPhaseCancelled;
    }
    return eTouchPhaseCancelled;
}

bool ReadWholeFile(const std::string& strPath, std::string& strOut)
{
    std::ifstream file(strPath, std::ios::binary);
    if (!file) return false;
    std::ostringstream stream;
    stream << file.rdbuf();
    strOut = stream.str();
    return !file.bad();
}
} // namespace

DesktopHost::DesktopHost(CommandLine options, std::string strProgramPath)
    : m_options(std::move(options)), m_strProgramPath(std::move(strProgramPath))
{
}

DesktopHost::~DesktopHost()
{
    Shutdown();
}

std::string DesktopHost::FindDefaultAssetsDir(const std::string& strProgramPath)
{
    std::error_code ec;
    std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || binary.empty()) binary = std::filesystem::absolute(strProgramPath, ec);
    const std::filesystem::path binDir = binary.parent_path();
    const std::vector<std::filesystem::path> vecCandidates = {
        binDir / ".." / ".." / "res",
        binDir / ".." / "share" / "pentavo" / "res",
        std::filesystem::path(PENTAVO_INSTALL_RES_DIR),
    };
    for (const auto& candidate : vecCandidates)
        if (std::filesystem::is_directory(candidate, ec))
            return WithTrailingSlash(candidate.lexically_normal().string());
    return WithTrailingSlash(vecCandidates.front().lexically_normal().string());
}

bool DesktopHost::Configure()
{
    LaunchOptions& launch = LaunchOptions::GetInstance();
    launch.bHeadless = m_options.bHeadless;
    launch.bScripted = !m_options.strScript.empty();
    launch.bReliveOffer = m_options.bReliveOffer;
    launch.eServiceKind = m_options.bServicesNone ? eServices::eServicesNone : eServices::eServicesDesktop;

    launch.strAssetsDir = m_options.strAssetsDir.empty() ? FindDefaultAssetsDir(m_strProgramPath)
                                                         : WithTrailingSlash(AbsolutePath(m_options.strAssetsDir));
    std::error_code ec;
    if (!std::filesystem::is_directory(launch.strAssetsDir, ec))
        LOG_WARN(kTag, "asset directory %s does not exist; pictures and data will be missing",
                 launch.strAssetsDir.c_str());
    FileUtils& files = FileUtils::GetInstance();
    files.SetDefaultRoot(launch.strAssetsDir);

    launch.strDataDir = WithTrailingSlash(m_options.strDataDir.empty() ? FileUtils::DefaultDataDir()
                                                                       : AbsolutePath(m_options.strDataDir));
    if (!files.CreateDirectories(launch.strDataDir))
        LOG_WARN(kTag, "data directory %s could not be created; settings stay in memory", launch.strDataDir.c_str());
    files.SetWritablePath(launch.strDataDir);
    SettingsStore::SetDataDir(launch.strDataDir);

    if (m_options.nSeed) Random::Seed(*m_options.nSeed);
    if (m_options.nTodayYear)
        LocalClock::SetToday(LocalDate{*m_options.nTodayYear, *m_options.nTodayMonth, *m_options.nTodayDay});
    return true;
}

bool DesktopHost::Launch(const ApplicationFactory& fnCreateApplication)
{
    m_pApplication = fnCreateApplication ? fnCreateApplication() : nullptr;
    if (!m_pApplication)
    {
        LOG_ERROR(kTag, "no application to run");
        return false;
    }
    m_pApplication->InitGLContextAttrs();

    GLViewConfig config;
    config.nWidth = m_options.nWindowWidth;
    config.nHeight = m_options.nWindowHeight;
    config.bResizable = true;
    config.bVsync = !m_options.bHeadless;
    config.attrs = Application::GetGLContextAttrs();
    // The GL driver starts on a helper thread while the game launches: the launch builds the loading scene and
    // sets the picture loader going without touching GL (the texture cache keeps pixels until the renderer
    // starts), so the driver's start-up no longer delays the loading.
    std::future<std::unique_ptr<SdlGLView>> opening = SdlGLView::OpenInBackground(config);
    if (!opening.valid()) return false;
    if (!m_options.bHeadless && !CheckDisplay())
    {
        SdlGLView::Adopt(opening); // waits for the helper, and closes what it made here, before the game launches
        return false;
    }

    Director& director = Director::GetInstance();
    // The frame the window is asked for; a different one given by the window system arrives as a resize below.
    director.SetFrameSize(static_cast<float>(config.nWidth), static_cast<float>(config.nHeight));
    director.SetAnimationInterval(kFixedStep);

    const bool bLaunched = m_pApplication->ApplicationDidFinishLaunching();
    m_pView = SdlGLView::Adopt(opening);
    if (!m_pView) return false;
    if (!m_renderer.Init())
    {
        LOG_ERROR(kTag, "the renderer could not start");
        return false;
    }
    const Size szFrame = m_pView->GetFramePixels();
    m_pump.SetWindowGeometry(m_pView->GetWindowPoints(), szFrame);
    if (szFrame.width != director.GetFrameSize().width || szFrame.height != director.GetFrameSize().height)
        HandleResize();
    if (!bLaunched)
    {
        LOG_ERROR(kTag, "the application did not finish launching");
        return false;
    }
    m_bLaunched = true;
    m_nNextFrameDue = SDL_GetPerformanceCounter();
    return true;
}

bool DesktopHost::CheckDisplay() const
{
    const char* szDriver = SDL_GetCurrentVideoDriver();
    switch (JudgeDisplay(szDriver, std::getenv("SDL_VIDEODRIVER") != nullptr, !m_options.strScript.empty()))
    {
    case eDisplayVerdict::eDisplayVerdictShown:
        return true;
    case eDisplayVerdict::eDisplayVerdictOffscreen:
        LOG_WARN(kTag, "no display found: the window is drawn off screen (SDL's %s driver); the script still runs",
                 szDriver);
        return true;
    case eDisplayVerdict::eDisplayVerdictInvisible:
        break;
    }
    std::fprintf(stderr,
                 "pentavo: no display found (SDL fell back to its %s driver, so the window would be invisible).\n"
                 "Start the game from a desktop session, or run it without a window: --headless --script FILE.\n",
                 szDriver);
    return false;
}

void DesktopHost::Shutdown()
{
    if (!m_pView && !m_pApplication) return;
    // Scenes go first (their sprites hold textures), then the application, then GL while the context lives.
    Director::GetInstance().Reset();
    AutomationHooks::GetInstance().Clear();
    m_pApplication.reset();
    if (m_pView)
    {
        m_pView->MakeCurrent();
        m_renderer.Shutdown();
        TextureCache::GetInstance().RemoveAllTextures();
        m_pView.reset();
    }
    m_bLaunched = false;
}

int DesktopHost::Run(const ApplicationFactory& fnCreateApplication)
{
    std::string strScriptText;
    if (!m_options.strScript.empty() && !ReadWholeFile(m_options.strScript, strScriptText))
    {
        std::fprintf(stderr, "pentavo: the script %s could not be read\n", m_options.strScript.c_str());
        return kExitBadScript;
    }
    if (m_options.bHeadless) SdlGLView::UseOffscreenDrivers();
    Configure();
    if (!Launch(fnCreateApplication)) return 1;

    ScriptOutcome outcome;
    if (!m_options.strScript.empty())
    {
        // Parsed after the launch: the game registers its own commands while it launches.
        const AutomationHooks& hooks = AutomationHooks::GetInstance();
        const ScriptParseResult parsed = ParseScript(
            strScriptText, m_options.strScript, [&](const std::string& strName) { return hooks.HasCommand(strName); });
        if (!parsed.bOk)
        {
            std::fprintf(stderr, "pentavo: %s\n", parsed.strError.c_str());
            return kExitBadScript;
        }
        ScriptRunner runner(*this, m_options.strScript);
        outcome = runner.Run(parsed.vecCommands);
        if (outcome.nExitStatus != kExitDone)
        {
            std::fprintf(stderr, "pentavo: %s\n", outcome.strMessage.c_str());
            return outcome.nExitStatus;
        }
    }
    if (m_options.nBenchFrames > 0)
    {
        RunBench(m_options.nBenchFrames);
        return kExitDone;
    }
    if (m_options.bHeadless || outcome.bQuit) return kExitDone;
    return RunInteractive();
}

void DesktopHost::WaitForLoader()
{
    TextureCache& cache = TextureCache::GetInstance();
    if (cache.GetPendingAsyncCount() > 0) cache.FinishAsync();
}

void DesktopHost::StepFrame(float fDelta, bool bDraw, bool bWaitForLoader)
{
    if (bWaitForLoader) WaitForLoader();
    Director& director = Director::GetInstance();
    if (director.IsAnimationRunning()) director.Tick(fDelta);
    if (bDraw)
    {
        DrawFrame();
        m_pView->SwapBuffers();
    }
}

void DesktopHost::DrawFrame()
{
    Director& director = Director::GetInstance();
    director.Render(m_queue);
    m_renderer.Draw(m_queue, director.GetVisibleSize(), director.GetFrameSize());
}

void DesktopHost::PumpEvents()
{
    m_vecEvents.clear();
    m_pump.Poll(m_vecEvents);
    if (m_options.bHeadless) return; // nothing but the script speaks to a headless run
    for (const HostEvent& event : m_vecEvents)
        HandleEvent(event);
}

void DesktopHost::HandleEvent(const HostEvent& event)
{
    Director& director = Director::GetInstance();
    switch (event.eKind)
    {
    case eHostEvent::eHostEventTouch:
        director.DispatchTouch(event.nFinger, ToTouchPhase(event.ePhase),
                               director.ConvertFramePixelToWorld(event.v2Pixel));
        break;
    case eHostEvent::eHostEventKeyBack:
        director.DispatchKeyReleased(kKeyBack);
        break;
    case eHostEvent::eHostEventBackground:
        m_pApplication->ApplicationDidEnterBackground();
        break;
    case eHostEvent::eHostEventForeground:
        m_pApplication->ApplicationWillEnterForeground();
        break;
    case eHostEvent::eHostEventResize:
        HandleResize();
        break;
    case eHostEvent::eHostEventQuit:
        m_bCloseRequested = true;
        break;
    }
}

void DesktopHost::HandleResize()
{
    Director& director = Director::GetInstance();
    const Size szFrame = m_pView->GetFramePixels();
    if (szFrame.width <= 0.0f || szFrame.height <= 0.0f) return;
    m_pump.SetWindowGeometry(m_pView->GetWindowPoints(), szFrame);
    director.SetFrameSize(szFrame.width, szFrame.height);
    // Keep the whole design rectangle visible: the same rule the application applied at launch. Scenes keep
    // the layout they were built with; the next scene uses the new visible size.
    const Size szDesign = director.GetDesignResolutionSize();
    if (szDesign.width > 0.0f && szDesign.height > 0.0f)
    {
        const bool bTaller = szDesign.width / szFrame.width > szDesign.height / szFrame.height;
        director.SetDesignResolutionSize(szDesign.width, szDesign.height,
                                         bTaller ? eResolutionPolicyFixedWidth : eResolutionPolicyFixedHeight);
    }
}

void DesktopHost::PaceFrame()
{
    const uint64_t nFrequency = SDL_GetPerformanceFrequency();
    const float fInterval = Director::GetInstance().GetAnimationInterval();
    const uint64_t nInterval = static_cast<uint64_t>(static_cast<double>(fInterval) * static_cast<double>(nFrequency));
    m_nNextFrameDue += nInterval;
    const uint64_t nNow = SDL_GetPerformanceCounter();
    if (nNow >= m_nNextFrameDue)
    {
        // Late (vsync already waited, or a slow frame): start counting from now rather than rushing to catch up.
        m_nNextFrameDue = nNow;
        return;
    }
    const uint64_t nWaitMs = (m_nNextFrameDue - nNow) * 1000 / nFrequency;
    if (nWaitMs > 0) SDL_Delay(static_cast<Uint32>(nWaitMs));
}

int DesktopHost::RunInteractive()
{
    const double fFrequency = static_cast<double>(SDL_GetPerformanceFrequency());
    uint64_t nLast = SDL_GetPerformanceCounter();
    m_nNextFrameDue = nLast;
    const int nExitRequestsBefore = m_pApplication->GetExitRequestCount();
    while (!m_bCloseRequested)
    {
        PumpEvents();
        if (m_bCloseRequested) break;
        const uint64_t nNow = SDL_GetPerformanceCounter();
        const float fDelta =
            std::min(kMaxWindowedStep, static_cast<float>(static_cast<double>(nNow - nLast) / fFrequency));
        nLast = nNow;
        StepFrame(fDelta, true, false);
        // Requests made while a script drove the window were only recorded; new ones close it.
        if (m_pApplication->GetExitRequestCount() > nExitRequestsBefore) break;
        PaceFrame();
    }
    return kExitDone;
}

void DesktopHost::RunBench(int nFrames)
{
    Director& director = Director::GetInstance();
    FrameStats stats;
    for (int i = 0; i < nFrames && !m_bCloseRequested; ++i)
    {
        PumpEvents();
        WaitForLoader();
        const double fStart = ThreadCpuMs();
        if (director.IsAnimationRunning()) director.Tick(kFixedStep);
        const double fTicked = ThreadCpuMs();
        DrawFrame();
        const double fDrawn = ThreadCpuMs();
        stats.AddFrame(fTicked - fStart, fDrawn - fTicked, m_renderer.GetDrawCalls());
        m_pView->SwapBuffers();
    }
    std::fputs(stats.Format().c_str(), stdout);
    std::fflush(stdout);
}

// --- ScriptTarget ----------------------------------------------------------------------------------------------

void DesktopHost::Touch(int nId, eAutomationTouch ePhase, Vec2 v2World)
{
    Director::GetInstance().DispatchTouch(nId, ToTouchPhase(ePhase), v2World);
}

void DesktopHost::RunFrames(int nFrames)
{
    for (int i = 0; i < nFrames && !m_bCloseRequested; ++i)
    {
        PumpEvents();
        StepFrame(kFixedStep, !m_options.bHeadless, true);
        if (!m_options.bHeadless) PaceFrame();
    }
}

void DesktopHost::KeyBack()
{
    Director::GetInstance().DispatchKeyReleased(kKeyBack);
}

void DesktopHost::EnterBackground()
{
    m_pApplication->ApplicationDidEnterBackground();
}

void DesktopHost::EnterForeground()
{
    m_pApplication->ApplicationWillEnterForeground();
}

void DesktopHost::SetToday(int nYear, int nMonth, int nDay)
{
    LocalClock::SetToday(LocalDate{nYear, nMonth, nDay});
}

bool DesktopHost::LocateNode(const std::string& strPath, Vec2& v2Centre, std::string& strWhy)
{
    Node* pNode = SceneTree::FindByPath(Director::GetInstance().GetRunningScene(), strPath, strWhy);
    if (!pNode) return false;
    if (!SceneTree::IsShown(*pNode))
    {
        strWhy = "node '" + strPath + "' is not visible";
        return false;
    }
    v2Centre = SceneTree::GetWorldCentre(*pNode);
    return true;
}

bool DesktopHost::WriteScreenshot(const std::string& strFile, std::string& strWhy)
{
    WaitForLoader(); // the picture shows what the next frame would start from
    DrawFrame();
    const Size szFrame = Director::GetInstance().GetFrameSize();
    const int nWidth = static_cast<int>(szFrame.width);
    const int nHeight = static_cast<int>(szFrame.height);
    std::vector<uint8_t> vecPixels;
    if (!m_renderer.ReadPixels(nWidth, nHeight, vecPixels))
    {
        strWhy = "the frame could not be read back";
        return false;
    }
    // The screen shows the frame opaque; the framebuffer's alpha is only what blending left behind.
    for (size_t i = 3; i < vecPixels.size(); i += 4)
        vecPixels[i] = 255;
    const std::string strPath = AbsolutePath(strFile);
    const std::filesystem::path parent = std::filesystem::path(strPath).parent_path();
    if (!parent.empty()) FileUtils::GetInstance().CreateDirectories(parent.string());
    if (!PngWriter::WriteFile(strPath, vecPixels.data(), nWidth, nHeight))
    {
        strWhy = "the screenshot could not be written to '" + strFile + "'";
        return false;
    }
    return true;
}

void DesktopHost::BuildDump(rapidjson::Document& doc)
{
    auto& alloc = doc.GetAllocator();
    if (!doc.IsObject()) doc.SetObject();
    Director& director = Director::GetInstance();
    const Scene* pScene = director.GetRunningScene();
    if (pScene)
        doc.AddMember("scene", rapidjson::Value(SceneTree::GetClassName(*pScene).c_str(), alloc), alloc);
    else
        doc.AddMember("scene", rapidjson::Value(rapidjson::kNullType), alloc);
    doc.AddMember("frames", static_cast<uint64_t>(director.GetTotalFrames()), alloc);
    doc.AddMember("time", std::round(director.GetTotalTime() * 1000.0) / 1000.0, alloc);
    rapidjson::Value visible(rapidjson::kObjectType);
    visible.AddMember("width", SceneTree::RoundForDump(director.GetVisibleSize().width), alloc);
    visible.AddMember("height", SceneTree::RoundForDump(director.GetVisibleSize().height), alloc);
    doc.AddMember("visibleSize", visible, alloc);
    doc.AddMember("background", !director.IsAnimationRunning(), alloc);
    doc.AddMember("exitRequests", m_pApplication ? m_pApplication->GetExitRequestCount() : 0, alloc);
    rapidjson::Value tree;
    if (pScene) SceneTree::WriteNodeTree(*pScene, tree, alloc);
    doc.AddMember("tree", tree, alloc);
    AutomationHooks::GetInstance().WriteDump(doc, alloc);
}
