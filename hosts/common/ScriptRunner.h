#pragma once
// Runs a parsed script against a target: the real host, or a fake one in tests. The runner knows the meaning of
// each command (how many frames, which finger, what is compared); the target knows how to do it.

#include "hosts/common/AutomationHooks.h"
#include "hosts/common/Script.h"

#include <rapidjson/document.h>

#include <string>
#include <vector>

// Exit statuses of a run.
constexpr int kExitDone = 0;
constexpr int kExitBadScript = 2;
constexpr int kExitExpectFailed = 3;

class ScriptTarget : public AutomationDriver
{
public:
    virtual void KeyBack() = 0;
    virtual void EnterBackground() = 0;
    virtual void EnterForeground() = 0;
    virtual void SetToday(int nYear, int nMonth, int nDay) = 0;
    // The window (the drawable) becomes nWidth x nHeight pixels, as if the player had resized it; false with the
    // reason when it could not.
    virtual bool Resize(int nWidth, int nHeight, std::string& strWhy) = 0;
    // The world centre of the node strPath names, or false with the reason (absent, not visible).
    virtual bool LocateNode(const std::string& strPath, Vec2& v2Centre, std::string& strWhy) = 0;
    virtual bool WriteScreenshot(const std::string& strFile, std::string& strWhy) = 0;
    // Fills doc (an empty object on entry) with the state dump.
    virtual void BuildDump(rapidjson::Document& doc) = 0;
    // True once the run should end early (the window was closed): the runner stops before the next command.
    virtual bool IsClosing() const { return false; }
};

struct ScriptOutcome
{
    int nExitStatus = kExitDone;
    bool bQuit = false;     // the script ended with `quit`
    std::string strMessage; // why the run stopped early, naming the line
};

// Compares a dump value with an expected literal: same JSON type and value, object members regardless of order.
// Numbers compare by value (12 equals 12.0) within a relative 1e-6, since dumps carry float game values.
bool JsonValuesMatch(const rapidjson::Value& actual, const rapidjson::Value& expected);
// Compact JSON text of a value, cut at nMaxChars with "...".
std::string JsonToText(const rapidjson::Value& value, size_t nMaxChars = 300);
// The dump as indented JSON text.
std::string DumpToText(const rapidjson::Document& doc);

class ScriptRunner
{
public:
    ScriptRunner(ScriptTarget& target, std::string strScriptName);

    // Runs every command in order and stops at the first failure or at `quit`.
    ScriptOutcome Run(const std::vector<ScriptCommand>& vecCommands);
    // One command; a fault the frame watch saw meanwhile (AutomationHooks::SetFrameWatch) fails it with exit 3.
    ScriptOutcome RunCommand(const ScriptCommand& cmd);

private:
    ScriptOutcome RunCommandOnly(const ScriptCommand& cmd);
    ScriptOutcome Fail(const ScriptCommand& cmd, int nStatus, const std::string& strWhy) const;
    ScriptOutcome Expect(const ScriptCommand& cmd);
    ScriptOutcome Dump(const ScriptCommand& cmd);

    ScriptTarget& m_target;
    std::string m_strScriptName;
};
