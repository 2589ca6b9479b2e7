#include "hosts/desktop/DesktopHost.h"

#include "engine/core/Director.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/platform/LaunchOptions.h"
#include "engine/store/FileUtils.h"
#include "engine/store/LocalClock.h"
#include "engine/store/Random.h"
#include "engine/store/SettingsStore.h"
#include "hosts/common/AutomationHooks.h"
#include "hosts/common/RedrawAutomation.h"
#include "hosts/common/Script.h"
#include "hosts/common/ShellAutomation.h"
#include "hosts/desktop/DataFolderLock.h"
#include "hosts/desktop/DisplayCheck.h"
#include "hosts/desktop/QuietFrames.h"
#include "hosts/desktop/StartChecks.h"
#include "hosts/sdl/SdlSeam.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <utility>

#ifndef PENTAVO_INSTALL_RES_DIR
#define PENTAVO_INSTALL_RES_DIR "/usr/local/share/pentavo/res"
#endif

namespace
{
constexpr const char* kTag = "host";
constexpr float kFixedStep = AutomationDriver::kFrameSeconds;
// A windowed frame longer than this (a debugger stop, a dragged window) advances the game by this much only.
constexpr float kMaxWindowedStep = 0.25f;
// A still screen still wakes the loop this often, for its own between-frames work (the redraw benchmark's clock).
constexpr double kMaxQuietWait = 0.25;
// A timer fires a little before its time is quite up (actions' and timers' rounding allowance).
constexpr double kQuietMargin = 1.0e-3;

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

double CpuMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1.0e6;
}

double ThreadCpuMs()
{
    return CpuMs(CLOCK_THREAD_CPUTIME_ID);
}

// Set and neither empty nor "0".
bool EnvironmentSwitch(const char* szName)
{
    const char* szValue = std::getenv(szName);
    return szValue != nullptr && szValue[0] != '\0' && std::string(szValue) != "0";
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
    // An installed binary looks beside itself first: <prefix>/bin/../../res is a stranger's folder.
    const bool bInstalled = binDir.filename() == "bin";
    std::vector<std::filesystem::path> vecCandidates = {
        binDir / ".." / "share" / "pentavo" / "res",
        binDir / ".." / ".." / "res",
        std::filesystem::path(PENTAVO_INSTALL_RES_DIR),
    };
    if (!bInstalled) std::swap(vecCandidates[0], vecCandidates[1]);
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
    const std::string strAssetFault = m_fnCheckAssets ? m_fnCheckAssets(launch.strAssetsDir) : std::string();
    if (!strAssetFault.empty())
    {
        std::fprintf(stderr, "pentavo: %s\n", strAssetFault.c_str());
        return false;
    }
    if (!std::filesystem::is_directory(launch.strAssetsDir, ec))
        LOG_WARN(kTag, "asset directory %s does not exist; pictures and data will be missing",
                 launch.strAssetsDir.c_str());
    FileUtils& files = FileUtils::GetInstance();
    files.SetDefaultRoot(launch.strAssetsDir);

    launch.strDataDir = WithTrailingSlash(m_options.strDataDir.empty() ? FileUtils::DefaultDataDir()
                                                                       : AbsolutePath(m_options.strDataDir));
    if (!files.CreateDirectories(launch.strDataDir))
        LOG_WARN(kTag, "data directory %s could not be created; settings stay in memory", launch.strDataDir.c_str());
    else if (!LockDataFolder(launch.strDataDir))
        return false;
    files.SetWritablePath(launch.strDataDir);
    SettingsStore::SetDataDir(launch.strDataDir);

    if (m_options.nSeed) Random::Seed(*m_options.nSeed);
    if (m_options.nTodayYear)
        LocalClock::SetToday(LocalDate{*m_options.nTodayYear, *m_options.nTodayMonth, *m_options.nTodayDay});
    return true;
}

