#pragma once
// The seam through which the game extends the desktop host's automation: fields added to the state dump and
// script commands of its own (`drop`, `place`). The engine and the host know nothing of the game; the game
// registers here when it launches, and the host's script runner looks commands up by name.
//
// Everything here runs on the main thread.

#include "engine/core/Math.h"

#include <rapidjson/document.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

enum class eAutomationTouch
{
    eAutomationTouchDown = 0,
    eAutomationTouchMove = 1,
    eAutomationTouchUp = 2,
};

// What a command may do to the running game: feed touches and let time pass, exactly as script lines do.
class AutomationDriver
{
public:
    static constexpr float kFrameSeconds = 1.0f / 60.0f;

    virtual ~AutomationDriver() = default;
    // World units of the visible screen, origin bottom-left; finger 0 is the first finger.
    virtual void Touch(int nId, eAutomationTouch ePhase, Vec2 v2World) = 0;
    // Runs whole frames of kFrameSeconds each (headless: after the texture loader has caught up).
    virtual void RunFrames(int nFrames) = 0;
};

// Exit status 0 means the command worked; 2 a bad command line (wrong arguments, nothing to act on), 3 a failed
// check. The message names what was wrong; the runner prefixes it with the script line.
struct AutomationResult
{
    int nExitStatus = 0;
    std::string strMessage;

    static AutomationResult Ok() { return {}; }
    static AutomationResult Fail(int nStatus, std::string strWhy) { return {nStatus, std::move(strWhy)}; }
};

// vecArgs are the words after the command name.
using AutomationCommand =
    std::function<AutomationResult(AutomationDriver& driver, const std::vector<std::string>& vecArgs)>;

// Adds members to the dump's root object. Use the allocator for every value added.
using AutomationDumpWriter = std::function<void(rapidjson::Value& root, rapidjson::Document::AllocatorType& alloc)>;

class AutomationHooks
{
public:
    static AutomationHooks& GetInstance();

    // A command of the script language. A second registration under the same name replaces the first.
    void AddCommand(const std::string& strName, AutomationCommand fnCommand);
    void RemoveCommand(const std::string& strName);
    bool HasCommand(const std::string& strName) const;
    // Runs the command; an unregistered name gives exit status 2.
    AutomationResult RunCommand(const std::string& strName, AutomationDriver& driver,
                                const std::vector<std::string>& vecArgs) const;
    std::vector<std::string> GetCommandNames() const;

    // A writer of dump fields, kept under a name of its own (a second registration replaces the first).
    // Writers run in registration order, after the host has written its own keys, so they may add keys but
    // should not rename the host's.
    void AddDumpWriter(const std::string& strName, AutomationDumpWriter fnWriter);
    void RemoveDumpWriter(const std::string& strName);
    void WriteDump(rapidjson::Value& root, rapidjson::Document::AllocatorType& alloc) const;

    // A check run after every frame a script runs (the monkey's watch): "" while all is well, else the fault. The
    // first fault is kept until taken; the script runner takes it after each command and fails that line.
    void SetFrameWatch(std::function<std::string()> fnWatch);
    void RunFrameWatch();
    std::string TakeWatchFault();

    // Forgets every command, writer and watch (tests run many hosts in one process).
    void Clear();

private:
    AutomationHooks() = default;

    std::map<std::string, AutomationCommand> m_mapCommands;
    std::vector<std::pair<std::string, AutomationDumpWriter>> m_vecDumpWriters;
    std::function<std::string()> m_fnFrameWatch;
    std::string m_strWatchFault;
};
