#pragma once
// The shell's part of the desktop host's automation: dump fields of the loading scene, the dialog manager and
// the launch ("loading", "ui", "launch"), and the script command `startup_bench`, which prints the start-up
// benchmark: process start to the main menu's first drawn frame, without the loading scene's fixed wait, against
// reading, unscrambling and decoding the same pictures on one thread in the same run.

#include <string>

struct StartupBenchFigures
{
    int nFiles = 0;
    int nFailed = 0;
    double fMenuFrameMs = -1.0;  // process start to the end of the menu's first drawn frame (glFinish)
    bool bFromExec = false;      // the start is the exec (given by the benchmark), not static initialisation
    double fWaitMs = -1.0;       // the last preload delivered to the end of the fixed wait
    double fStartupMs = -1.0;    // fMenuFrameMs - fWaitMs
    double fSingleThreadMs = 0.0; // the same files read + unscrambled + decoded one after the other
    double fSingleThreadLoadingMs = 0.0; // of which the loading screen's own four pictures
    double fRatio = 0.0;         // fStartupMs / fSingleThreadMs
    // Where the start-up went: before the application heard of the launch (the host's window and context), the
    // launch steps, and the loading phase (the scene built to the last preload delivered: the loader thread's
    // reading, unscrambling and decoding plus the textures made on the main thread).
    double fHostMs = -1.0;
    double fLaunchMs = -1.0;
    double fLoadingPicturesMs = -1.0; // of the launch steps, the loading screen's four pictures (decoded on the main thread)
    double fLoadingPhaseMs = -1.0;
    double fMenuBuildMs = -1.0; // the end of the fixed wait to the menu entered
    double fMenuDrawMs = -1.0;  // the menu entered to its first frame drawn
    double fLoadingRatio = 0.0; // fLoadingPhaseMs / fSingleThreadMs
};

// Times the single-thread pass now and combines it with the launch's marks.
StartupBenchFigures RunStartupBench();
std::string FormatStartupBench(const StartupBenchFigures& figures);

// Whether the dump's "launch" carries the launch's wall-clock marks (off by default: they differ every run).
void SetDumpLaunchTimes(bool bOn);

// Registers the dump writer and the command (idempotent).
void RegisterShellAutomation();