bool DesktopHost::Launch(const ApplicationFactory& fnCreateApplication)
{
    std::unique_ptr<Application> pApplication = fnCreateApplication ? fnCreateApplication() : nullptr;
    if (!pApplication)
    {
        LOG_ERROR(kTag, "no application to run");
        return false;
    }
    m_pEmbedding = std::make_unique<Embedding>(std::move(pApplication));
    SetEmbedding(m_pEmbedding.get());
    m_pEmbedding->SetShowRedraws(m_options.bShowRedraws || EnvironmentSwitch("PENTAVO_SHOW_REDRAWS"));
    m_pEmbedding->SetCheckRedraws(m_options.bCheckRedraws || EnvironmentSwitch("PENTAVO_CHECK_REDRAWS"));
    Director::GetInstance().SetRedrawOnChange(!m_options.bRedrawAlways && !EnvironmentSwitch("PENTAVO_REDRAW_ALWAYS"));
    RegisterRedrawAutomation(*m_pEmbedding);
    SetDumpLaunchTimes(m_options.bDumpTimes);

    GLViewConfig config;
    config.nWidth = m_options.nWindowWidth;
    config.nHeight = m_options.nWindowHeight;
    config.bResizable = true;
    config.bVsync = !m_options.bHeadless;
    config.attrs = m_pEmbedding->GetContextAttrs();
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

    // The size the window is asked for, in pixels at a ratio of 1 until the window says otherwise below.
    const bool bLaunched = m_pEmbedding->SurfaceChanged(config.nWidth, config.nHeight, 1.0f);
    m_pView = SdlGLView::Adopt(opening);
    if (!m_pView) return false;
    if (!m_pEmbedding->SurfaceCreated()) return false;
    ReportSurfaceSize();
    if (!bLaunched) return false;
    m_nNextFrameDue = SDL_GetPerformanceCounter();
    return true;
}

bool DesktopHost::LockDataFolder(const std::string& strDataDir)
{
    std::string strWhy;
    switch (m_dataLock.Acquire(strDataDir, strWhy))
    {
    case DataFolderLock::eOutcome::eHeld:
        return true;
    case DataFolderLock::eOutcome::eUnlocked:
        LOG_WARN(kTag, "%s; nothing stops a second game on this folder", strWhy.c_str());
        return true;
    case DataFolderLock::eOutcome::eBusy:
        break;
    }
    std::fprintf(stderr, "pentavo: %s\n", strWhy.c_str());
    // A player who started the game from a menu sees no terminal.
    if (!m_options.bHeadless)
    {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Pentavo",
                                 "Pentavo is already running. Play on in its window, or close it first.", nullptr);
    }
    return false;
}

void DesktopHost::ReportSurfaceSize()
{
    ::ReportSurfaceSize(*m_pView, m_pump, *m_pEmbedding);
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
    if (!m_pView && !m_pEmbedding)
    {
        m_dataLock.Release();
        return;
    }
    // The seam ends the game with the context current; the hooks go with the game that registered them.
    if (m_pView) m_pView->MakeCurrent();
    SetEmbedding(nullptr);
    if (m_pEmbedding) m_pEmbedding->Destroy();
    m_pEmbedding.reset();
    AutomationHooks::GetInstance().Clear();
    m_pView.reset();
    // Only once every save is on disk may another game open the folder.
    if (m_dataLock.IsHeld()) SettingsStore::GetInstance().Flush();
    m_dataLock.Release();
}

int DesktopHost::Run(const ApplicationFactory& fnCreateApplication)
{
    const int nStatus = RunGame(fnCreateApplication);
    if (nStatus != kExitDone || !m_pEmbedding || m_pEmbedding->GetRedrawMisses() == 0) return nStatus;
    std::fprintf(stderr, "pentavo: %llu undrawn frames would have drawn a different picture (--check-redraws)\n",
                 static_cast<unsigned long long>(m_pEmbedding->GetRedrawMisses()));
    return kExitExpectFailed;
}

