#pragma once
// Wall-clock marks of one launch, for the start-up benchmark: process start (the exec, when the benchmark that
// started the process says when that was; otherwise as close as static initialisation gets), the launch handed to the
// application, the loading screen's own pictures decoded, the loading scene built, the first and the last preload
// delivered, the end of the loading scene's fixed wait, and the main menu's first frame: entered, and drawn (the GL
// work finished). Nothing in the game depends on them; they only feed the dump and the benchmark's report.

#include <chrono>

class LaunchTimes
{
public:
    using Clock = std::chrono::steady_clock;

    static LaunchTimes& GetInstance();

    void MarkLaunchBegin() { Mark(m_tLaunchBegin); }
    void MarkLoadingPicturesBegin() { Mark(m_tLoadingPicturesBegin); }
    void MarkLoadingPicturesEnd() { Mark(m_tLoadingPicturesEnd); }
    void MarkLoadingBuilt() { Mark(m_tLoadingBuilt); }
    void MarkFirstPreload() { Mark(m_tFirstPreload); }
    void MarkPreloadDone() { Mark(m_tPreloadDone); }
    void MarkWaitOver() { Mark(m_tWaitOver); }
    void MarkMenuFrame() { Mark(m_tMenuFrame); }
    void MarkMenuDrawn() { Mark(m_tMenuDrawn); }

    // Milliseconds from the process start to each mark; negative while the mark has not been reached.
    double LaunchBeginMs() const { return Since(m_tLaunchBegin); }
    double LoadingPicturesBeginMs() const { return Since(m_tLoadingPicturesBegin); }
    double LoadingPicturesEndMs() const { return Since(m_tLoadingPicturesEnd); }
    double LoadingBuiltMs() const { return Since(m_tLoadingBuilt); }
    double FirstPreloadMs() const { return Since(m_tFirstPreload); }
    double PreloadDoneMs() const { return Since(m_tPreloadDone); }
    double WaitOverMs() const { return Since(m_tWaitOver); }
    double MenuFrameMs() const { return Since(m_tMenuFrame); }
    double MenuDrawnMs() const { return Since(m_tMenuDrawn); }
    // True when the start is the exec of the process (PENTAVO_EXEC_MONOTONIC_NS), not its static initialisation.
    bool StartsAtExec() const { return m_bStartsAtExec; }

    Clock::time_point GetStart() const { return m_tStart; }

private:
    LaunchTimes();
    // Only the first time counts: later menus are not the launch's.
    static void Mark(Clock::time_point& t)
    {
        if (t == Clock::time_point())
            t = Clock::now();
    }
    double Since(Clock::time_point t) const;

    Clock::time_point m_tStart;
    bool m_bStartsAtExec = false;
    Clock::time_point m_tLaunchBegin;
    Clock::time_point m_tLoadingPicturesBegin;
    Clock::time_point m_tLoadingPicturesEnd;
    Clock::time_point m_tLoadingBuilt;
    Clock::time_point m_tFirstPreload;
    Clock::time_point m_tPreloadDone;
    Clock::time_point m_tWaitOver;
    Clock::time_point m_tMenuFrame;
    Clock::time_point m_tMenuDrawn;
};
