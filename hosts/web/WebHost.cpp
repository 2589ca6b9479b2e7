#include "hosts/web/WebHost.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/LaunchOptions.h"
#include "engine/store/FileUtils.h"
#include "engine/store/LocalClock.h"
#include "engine/store/Random.h"
#include "engine/store/SettingsStore.h"
#include "game/app/LaunchTimes.h"
#include "hosts/common/AutomationHooks.h"
#include "hosts/common/RedrawAutomation.h"
#include "hosts/common/Script.h"
#include "hosts/desktop/QuietFrames.h"
#include "hosts/sdl/SdlSeam.h"

#include <GLES2/gl2.h>
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
// A frame after a long stall (the tab was away, a debugger stop) advances the game by this much only.
constexpr float kMaxFrameStep = 0.25f;
// A script gives the browser's thread back after this long, so the page stays responsive and can be read.
constexpr double kScriptSliceMs = 40.0;
// The page mounts IndexedDB on the first and streams the asset tree into the second (what the launch reads on
// this thread before main, the pictures while the game runs: FileUtils::ExpectFiles).
constexpr const char* kDataDir = "/data/";
constexpr const char* kAssetsDir = "/res/";

// A still screen with no timer due sleeps this long at most: a waking costs one animation frame.
constexpr double kMaxQuietWait = 60.0;
constexpr double kSavesWaitSeconds = 0.05;
// Catching up stops one tick short of the game's next call, which the waking frame then makes, drawn.
constexpr double kQuietMargin = 1.0e-3;

WebHost* g_pCurrent = nullptr;

bool ReadScriptFile(const std::string& strPath, std::string& strOut)
{
    std::ifstream file(strPath, std::ios::binary);
    if (!file) return false;
    std::ostringstream stream;
    stream << file.rdbuf();
    strOut = stream.str();
    return !file.bad();
}

void MainLoopCallback(void* pHost)
{
    static_cast<WebHost*>(pHost)->AnimationFrame();
}

void WakeTimerCallback(void* pHost)
{
    static_cast<WebHost*>(pHost)->Wake();
}
} // namespace

// clang-format off
// The page's side: hosts/web/page/pentavo-page.js.
EM_JS(void, PageReport, (const char* szKind, const char* szText), {
    if (Module.pentavoReport) Module.pentavoReport(UTF8ToString(szKind), UTF8ToString(szText));
});
// clang-format on

WebHost::WebHost(CommandLine options, bool bGlCheck) : m_options(std::move(options)), m_bGlCheck(bGlCheck)
{
    g_pCurrent = this;
}

WebHost::~WebHost()
{
    if (g_pCurrent == this) g_pCurrent = nullptr;
    SetEmbedding(nullptr);
}

WebHost* WebHost::GetCurrent()
{
    return g_pCurrent;
}

void WebHost::Configure()
{
    LaunchOptions& launch = LaunchOptions::GetInstance();
    launch.bHeadless = m_options.bHeadless;
    launch.bScripted = !m_options.strScript.empty();
    launch.bReliveOffer = m_options.bReliveOffer;
    launch.eServiceKind = m_options.bServicesNone ? eServices::eServicesNone : eServices::eServicesDesktop;
    launch.strAssetsDir = kAssetsDir;
    launch.strDataDir = kDataDir;
    FileUtils& files = FileUtils::GetInstance();
    files.SetDefaultRoot(launch.strAssetsDir);
    files.CreateDirectories(launch.strDataDir);
    files.SetWritablePath(launch.strDataDir);
    SettingsStore::SetDataDir(launch.strDataDir);
    m_saves.Install();
    if (m_options.nSeed) Random::Seed(*m_options.nSeed);
    if (m_options.nTodayYear)
        LocalClock::SetToday(LocalDate{*m_options.nTodayYear, *m_options.nTodayMonth, *m_options.nTodayDay});
}

