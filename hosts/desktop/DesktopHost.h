#pragma once
// The desktop host: a window (or the offscreen driver) with a GLES2 context, the frame loop, input, lifecycle
// notifications, the script runner's target and the frame benchmark. It drives the game through the embedding
// seam only (engine/platform/Embedding.h), exactly as the web host and the phone's app shell do.
//
// Time: script commands move time in fixed 1/60 s frames, and such a frame does not begin while the texture
// loader still holds earlier requests, so a script gives the same result on any machine (headless runs move
// only that way). Headless frames are not drawn (nothing would see them); screenshots and benchmark frames
// draw. Interactive windowed frames advance by the real time between frames, paced to the director's frame
// interval, and do not wait for the loader.

#include "engine/platform/Application.h"
#include "engine/platform/Embedding.h"
#include "hosts/common/SeamScriptTarget.h"
#include "hosts/desktop/CommandLine.h"
#include "hosts/desktop/DataFolderLock.h"
#include "hosts/desktop/FrameStats.h"
#include "hosts/sdl/SdlEventPump.h"
#include "hosts/sdl/SdlGLView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DesktopHost : public SeamScriptTarget
{
public:
    using ApplicationFactory = std::function<std::unique_ptr<Application>()>;

    DesktopHost(CommandLine options, std::string strProgramPath);
    ~DesktopHost() override;
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // The whole run, from configuration to shutdown; the process exit status.
    int Run(const ApplicationFactory& fnCreateApplication);

    // <binary>/../share/pentavo/res (an installed binary, in a bin/ folder) or <binary>/../../res (the build tree)
    // first, then the other, then the configured install prefix's; the first that exists (the first when none does).
    static std::string FindDefaultAssetsDir(const std::string& strProgramPath);

    // A check of the asset root (an empty string: fine; else one line for the player). With a fault Run stops
    // with status 1 before it opens a window.
    void SetAssetCheck(std::function<std::string(const std::string&)> fnCheck) { m_fnCheckAssets = std::move(fnCheck); }

    // --- ScriptTarget --------------------------------------------------------------------------------------
    bool IsClosing() const override { return m_bCloseRequested; }
    // Resizes the window and reports the drawable the window system made of it.
    bool Resize(int nWidth, int nHeight, std::string& strWhy) override;
    bool WriteScreenshot(const std::string& strFile, std::string& strWhy) override;

    // Real-time frames the loop has run (the ticks it caught up on after sleeping through a still screen are
    // not frames of its own).
    uint64_t GetRealTimeFrames() const { return m_nRealTimeFrames; }

protected:
    // Windowed scripted frames take the window's events, are drawn, presented and paced; headless ones only run.
    void BeginScriptedFrame() override;
    void EndScriptedFrame(bool bDrew) override;
    bool DrawsScriptedFrames() const override { return !m_options.bHeadless; }

private:
    int RunGame(const ApplicationFactory& fnCreateApplication);
    bool Configure();
    bool Launch(const ApplicationFactory& fnCreateApplication);
    void Shutdown();
    // False when another game holds the data folder: one line on stderr, and a message box for a windowed run.
    bool LockDataFolder(const std::string& strDataDir);
    // False (with a message on stderr) for a windowed run nobody could see: no display, no script.
    bool CheckDisplay() const;

    void PumpEvents();
    void HandleEvent(const HostEvent& event);
    // The drawable's size to the seam (it may differ from the window's points on high-density displays).
    void ReportSurfaceSize();
    // Sleeps until the next frame is due (windowed runs).
    void PaceFrame();
    // After a real-time frame ticked at nTick (a performance counter): sleeps through a still screen until input
    // comes or the game has something due (QuietFrames.h), returning the sleep it meant (seconds), or paces to
    // the next frame and returns 0.
    double WaitForNextFrame(uint64_t nTick);

    int RunInteractive();
    // Real-time frames until the window closes, the game asks to exit, or fnBetweenFrames (if any) says stop.
    int RunRealTime(const std::function<bool()>& fnBetweenFrames);
    void RunBench(int nFrames);
    // Real-time frames for nSecondsPerSide with redraw on change and as many with every frame drawn, alternated
    // second by second; prints the CPU time and frames of each side.
    void RunRedrawBench(int nSecondsPerSide);

    CommandLine m_options;
    std::string m_strProgramPath;
    std::unique_ptr<Embedding> m_pEmbedding;
    std::unique_ptr<SdlGLView> m_pView;
    SdlEventPump m_pump;
    std::vector<HostEvent> m_vecEvents;
    bool m_bCloseRequested = false;
    std::function<std::string(const std::string&)> m_fnCheckAssets;
    uint64_t m_nNextFrameDue = 0; // SDL performance counter
    uint64_t m_nRealTimeFrames = 0;
    DataFolderLock m_dataLock; // held from before the store opens until its last save is on disk
};