int DesktopHost::RunGame(const ApplicationFactory& fnCreateApplication)
{
    std::string strScriptText;
    if (!m_options.strScript.empty())
    {
        const std::string strFault = ReadScriptFile(m_options.strScript, strScriptText);
        if (!strFault.empty())
        {
            std::fprintf(stderr, "pentavo: %s\n", strFault.c_str());
            return kExitBadScript;
        }
    }
    if (m_options.bHeadless)
    {
        SdlGLView::UseOffscreenDrivers();
        setenv("ALSOFT_DRIVERS", "null", 1); // OpenAL Soft's silent output: a headless run is heard by nobody
    }
    if (!Configure()) return 1;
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
    if (m_options.nBenchRedrawSeconds > 0)
    {
        RunRedrawBench(m_options.nBenchRedrawSeconds);
        return kExitDone;
    }
    if (m_options.bHeadless || outcome.bQuit) return kExitDone;
    return RunInteractive();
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
    switch (event.eKind)
    {
    case eHostEvent::eHostEventTouch:
        m_pEmbedding->Touch(event.nFinger, ToSeamPhase(event.ePhase), event.v2Point.x, event.v2Point.y);
        break;
    case eHostEvent::eHostEventKeyBack:
        m_pEmbedding->KeyBack();
        break;
    case eHostEvent::eHostEventBackground:
        m_pEmbedding->Background();
        break;
    case eHostEvent::eHostEventForeground:
        m_pEmbedding->Foreground();
        break;
    case eHostEvent::eHostEventResize:
        ReportSurfaceSize();
        break;
    case eHostEvent::eHostEventExposed:
        m_pEmbedding->SurfaceExposed();
        break;
    case eHostEvent::eHostEventQuit:
        m_bCloseRequested = true;
        break;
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
    return RunRealTime(nullptr);
}

double DesktopHost::WaitForNextFrame(uint64_t nTick)
{
    const double fFrequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const double fSinceTick = static_cast<double>(SDL_GetPerformanceCounter() - nTick) / fFrequency;
    const double fWait = QuietWaitSeconds(m_pEmbedding->GetQuietSeconds(),
                                          Director::GetInstance().GetAnimationInterval(), fSinceTick, kMaxQuietWait);
    if (fWait <= 0.0)
    {
        PaceFrame();
        return 0.0;
    }
    const Uint32 nMs = static_cast<Uint32>(fWait * 1000.0);
    // Any event of SDL's (a touch, a key, a resize, an expose) ends the sleep; the next frame takes it.
    switch (ChooseQuietSleep(SDL_GetCurrentVideoDriver(), m_options.bHeadless))
    {
    case eQuietSleep::eQuietSleepUntilEvent:
        SDL_WaitEventTimeout(nullptr, static_cast<int>(nMs));
        break;
    case eQuietSleep::eQuietSleepBlind:
        SDL_Delay(nMs);
        break;
    case eQuietSleep::eQuietSleepPolling:
    {
        const Uint32 nSliceMs =
            std::max<Uint32>(1, static_cast<Uint32>(Director::GetInstance().GetAnimationInterval() * 1000.0f));
        for (Uint32 nSlept = 0; nSlept < nMs; nSlept += nSliceMs)
        {
            SDL_Delay(std::min(nSliceMs, nMs - nSlept));
            SDL_PumpEvents();
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) break;
        }
        break;
    }
    }
    m_nNextFrameDue = SDL_GetPerformanceCounter();
    return fWait;
}

int DesktopHost::RunRealTime(const std::function<bool()>& fnBetweenFrames)
{
    const double fFrequency = static_cast<double>(SDL_GetPerformanceFrequency());
    uint64_t nLast = SDL_GetPerformanceCounter();
    m_nNextFrameDue = nLast;
    double fSleptQuiet = 0.0; // how long the loop meant to sleep through a still screen before this frame
    const Application& application = *m_pEmbedding->GetApplication();
    const int nExitRequestsBefore = application.GetExitRequestCount();
    while (!m_bCloseRequested)
    {
        const uint64_t nNow = SDL_GetPerformanceCounter();
        const double fElapsed = static_cast<double>(nNow - nLast) / fFrequency;
        nLast = nNow;
        float fDelta = std::min(kMaxWindowedStep, static_cast<float>(fElapsed));
        if (fSleptQuiet > 0.0)
        {
            // The frames slept through would have done nothing: their ticks run now, before the input that may
            // have ended the sleep, so that game time and the frame count are those of a tick every interval.
            const QuietCatchUp catchUp = SplitElapsed(std::min(fElapsed, fSleptQuiet + kMaxWindowedStep),
                                                      Director::GetInstance().GetAnimationInterval());
            fDelta = static_cast<float>(catchUp.fStep);
            for (int i = 1; i < catchUp.nTicks; ++i)
            {
                // Woken late: the tick that does something is this frame's, drawn; the next frame makes up the
                // ticks left.
                if (m_pEmbedding->GetQuietSeconds() <= catchUp.fStep + kQuietMargin)
                {
                    nLast -= static_cast<uint64_t>(catchUp.fStep * (catchUp.nTicks - i) * fFrequency);
                    break;
                }
                m_pEmbedding->Advance(fDelta);
            }
        }
        if (fnBetweenFrames && !fnBetweenFrames()) break;
        PumpEvents();
        if (m_bCloseRequested) break;
        ++m_nRealTimeFrames;
        // A frame with nothing new is neither drawn nor presented: the screen keeps showing the last one.
        if (m_pEmbedding->Frame(fDelta)) m_pView->SwapBuffers();
        // Requests made while a script drove the window were only recorded; new ones close it.
        if (application.GetExitRequestCount() > nExitRequestsBefore) break;
        fSleptQuiet = WaitForNextFrame(nNow);
    }
    return kExitDone;
}

