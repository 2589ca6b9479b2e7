#pragma once
// The desktop host's command line. Parsing is pure (no SDL, no files) so the rules can be tested on their own.

#include "hosts/common/TextParse.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CommandLine
{
    bool bHeadless = false;
    std::string strAssetsDir;      // empty: the default next to the binary or in the install prefix
    std::string strDataDir;        // empty: $XDG_DATA_HOME/pentavo
    std::optional<uint32_t> nSeed; // unset: the generator seeds itself from std::random_device
    std::optional<int> nTodayYear, nTodayMonth, nTodayDay;
    int nWindowWidth = 540;
    int nWindowHeight = 960;
    bool bServicesNone = false; // --services none
    bool bReliveOffer = false;
    bool bShowcase = false; // the engine showcase instead of the game
    std::string strScript;
    int nBenchFrames = 0; // 0: no benchmark
    bool bShowRedraws = false;  // tint each drawn frame's corner (also PENTAVO_SHOW_REDRAWS=1)
    bool bRedrawAlways = false; // draw every frame, as before redraw on change (also PENTAVO_REDRAW_ALWAYS=1)
    bool bCheckRedraws = false; // check that every undrawn frame would have drawn the same picture
    bool bDumpTimes = false;    // dumps carry the launch's wall-clock marks
    int nBenchRedrawSeconds = 0; // 0: no redraw benchmark
    bool bHelp = false;
    bool bVersion = false;
};

struct CommandLineResult
{
    bool bOk = false;
    CommandLine options;
    std::string strError; // names the offending argument when !bOk
};

// vecArgs without the program name. Accepts "--name value" and "--name=value".
CommandLineResult ParseCommandLine(const std::vector<std::string>& vecArgs);

std::string GetUsageText();
std::string GetVersionText();
