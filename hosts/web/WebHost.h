#pragma once
// The browser host: the page owns the loop, so this host does one animation frame at a time when the browser asks
// (emscripten_set_main_loop on requestAnimationFrame) and drives the game through the embedding seam, as the
// desktop host and the phone's app shell do.
//
// - The canvas is SDL's window, made with the window's size in CSS pixels; SDL sizes its drawable at the device
//   pixel ratio, and a browser resize (an orientation change too) goes to the seam: the running scene keeps its
//   layout, the next one is laid out for the new size.
// - Input comes through SDL's event pump (mouse and touches as fingers 0 and 1, Escape as the back key); the
//   browser's back button and the tab's visibility arrive from the page (BrowserBack, PageHidden).
// - Saves: the data directory is IndexedDB-backed (mounted by the page before main); after a frame in which
//   settings.db changed, the page flushes the file system to IndexedDB.
// - A still screen sleeps: while the game is quiet (Embedding::GetQuietSeconds) the loop is paused, so the
//   browser runs no animation frame and the tab costs nothing; the page wakes it for input, a resize or a file,
//   a timer for the game's next scheduled call, and the ticks the sleep stepped over run on waking, as the
//   desktop host does.
// - A script (the page's ?script=) runs a slice of commands per animation frame, with the desktop's commands and
//   dump; its outcome goes to the page for the browser tests.

#include "engine/platform/Embedding.h"
#include "hosts/common/SeamScriptTarget.h"
#include "hosts/desktop/CommandLine.h"
#include "hosts/sdl/SdlEventPump.h"
#include "hosts/sdl/SdlGLView.h"
#include "hosts/web/WebSaves.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class WebHost : public SeamScriptTarget
{
public:
    using ApplicationFactory = std::function<std::unique_ptr<Application>()>;

    // bGlCheck: call glGetError after every drawn frame and report each error to the page (browser tests).
    WebHost(CommandLine options, bool bGlCheck);
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // Configures, launches, parses the script (when there is one) and hands the loop to the browser.
    // False when the game could not start (the page is told why).
    bool Start(const ApplicationFactory& fnCreateApplication);

    // One animation frame, called by the browser.
    void AnimationFrame();
    // From the page: the tab was hidden or shown; the browser's back button.
    void PageHidden(bool bHidden);
    void BrowserBack();
    // From the page: something the game may want to see happened (input, a resize, a file arrived): a loop asleep
    // through a still screen takes animation frames again.
    void Wake();
    // Every frame drawn (the redraw benchmark's other side) or only changed ones.
    void SetRedrawAlways(bool bAlways);
    // From the page: another tab takes the game over. The game goes to the background (its store flushes), every
    // save goes to the page, and the loop stops for good; nothing reaches the game afterwards, so this tab writes
    // no save any more (pentavo-tabs.js).
    void LeaveTab();
    bool HasLeft() const { return m_bLeft; }

    // The state dump as JSON text, at any moment (browser tests read the game between real inputs).
    std::string DumpText();

    static WebHost* GetCurrent();

    // Script touches also go to the page (world units): a browser test replays them as real touch events.
    void Touch(int nId, eAutomationTouch ePhase, Vec2 v2World) override;

protected:
    void BeginScriptedFrame() override;
    void EndScriptedFrame(bool bDrew) override;
    bool DrawsScriptedFrames() const override { return !m_options.bHeadless; }

private:
    void Configure();
    void CheckGlErrors();
    // Tells the page once when the first frame is on the canvas (its start-up cover goes).
    void ReportFirstFrameOnce();
    // Tells the page once when the main menu has shown (the start-up figure).
    void ReportMenuOnce();
    void PumpEvents();
    void ReportSurfaceSize();
    void RunScriptSlice();
    void FinishScript(const ScriptOutcome& outcome);
    // Hands the page every saved file that changed since the last time, for IndexedDB.
    void FlushSavesIfChanged();
    // The game asked to leave (the back key on the main menu): the page leaves as the phone leaves the app.
    void ReportExitRequests();
    // After a frame: while the game is quiet, no animation frames until input, a file or its next timer.
    void SleepIfQuiet(double fTickMs);
    // The ticks a sleep stepped over, run on waking; the frame's own step.
    float CatchUp(double fElapsedSeconds);

    CommandLine m_options;
    bool m_bGlCheck = false;
    std::unique_ptr<Embedding> m_pEmbedding;
    std::unique_ptr<SdlGLView> m_pView;
    SdlEventPump m_pump;
    std::vector<HostEvent> m_vecEvents;
    double m_fLastFrameMs = 0.0;
    bool m_bFirstFrameReported = false;
    bool m_bMenuReported = false;
    int m_nExitRequestsReported = 0;
    bool m_bAsleep = false;
    double m_fSleptQuiet = 0.0; // how long the last sleep meant to last, seconds
    long m_nWakeTimer = 0;      // emscripten_set_timeout's id while asleep with a timer due

    std::unique_ptr<ScriptRunner> m_pRunner;
    std::vector<ScriptCommand> m_vecScript;
    size_t m_nNextCommand = 0;
    bool m_bScriptRunning = false;
    bool m_bLeft = false;

    WebSaves m_saves;
};
