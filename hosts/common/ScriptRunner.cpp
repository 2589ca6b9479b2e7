/*
 * Plays a parsed script on a target, one command at a time, and turns the first failure into an
 * exit status and a message naming the script line. Run calls RunCommand, which lets
 * RunCommandOnly do the work and then asks AutomationHooks for a watch fault. Touches, frames and
 * lifecycle calls go straight to the target; dump and expect first have it build a JSON document,
 * which is written to a file or compared by JsonValuesMatch. The runner itself holds just the
 * target and the script name, so it carries nothing from one command to the next.
 */
#include "hosts/common/ScriptRunner.h"

#include <rapidjson/pointer.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <unistd.h>

// Walks both values together and gives up at the first difference. Arrays must agree in length and
// order, objects in member count and in the value under each expected name.
bool JsonValuesMatch(const rapidjson::Value& actual, const rapidjson::Value& expected)
{
    if (actual.IsNumber() && expected.IsNumber())
    {
        // Going through double would merge large whole numbers: 9007199254740993 and
        // 9007199254740992 become the same double.
        if (!actual.IsDouble() && !expected.IsDouble())
            return actual == expected; // exact for whole numbers, including 64-bit ones
        const double a = actual.GetDouble();
        const double b = expected.GetDouble();
        // The floor of 1.0 makes the tolerance absolute near zero: 0 matches 0.0000005, while
        // around 2000 the allowed gap is 0.002.
        return std::fabs(a - b) <= 1e-6 * std::max({1.0, std::fabs(a), std::fabs(b)});
    }
    // RapidJSON has separate types for true and false, so unequal booleans already part here.
    if (actual.GetType() != expected.GetType()) return false;
    if (actual.IsArray())
    {
        if (actual.Size() != expected.Size()) return false;
        for (rapidjson::SizeType i = 0; i < actual.Size(); ++i)
            if (!JsonValuesMatch(actual[i], expected[i])) return false;
        return true;
    }
    if (actual.IsObject())
    {
        // Equal counts catch members the expected literal does not name; the lookup below catches
        // the ones missing from the dump.
        if (actual.MemberCount() != expected.MemberCount()) return false;
        for (auto it = expected.MemberBegin(); it != expected.MemberEnd(); ++it)
        {
            const auto itActual = actual.FindMember(it->name);
            if (itActual == actual.MemberEnd() || !JsonValuesMatch(itActual->value, it->value)) return false;
        }
        return true;
    }
    return actual == expected;
}

std::string JsonToText(const rapidjson::Value& value, size_t nMaxChars)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    std::string str(buffer.GetString(), buffer.GetSize());
    // A 305-byte text with a limit of 300 comes out 303 bytes long, since the dots are added after
    // the cut.
    if (str.size() > nMaxChars) str = str.substr(0, nMaxChars) + "...";
    return str;
}

std::string DumpToText(const rapidjson::Document& doc)
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 2);
    doc.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

ScriptRunner::ScriptRunner(ScriptTarget& target, std::string strScriptName)
    : m_target(target), m_strScriptName(std::move(strScriptName))
{
}

ScriptOutcome ScriptRunner::Run(const std::vector<ScriptCommand>& vecCommands)
{
    for (const ScriptCommand& cmd : vecCommands)
    {
        // Asked before each command, so closing the window ends the run with the default outcome:
        // status 0 and bQuit false.
        if (m_target.IsClosing()) break;
        ScriptOutcome outcome = RunCommand(cmd);
        if (outcome.nExitStatus != kExitDone || outcome.bQuit) return outcome;
    }
    return {};
}

ScriptOutcome ScriptRunner::Fail(const ScriptCommand& cmd, int nStatus, const std::string& strWhy) const
{
    ScriptOutcome outcome;
    outcome.nExitStatus = nStatus;
    outcome.strMessage =
        m_strScriptName + ":" + std::to_string(cmd.nLine) + ": " + strWhy + " in '" + cmd.strText + "'";
    return outcome;
}

// The fault is taken after the command has finished, so the remaining frames of a long wait still
// run before the line fails.
ScriptOutcome ScriptRunner::RunCommand(const ScriptCommand& cmd)
{
    ScriptOutcome outcome = RunCommandOnly(cmd);
    // A fault the watch saw during the command's frames fails this line, whatever the command itself said.
    const std::string strFault = AutomationHooks::GetInstance().TakeWatchFault();
    if (!strFault.empty()) return Fail(cmd, kExitExpectFailed, "watch: " + strFault);
    return outcome;
}