bool WebHost::Start(const ApplicationFactory& fnCreateApplication)
{
    std::string strScriptText;
    if (!m_options.strScript.empty() && !ReadScriptFile(m_options.strScript, strScriptText))
    {
        PageReport("error", ("the script " + m_options.strScript + " could not be read").c_str());
        return false;
    }
    Configure();
    std::unique_ptr<Application> pApplication = fnCreateApplication();
    if (!pApplication) return false;
    m_pEmbedding = std::make_unique<Embedding>(std::move(pApplication));
    SetEmbedding(m_pEmbedding.get());
    // As on the desktop: a frame whose picture would not change is not drawn (the canvas keeps the last one).
    m_pEmbedding->SetShowRedraws(m_options.bShowRedraws);
    m_pEmbedding->SetCheckRedraws(m_options.bCheckRedraws);
    Director::GetInstance().SetRedrawOnChange(!m_options.bRedrawAlways);
    RegisterRedrawAutomation(*m_pEmbedding);

    GLViewConfig config;
    config.nWidth = m_options.nWindowWidth;
    config.nHeight = m_options.nWindowHeight;
    config.bResizable = true;
    config.bVsync = true;
    config.attrs = m_pEmbedding->GetContextAttrs();
    // A WebGL context belongs to the page's thread, so the view opens here rather than on a helper thread.
    m_pView = SdlGLView::Create(config);
    if (!m_pView || !m_pEmbedding->SurfaceCreated())
    {
        PageReport("error", "no WebGL context");
        return false;
    }
    ReportSurfaceSize();
    if (!m_pEmbedding->IsLaunched())
    {
        PageReport("error", "the game did not finish launching");
        return false;
    }
    if (!m_options.strScript.empty())
    {
        // Parsed after the launch: the game registers its own commands while it launches.
        const AutomationHooks& hooks = AutomationHooks::GetInstance();
        const ScriptParseResult parsed = ParseScript(
            strScriptText, m_options.strScript, [&](const std::string& strName) { return hooks.HasCommand(strName); });
        if (parsed.bOk)
        {
            m_vecScript = parsed.vecCommands;
            m_pRunner = std::make_unique<ScriptRunner>(*this, m_options.strScript);
            m_bScriptRunning = true;
        }
        else
        {
            ScriptOutcome outcome;
            outcome.nExitStatus = kExitBadScript;
            outcome.strMessage = parsed.strError;
            FinishScript(outcome);
        }
    }
    m_fLastFrameMs = emscripten_get_now();
    emscripten_set_main_loop_arg(MainLoopCallback, this, 0, 0);
    return true;
}

void WebHost::ReportSurfaceSize()
{
    ::ReportSurfaceSize(*m_pView, m_pump, *m_pEmbedding);
}

void WebHost::AnimationFrame()
{
    if (m_bScriptRunning)
    {
        RunScriptSlice();
        m_fLastFrameMs = emscripten_get_now();
        return;
    }
    const double fNow = emscripten_get_now();
    const float fDelta = CatchUp((fNow - m_fLastFrameMs) / 1000.0);
    m_fLastFrameMs = fNow;
    PumpEvents();
    if (m_pEmbedding->Frame(fDelta))
    {
        CheckGlErrors();
        ReportFirstFrameOnce();
        ReportMenuOnce();
    }
    FlushSavesIfChanged();
    ReportExitRequests();
    SleepIfQuiet(fNow);
}

float WebHost::CatchUp(double fElapsedSeconds)
{
    float fDelta = std::min(kMaxFrameStep, static_cast<float>(fElapsedSeconds));
    if (m_fSleptQuiet <= 0.0) return fDelta;
    // The frames slept through would have done nothing: their ticks run now, before the input that may have ended
    // the sleep, so that game time and the frame count are those of a tick every interval.
    const double fInterval = Director::GetInstance().GetAnimationInterval();
    const QuietCatchUp catchUp =
        SplitElapsed(std::min(fElapsedSeconds, m_fSleptQuiet + static_cast<double>(kMaxFrameStep)), fInterval);
    m_fSleptQuiet = 0.0;
    fDelta = static_cast<float>(catchUp.fStep);
    for (int i = 1; i < catchUp.nTicks; ++i)
    {
        if (m_pEmbedding->GetQuietSeconds() <= catchUp.fStep + kQuietMargin) break;
        m_pEmbedding->Advance(fDelta);
    }
    return fDelta;
}

