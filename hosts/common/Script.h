#pragma once
// The host's script language: one command per line, blank lines and '#' comment lines ignored. The whole file is
// checked before the first command runs, so a typo on the last line fails at once instead of after a long run.

#include "engine/core/Math.h"

#include <functional>
#include <string>
#include <vector>

enum class eScriptOp
{
    eScriptOpWait,
    eScriptOpDown,
    eScriptOpMove,
    eScriptOpUp,
    eScriptOpDown2,
    eScriptOpUp2,
    eScriptOpTap,
    eScriptOpTapNode,
    eScriptOpDrag,
    eScriptOpKeyBack,
    eScriptOpBackground,
    eScriptOpForeground,
    eScriptOpToday,
    eScriptOpResize,
    eScriptOpScreenshot,
    eScriptOpDump,
    eScriptOpExpect,
    eScriptOpQuit,
    eScriptOpHook, // a command the game registered (drop, place)
};

struct ScriptCommand
{
    int nLine = 0;       // 1-based line in the file
    std::string strText; // the line as written, trimmed
    eScriptOp eOp = eScriptOp::eScriptOpQuit;
    Vec2 v2From;          // touch, tap, drag start
    Vec2 v2To;            // drag end
    int nFrames = 0;      // wait, drag
    std::string strArg;   // tapnode path, screenshot/dump file, expect pointer, hook name
    std::string strValue; // expect: the JSON literal
    int nYear = 0, nMonth = 0, nDay = 0;
    int nWidth = 0, nHeight = 0; // resize: the drawable in pixels
    std::vector<std::string> vecWords; // hook arguments
};

struct ScriptParseResult
{
    bool bOk = false;
    std::vector<ScriptCommand> vecCommands;
    std::string strError; // "<name>:<line>: <what> in '<text>'"
};

// Frames a duration in seconds takes at 1/60 s per frame, rounded to the nearest frame.
int SecondsToFrames(float fSeconds);

// fnIsExtraCommand names the commands registered by the game; anything else unknown is an error.
ScriptParseResult ParseScript(const std::string& strText, const std::string& strScriptName,
                              const std::function<bool(const std::string&)>& fnIsExtraCommand);
