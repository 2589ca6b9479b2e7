#pragma once
// The desktop host: a window (or the offscreen driver) with a GLES2 context, the frame loop, input, lifecycle
// notifications, the script runner's target and the frame benchmark.
//
// Time: script commands move time in fixed 1/60 s frames, and such a frame does not begin while the texture
// loader still holds earlier requests, so a script gives the same result on any machine (headless runs move
// only that way). Headless frames are not drawn (nothing would see them); screenshots and benchmark frames
// draw. Interactive windowed frames advance by the real time between frames, paced to the director's frame
// interval, and do not wait for the loader.

#include "engine/platform/Application.h"
#include "engine/platform/SdlEventPump.h"
#include "engine/platform/SdlGLView.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "hosts/desktop/CommandLine.h"
#include "hosts/desktop/FrameStats.h"
#include "hosts/desktop/ScriptRunner.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DesktopHost : public ScriptTarget
{
public:
    using ApplicationFactory = std::function<std::unique_ptr<Application>()>;

    DesktopHost(CommandLine options, std::string strProgramPath);
    ~DesktopHost() override;
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // The whole run, from configuration to shutdown; the process exit status.
    int Run(const ApplicationFactory& fnCreateApplication);

    // <binary>/../../res (the build tree), else <binary>/../share/pentavo/res, else the configured install
    // prefix's; the first that exists (the build-tree one when none does).
    static std::string FindDefaultAssetsDir(const std::string& strProgramPath);

    // --- ScriptTarget --------------------------------------------------------------------------------------
    void Touch(int nId, eAutomationTouch ePhase, Vec2 v2World) override;
    void RunFrames(int nFrames) override;
    void KeyBack() override;
    void EnterBackground() override;
    void EnterForeground() override;
    void SetToday(int nYear, int nMonth, int nDay) override;
    bool LocateNode(const std::string& strPath, Vec2& v2Centre, std::string& strWhy) override;
    bool WriteScreenshot(const std::string& strFile, std::string& strWhy) override;
    void BuildDump(rapidjson::Document& doc) override;
    bool IsClosing() const override { return m_bCloseRequested; }

private:
    bool Configure();
    bool Launch(const ApplicationFactory& fnCreateApplication);
    void Shutdown();
    // False (with a message on stderr) for a windowed run nobody could see: no display, no script.
    bool CheckDisplay() const;

    // One frame: the loader catch-up (scripted frames), Tick unless the animation is stopped, and drawing.
    void StepFrame(float fDelta, bool bDraw, bool bWaitForLoader);
    void DrawFrame();
    void WaitForLoader();
    void PumpEvents();
    void HandleEvent(const HostEvent& event);
    void HandleResize();
    // Sleeps until the next frame is due (windowed runs).
    void PaceFrame();

    int RunInteractive();
    void RunBench(int nFrames);

    CommandLine m_options;
    std::string m_strProgramPath;
    std::unique_ptr<Application> m_pApplication;
    std::unique_ptr<SdlGLView> m_pView;
    Renderer m_renderer;
    RenderQueue m_queue;
    SdlEventPump m_pump;
    std::vector<HostEvent> m_vecEvents;
    bool m_bLaunched = false;
    bool m_bCloseRequested = false;
    uint64_t m_nNextFrameDue = 0; // SDL performance counter
};