void WebHost::SleepIfQuiet(double fTickMs)
{
    if (m_bScriptRunning || m_bAsleep || m_pEmbedding->IsInBackground()) return;
    const double fQuiet = m_pEmbedding->GetQuietSeconds();
    const double fSinceTick = (emscripten_get_now() - fTickMs) / 1000.0;
    double fWait = QuietWaitSeconds(fQuiet, Director::GetInstance().GetAnimationInterval(), fSinceTick, kMaxQuietWait);
    // A commit still on its way to IndexedDB: back soon to hand it over (the store's writer answers in moments).
    if (m_saves.HasWork()) fWait = std::min(fWait, kSavesWaitSeconds);
    if (fWait <= 0.0) return;
    m_bAsleep = true;
    m_fSleptQuiet = fWait;
    emscripten_pause_main_loop();
    m_nWakeTimer = emscripten_set_timeout(WakeTimerCallback, fWait * 1000.0, this);
    PageReport("sleep", "1");
}

void WebHost::Wake()
{
    if (!m_bAsleep || m_bLeft) return; // a tab the game has left stays stopped
    m_bAsleep = false;
    emscripten_clear_timeout(m_nWakeTimer);
    m_nWakeTimer = 0;
    emscripten_resume_main_loop();
    PageReport("sleep", "0");
}

void WebHost::SetRedrawAlways(bool bAlways)
{
    Director::GetInstance().SetRedrawOnChange(!bAlways);
    Director::GetInstance().RequestRedraw();
    Wake();
}

void WebHost::ReportExitRequests()
{
    const Application* pApplication = m_pEmbedding ? m_pEmbedding->GetApplication() : nullptr;
    if (!pApplication || pApplication->GetExitRequestCount() <= m_nExitRequestsReported) return;
    m_nExitRequestsReported = pApplication->GetExitRequestCount();
    // A script's exit requests are only recorded, as on the desktop; the page it runs in stays.
    if (!m_options.strScript.empty()) return;
    PageReport("exit", "");
}

void WebHost::ReportFirstFrameOnce()
{
    if (m_bFirstFrameReported) return;
    m_bFirstFrameReported = true;
    PageReport("frame", "first");
}

void WebHost::ReportMenuOnce()
{
    if (m_bMenuReported || LaunchTimes::GetInstance().MenuFrameMs() < 0.0) return;
    m_bMenuReported = true;
    PageReport("menu", "");
}

std::string WebHost::DumpText()
{
    rapidjson::Document doc;
    doc.SetObject();
    BuildDump(doc);
    return DumpToText(doc);
}

void WebHost::Touch(int nId, eAutomationTouch ePhase, Vec2 v2World)
{
    SeamScriptTarget::Touch(nId, ePhase, v2World);
    char szText[96];
    std::snprintf(szText, sizeof szText, "%d %d %.3f %.3f", nId, static_cast<int>(ePhase), v2World.x, v2World.y);
    PageReport("touch", szText);
}

void WebHost::RunScriptSlice()
{
    const double fStart = emscripten_get_now();
    while (m_bScriptRunning && emscripten_get_now() - fStart < kScriptSliceMs)
    {
        if (m_nNextCommand >= m_vecScript.size())
        {
            FinishScript(ScriptOutcome{});
            return;
        }
        const ScriptOutcome outcome = m_pRunner->RunCommand(m_vecScript[m_nNextCommand++]);
        if (outcome.nExitStatus != kExitDone || outcome.bQuit)
        {
            FinishScript(outcome);
            return;
        }
    }
}