ScriptOutcome ScriptRunner::RunCommandOnly(const ScriptCommand& cmd)
{
    using eTouch = eAutomationTouch;
    switch (cmd.eOp)
    {
    case eScriptOp::eScriptOpWait:
        m_target.RunFrames(cmd.nFrames);
        break;
    case eScriptOp::eScriptOpDown:
        // A touch command runs no frame here: a `down` and an `up` without a `wait` between them
        // reach the target with no frame in between.
        m_target.Touch(0, eTouch::eAutomationTouchDown, cmd.v2From);
        break;
    case eScriptOp::eScriptOpMove:
        m_target.Touch(0, eTouch::eAutomationTouchMove, cmd.v2From);
        break;
    case eScriptOp::eScriptOpUp:
        m_target.Touch(0, eTouch::eAutomationTouchUp, cmd.v2From);
        break;
    case eScriptOp::eScriptOpDown2:
        m_target.Touch(1, eTouch::eAutomationTouchDown, cmd.v2From);
        break;
    case eScriptOp::eScriptOpUp2:
        m_target.Touch(1, eTouch::eAutomationTouchUp, cmd.v2From);
        break;
    case eScriptOp::eScriptOpTap:
    case eScriptOp::eScriptOpTapNode:
    {
        Vec2 v2At = cmd.v2From;
        std::string strWhy;
        // The node is looked up before the first touch, so a path that fails leaves no finger
        // down.
        if (cmd.eOp == eScriptOp::eScriptOpTapNode && !m_target.LocateNode(cmd.strArg, v2At, strWhy))
            return Fail(cmd, kExitBadScript, strWhy);
        m_target.Touch(0, eTouch::eAutomationTouchDown, v2At);
        m_target.RunFrames(1);
        m_target.Touch(0, eTouch::eAutomationTouchUp, v2At);
        break;
    }
    case eScriptOp::eScriptOpDrag:
    {
        // One move per frame, the last one on the end point; a zero duration still moves once.
        const int nSteps = std::max(1, cmd.nFrames);
        m_target.Touch(0, eTouch::eAutomationTouchDown, cmd.v2From);
        for (int i = 1; i <= nSteps; ++i)
        {
            m_target.RunFrames(1);
            const float f = static_cast<float>(i) / static_cast<float>(nSteps);
            // With 4 steps from x = 0 to x = 8 the moves land on 2, 4, 6 and 8; the last uses v2To
            // itself, so float rounding cannot leave the finger beside the end point.
            const Vec2 v2At = i == nSteps ? cmd.v2To : cmd.v2From + (cmd.v2To - cmd.v2From) * f;
            m_target.Touch(0, eTouch::eAutomationTouchMove, v2At);
        }
        m_target.Touch(0, eTouch::eAutomationTouchUp, cmd.v2To);
        break;
    }
    case eScriptOp::eScriptOpKeyBack:
        m_target.KeyBack();
        break;
    case eScriptOp::eScriptOpBackground:
        m_target.EnterBackground();
        break;
    case eScriptOp::eScriptOpForeground:
        m_target.EnterForeground();
        break;
    case eScriptOp::eScriptOpToday:
        m_target.SetToday(cmd.nYear, cmd.nMonth, cmd.nDay);
        break;
    case eScriptOp::eScriptOpResize:
    {
        std::string strWhy;
        if (!m_target.Resize(cmd.nWidth, cmd.nHeight, strWhy)) return Fail(cmd, kExitBadScript, strWhy);
        break;
    }
    case eScriptOp::eScriptOpScreenshot:
    {
        std::string strWhy;
        if (!m_target.WriteScreenshot(cmd.strArg, strWhy)) return Fail(cmd, kExitBadScript, strWhy);
        break;
    }
    case eScriptOp::eScriptOpDump:
        return Dump(cmd);
    case eScriptOp::eScriptOpExpect:
        return Expect(cmd);
    case eScriptOp::eScriptOpQuit:
    {
        ScriptOutcome outcome;
        outcome.bQuit = true;
        return outcome;
    }
    case eScriptOp::eScriptOpHook:
    {
        // The target is handed over as the driver, so a registered command can send touches and
        // run frames of its own; its nonzero status is passed on unchanged.
        const AutomationResult result = AutomationHooks::GetInstance().RunCommand(cmd.strArg, m_target, cmd.vecWords);
        if (result.nExitStatus != 0)
            return Fail(cmd, result.nExitStatus,
                        result.strMessage.empty() ? cmd.strArg + " failed" : result.strMessage);
        break;
    }
    }
    return {};
}

ScriptOutcome ScriptRunner::Dump(const ScriptCommand& cmd)
{
    rapidjson::Document doc;
    doc.SetObject();
    m_target.BuildDump(doc);
    // Written beside it and renamed over it, so that a game killed during the dump leaves the previous dump or
    // this one whole, never an empty or cut file. No fsync: this runs on the main thread between frames, and a
    // dump only has to survive the process, not the machine.
    const std::string strTemp = cmd.strArg + ".tmp-" + std::to_string(::getpid());
    std::ofstream file(strTemp, std::ios::binary | std::ios::trunc);
    const std::string strText = DumpToText(doc);
    file.write(strText.data(), static_cast<std::streamsize>(strText.size()));
    // Closed before the test below, so that an error in the final flush also shows in the stream's
    // state.
    file.close();
    // A failed write short-circuits the rename, which leaves the previous dump in place.
    if (!file || std::rename(strTemp.c_str(), cmd.strArg.c_str()) != 0)
    {
        std::remove(strTemp.c_str());
        return Fail(cmd, kExitBadScript, "the dump could not be written to '" + cmd.strArg + "'");
    }
    return {};
}

ScriptOutcome ScriptRunner::Expect(const ScriptCommand& cmd)
{
    rapidjson::Document docExpected;
    docExpected.Parse(cmd.strValue.c_str(), cmd.strValue.size());
    const rapidjson::Pointer pointer(cmd.strArg.c_str(), cmd.strArg.size());
    if (docExpected.HasParseError() || !pointer.IsValid())
        return Fail(cmd, kExitBadScript, "expect needs a JSON pointer and a JSON value");

    rapidjson::Document doc;
    doc.SetObject();
    m_target.BuildDump(doc);
    // Null when the path names nothing, so expecting a JSON null fails on an absent member and
    // passes on a member that holds null.
    const rapidjson::Value* pActual = pointer.Get(doc);
    if (pActual && JsonValuesMatch(*pActual, docExpected)) return {};
    const std::string strActual = pActual ? JsonToText(*pActual) : "(absent)";
    return Fail(cmd, kExitExpectFailed,
                "expect " + cmd.strArg + ": expected " + JsonToText(docExpected) + ", actual " + strActual);
}