void DesktopHost::RunRedrawBench(int nSecondsPerSide)
{
    // One-second segments, the two sides in the order on, off, off, on, on, off, ... so that neither side always
    // runs first or last; each side gets nSecondsPerSide of them.
    struct Side
    {
        double fWallS = 0.0, fMainMs = 0.0, fProcessMs = 0.0;
        uint64_t nTicked = 0, nDrawn = 0;
    };
    Side aSides[2]; // [0] redraw on change, [1] every frame drawn
    Director& director = Director::GetInstance();
    const double fFrequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const int nSegments = 2 * nSecondsPerSide;
    int nSegment = -1;
    int nSide = 0;
    uint64_t nSegmentStart = 0;
    double fMainStart = 0.0, fProcessStart = 0.0;
    uint64_t nTickedStart = 0, nDrawnStart = 0;
    RunRealTime(
        [&]() -> bool
        {
            const uint64_t nNow = SDL_GetPerformanceCounter();
            if (nSegment >= 0 && static_cast<double>(nNow - nSegmentStart) / fFrequency < 1.0) return true;
            if (nSegment >= 0)
            {
                Side& side = aSides[nSide];
                side.fWallS += static_cast<double>(nNow - nSegmentStart) / fFrequency;
                side.fMainMs += ThreadCpuMs() - fMainStart;
                side.fProcessMs += CpuMs(CLOCK_PROCESS_CPUTIME_ID) - fProcessStart;
                side.nTicked += director.GetTotalFrames() - nTickedStart;
                side.nDrawn += director.GetDrawnFrames() - nDrawnStart;
            }
            if (++nSegment == nSegments) return false;
            nSide = ((nSegment + 1) / 2) % 2;
            director.SetRedrawOnChange(nSide == 0);
            nSegmentStart = SDL_GetPerformanceCounter();
            fMainStart = ThreadCpuMs();
            fProcessStart = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
            nTickedStart = director.GetTotalFrames();
            nDrawnStart = director.GetDrawnFrames();
            return true;
        });
    director.SetRedrawOnChange(!m_options.bRedrawAlways);
    const char* const aszNames[2] = {"on-change", "always"};
    for (int i = 0; i < 2; ++i)
    {
        const Side& side = aSides[i];
        const double fWall = side.fWallS > 0.0 ? side.fWallS : 1.0;
        std::printf("redraw-bench %s: seconds %.2f main_ms_per_s %.2f process_ms_per_s %.2f ticked_per_s %.1f "
                    "drawn_per_s %.1f\n",
                    aszNames[i], side.fWallS, side.fMainMs / fWall, side.fProcessMs / fWall,
                    static_cast<double>(side.nTicked) / fWall, static_cast<double>(side.nDrawn) / fWall);
    }
    std::fflush(stdout);
}

void DesktopHost::RunBench(int nFrames)
{
    FrameStats stats;
    for (int i = 0; i < nFrames && !m_bCloseRequested; ++i)
    {
        PumpEvents();
        m_pEmbedding->FinishLoading();
        const double fStart = ThreadCpuMs();
        m_pEmbedding->Advance(kFixedStep);
        const double fTicked = ThreadCpuMs();
        m_pEmbedding->Draw();
        const double fDrawn = ThreadCpuMs();
        stats.AddFrame(fTicked - fStart, fDrawn - fTicked, m_pEmbedding->GetRenderer().GetDrawCalls());
        m_pView->SwapBuffers();
    }
    std::fputs(stats.Format().c_str(), stdout);
    std::fflush(stdout);
}

// --- ScriptTarget ----------------------------------------------------------------------------------------------

bool DesktopHost::Resize(int nWidth, int nHeight, std::string& strWhy)
{
    const float fRatio = m_pEmbedding->GetPixelRatio();
    m_pView->Resize(static_cast<int>(std::lround(static_cast<float>(nWidth) / fRatio)),
                    static_cast<int>(std::lround(static_cast<float>(nHeight) / fRatio)));
    const Size szPixels = m_pView->GetFramePixels();
    if (static_cast<int>(szPixels.width) != nWidth || static_cast<int>(szPixels.height) != nHeight)
    {
        strWhy = "the window system made the drawable " + std::to_string(static_cast<int>(szPixels.width)) + "x" +
                 std::to_string(static_cast<int>(szPixels.height)) + " instead";
        ReportSurfaceSize();
        return false;
    }
    ReportSurfaceSize();
    return true;
}

bool DesktopHost::WriteScreenshot(const std::string& strFile, std::string& strWhy)
{
    const bool bOk = SeamScriptTarget::WriteScreenshot(strFile, strWhy);
    // The picture went into the back buffer only: the next frame presents it, whatever else it does.
    if (!m_options.bHeadless) m_pEmbedding->SurfaceExposed();
    return bOk;
}

void DesktopHost::BeginScriptedFrame()
{
    PumpEvents();
}

void DesktopHost::EndScriptedFrame(bool bDrew)
{
    if (m_options.bHeadless) return;
    if (bDrew) m_pView->SwapBuffers();
    PaceFrame();
}