void WebHost::FinishScript(const ScriptOutcome& outcome)
{
    m_bScriptRunning = false;
    FlushSavesIfChanged();
    rapidjson::Value message(outcome.strMessage.c_str(), static_cast<rapidjson::SizeType>(outcome.strMessage.size()));
    const std::string strJson = "{\"status\":" + std::to_string(outcome.nExitStatus) +
                                ",\"quit\":" + (outcome.bQuit ? "true" : "false") +
                                ",\"message\":" + JsonToText(message, outcome.strMessage.size() + 16) + "}";
    PageReport("script", strJson.c_str());
}

void WebHost::BeginScriptedFrame()
{
    // Only the script speaks to a scripted run; the player's input would make it a different game.
    m_vecEvents.clear();
    m_pump.Poll(m_vecEvents);
}

void WebHost::EndScriptedFrame(bool bDrew)
{
    if (bDrew)
    {
        CheckGlErrors();
        // A headless script draws a few frames only (the menu's first, screenshots): the page's start-up cover
        // goes with the first of them, or it would stay over the canvas for good.
        ReportFirstFrameOnce();
    }
    ReportMenuOnce();
    FlushSavesIfChanged();
}

void WebHost::CheckGlErrors()
{
    if (!m_bGlCheck) return;
    for (GLenum eError = glGetError(); eError != GL_NO_ERROR; eError = glGetError())
    {
        char szText[96];
        std::snprintf(szText, sizeof szText, "GL error 0x%04x after frame %llu", static_cast<unsigned>(eError),
                      static_cast<unsigned long long>(Director::GetInstance().GetTotalFrames()));
        PageReport("glerror", szText);
    }
}

void WebHost::PumpEvents()
{
    m_vecEvents.clear();
    m_pump.Poll(m_vecEvents);
    for (const HostEvent& event : m_vecEvents)
    {
        switch (event.eKind)
        {
        case eHostEvent::eHostEventTouch:
            m_pEmbedding->Touch(event.nFinger, ToSeamPhase(event.ePhase), event.v2Point.x, event.v2Point.y);
            break;
        case eHostEvent::eHostEventKeyBack:
            m_pEmbedding->KeyBack();
            break;
        case eHostEvent::eHostEventResize:
            ReportSurfaceSize();
            break;
        case eHostEvent::eHostEventExposed: // the canvas keeps its last picture
        case eHostEvent::eHostEventBackground:
        case eHostEvent::eHostEventForeground:
            // The page reports the tab's visibility as it changes (PageHidden); SDL's copy of it arrives only
            // with the next animation frame, after the tab is back.
        case eHostEvent::eHostEventQuit:
            break;
        }
    }
}

void WebHost::FlushSavesIfChanged()
{
    m_saves.Pump();
}

void WebHost::PageHidden(bool bHidden)
{
    if (!m_pEmbedding || m_bLeft) return;
    if (bHidden)
        m_pEmbedding->Background();
    else
        m_pEmbedding->Foreground();
    FlushSavesIfChanged();
    Wake();
}

void WebHost::BrowserBack()
{
    if (!m_pEmbedding || m_bLeft) return;
    m_pEmbedding->KeyBack();
    ReportExitRequests();
    Wake();
}

void WebHost::LeaveTab()
{
    if (m_bLeft) return;
    m_bLeft = true;
    m_bScriptRunning = false;
    if (m_nWakeTimer != 0) emscripten_clear_timeout(m_nWakeTimer); // asleep: no timer brings the loop back
    m_nWakeTimer = 0;
    emscripten_cancel_main_loop();
    if (!m_pEmbedding) return;
    // As when the tab hides: the music stops and the store's writer finishes what it was handed.
    m_pEmbedding->Background();
    SettingsStore::GetInstance().Flush();
    FlushSavesIfChanged();
}
