/*
 * Checks automation scripts from text to effect: ParseScript turns the lines into commands, and
 * ScriptRunner carries them out on a target. The target here is a fake that notes touches, keys
 * and lifecycle calls together with the number of frames run before them, so order and timing can
 * be checked without a window or a clock. Parser tests look at the commands or the error text.
 * Runner tests mostly go through RunText, which parses first, and compare the outcome's status and
 * message with what the fake noted. Game commands sit in a registry shared by the whole process,
 * so the tests that fill it clear it before and after.
 */
#include "hosts/common/Script.h"
#include "hosts/common/AutomationHooks.h"
#include "hosts/common/ScriptRunner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The name t.txt is what the expected messages start with. Without fnExtra no game command is
// known, so a line such as 'drop 0 1 2' is an error.
ScriptParseResult Parse(const std::string& strText, std::function<bool(const std::string&)> fnExtra = nullptr)
{
    return ParseScript(strText, "t.txt", fnExtra);
}

// Records what the runner asks for, with a world the tests can set up.
class FakeTarget : public ScriptTarget
{
public:
    struct Call
    {
        std::string strWhat;
        int nId = 0;
        Vec2 v2At;
        int nFrameAt = 0; // frames run before this call
    };

    void Touch(int nId, eAutomationTouch ePhase, Vec2 v2World) override
    {
        static const char* s_arrNames[] = {"down", "move", "up"};
        // The phase is used as an index, so the names must stay in the order of the enum's values.
        vecCalls.push_back({s_arrNames[static_cast<int>(ePhase)], nId, v2World, nFrames});
    }
    // Frames are only counted, so a 'wait 1' costs no real time and shows up as 60 more in
    // nFrames.
    void RunFrames(int n) override { nFrames += n; }
    void KeyBack() override { vecCalls.push_back({"back", 0, {}, nFrames}); }
    void EnterBackground() override { vecCalls.push_back({"background", 0, {}, nFrames}); }
    void EnterForeground() override { vecCalls.push_back({"foreground", 0, {}, nFrames}); }
    // The date is packed into one number for a single comparison: 2024-03-01 becomes 20240301.
    void SetToday(int y, int m, int d) override { nToday = y * 10000 + m * 100 + d; }
    bool Resize(int nWidth, int nHeight, std::string& strWhy) override
    {
        vecCalls.push_back({"resize" + std::to_string(nWidth) + "x" + std::to_string(nHeight), 0, {}, nFrames});
        // The call is noted before the refusal, so a refused size appears in vecCalls as well. The
        // reason given here turns up in the runner's message.
        if (nWidth > 4000)
        {
            strWhy = "too wide";
            return false;
        }
        return true;
    }
    bool LocateNode(const std::string& strPath, Vec2& v2Centre, std::string& strWhy) override
    {
        if (strPath != "menu/play")
        {
            strWhy = "no node '" + strPath + "'";
            return false;
        }
        v2Centre = {100.0f, 200.0f};
        return true;
    }
    bool WriteScreenshot(const std::string& strFile, std::string&) override
    {
        strScreenshot = strFile;
        return true;
    }
    void BuildDump(rapidjson::Document& doc) override
    {
        doc.Parse(strDump.c_str());
        ++nDumps;
    }

    std::vector<Call> vecCalls;
    int nFrames = 0;
    int nToday = 0;
    int nDumps = 0;
    std::string strScreenshot;
    // This is the state that expect looks into and dump writes. The expect tests rely on its
    // values, among them a member that is present but null, which must be told apart from one that
    // is absent.
    std::string strDump = R"({"scene":"GamePlaySingle","score":12,"x":0.1,"flags":{"a":true,"b":false},
                             "dialogs":["eUIPause"],"nothing":null})";
};

ScriptOutcome RunText(FakeTarget& target, const std::string& strText)
{
    // Only 'drop' counts as a game command here. A parse error is noted with EXPECT because ASSERT
    // needs a function that returns nothing; the parser leaves no commands after an error, so
    // nothing is run then.
    const ScriptParseResult parsed = Parse(strText, [](const std::string& s) { return s == "drop"; });
    EXPECT_TRUE(parsed.bOk) << parsed.strError;
    ScriptRunner runner(target, "t.txt");
    return runner.Run(parsed.vecCommands);
}
} // namespace

TEST(ScriptParser, CommentsAndBlankLinesAreSkippedAndLinesNumbered)
{
    const ScriptParseResult r = Parse("# a comment\n\n   \nwait 1\r\n  # indented comment\ntap 10 20\n");
    ASSERT_TRUE(r.bOk) << r.strError;
    ASSERT_EQ(r.vecCommands.size(), 2u);
    EXPECT_EQ(r.vecCommands[0].nLine, 4);
    EXPECT_EQ(r.vecCommands[0].eOp, eScriptOp::eScriptOpWait);
    EXPECT_EQ(r.vecCommands[0].nFrames, 60);
    EXPECT_EQ(r.vecCommands[1].nLine, 6);
    EXPECT_EQ(r.vecCommands[1].eOp, eScriptOp::eScriptOpTap);
}

// Every white space the word splitter knows is blank, at a line's ends and between words (found by fuzzing: a line
// of a vertical tab alone was read as a command without a name, past the end of its words).
TEST(ScriptParser, EveryKindOfWhiteSpaceIsBlank)
{
    const ScriptParseResult r = Parse("\v\n\f\n \v\t\f\r\nwait\v1\f\nscreenshot\f a b.png\v\n");
    ASSERT_TRUE(r.bOk) << r.strError;
    ASSERT_EQ(r.vecCommands.size(), 2u);
    EXPECT_EQ(r.vecCommands[0].nLine, 4);
    EXPECT_EQ(r.vecCommands[0].nFrames, 60);
    EXPECT_EQ(r.vecCommands[1].strArg, "a b.png");
}

TEST(ScriptParser, AByteOrderMarkIsNoPartOfTheFirstCommand)
{
    // If the three bytes of the UTF-8 mark were kept, the first word would not be 'wait' and the
    // line would fail as an unknown command.
    const ScriptParseResult r = Parse("\xEF\xBB\xBFwait 1\n");
    ASSERT_TRUE(r.bOk) << r.strError;
    EXPECT_EQ(r.vecCommands.size(), 1u);
}

TEST(ScriptParser, EveryCommandOfTheLanguageParses)
{
    const char* szScript = "wait 0.5\ndown 1 2\nmove 3 4\nup 5 6\ndown2 7 8\nup2 9 10\ntap 1 1\n"
                           "tapnode a/b/c\ndrag 0 0 100 100 0.25\nkey back\nbackground\nforeground\n"
                           "today 2025-01-31\nscreenshot out/shot one.png\ndump d.json\n"
                           "expect /flags/gameOver false\nexpect /dialogs [\"eUIPause\", \"eUIRate\"]\nquit\n"
                           "resize 1080x2340\n";
    const ScriptParseResult r = Parse(szScript);
    ASSERT_TRUE(r.bOk) << r.strError;
    ASSERT_EQ(r.vecCommands.size(), 19u);
    EXPECT_EQ(r.vecCommands[0].nFrames, 30);
    EXPECT_EQ(r.vecCommands[7].strArg, "a/b/c");
    EXPECT_EQ(r.vecCommands[8].nFrames, 15);
    EXPECT_EQ(r.vecCommands[8].v2To, Vec2(100.0f, 100.0f));
    EXPECT_EQ(r.vecCommands[12].nMonth, 1);
    EXPECT_EQ(r.vecCommands[13].strArg, "out/shot one.png"); // file names keep their spaces
    // A JSON value may hold spaces, so it runs to the end of the line and not just to the next
    // word.
    EXPECT_EQ(r.vecCommands[16].strValue, "[\"eUIPause\", \"eUIRate\"]");
    EXPECT_EQ(r.vecCommands[17].eOp, eScriptOp::eScriptOpQuit);
    EXPECT_EQ(r.vecCommands[18].eOp, eScriptOp::eScriptOpResize);
    EXPECT_EQ(r.vecCommands[18].nWidth, 1080);
    EXPECT_EQ(r.vecCommands[18].nHeight, 2340);
}

TEST(ScriptParser, WaitsRoundToWholeFrames)
{
    // Rounding to the nearest frame matters because 0.3f lies slightly above 0.3: times 60 it is a
    // little over 18, and rounding up could give 19 frames.
    EXPECT_EQ(SecondsToFrames(0.0f), 0);
    EXPECT_EQ(SecondsToFrames(0.4f), 24);
    EXPECT_EQ(SecondsToFrames(1.0f / 60.0f), 1);
    EXPECT_EQ(SecondsToFrames(0.3f), 18);
    EXPECT_EQ(SecondsToFrames(1.2f), 72);
}

TEST(ScriptParser, BadLinesFailNamingLineAndText)
{
    struct Case
    {
        const char* szLine;
        const char* szWhy;
    };
    // Some lines have the right shape and fail by value: 100000 s is more than a wait may last, 30
    // February is not in the calendar, and 0x1280 is a width of zero. A node path may not have an
    // empty part, so both 'a//b' and '/a' are refused, whereas a JSON pointer needs its leading
    // slash.
    const Case arrCases[] = {
        {"jump 1 2", "unknown command 'jump'"},
        {"drop 0 1 2", "unknown command 'drop'"}, // not registered here
        {"wait", "wait needs"},
        {"wait -1", "wait needs"},
        {"wait 1 2", "wait needs"},
        {"wait soon", "wait needs"},
        {"wait 100000", "wait needs"},
        {"down 1", "down needs two numbers"},
        {"move 1 y", "move needs two numbers"},
        {"tap 1 2 3", "tap needs two numbers"},
        {"drag 0 0 1 1", "drag needs"},
        {"drag 0 0 1 1 -2", "drag needs"},
        {"tapnode", "tapnode needs"},
        {"tapnode a//b", "tapnode needs"},
        {"tapnode /a", "tapnode needs"},
        {"key home", "key knows only 'back'"},
        {"key", "key knows only 'back'"},
        {"quit now", "quit takes no arguments"},
        {"background 1", "background takes no arguments"},
        {"today 2025-02-30", "today needs a date"},
        {"resize", "resize needs WIDTHxHEIGHT"},
        {"resize 720 1280", "resize needs WIDTHxHEIGHT"},
        {"resize 0x1280", "resize needs WIDTHxHEIGHT"},
        {"resize 720x", "resize needs WIDTHxHEIGHT"},
        {"screenshot", "screenshot needs a file name"},
        {"dump", "dump needs a file name"},
        {"expect /score", "expect needs"},
        {"expect score 12", "not a JSON pointer"},
        {"expect /score twelve", "not a JSON value"},
        {"expect /score {\"a\":", "not a JSON value"},
    };
    for (const Case& c : arrCases)
    {
        // The bad line is the third, behind a good one and an empty one. The good ones around it
        // must not survive: one error leaves the whole command list empty, so a script never runs
        // in part because of a typing mistake.
        const ScriptParseResult r = Parse(std::string("wait 1\n\n") + c.szLine + "\nwait 1\n");
        EXPECT_FALSE(r.bOk) << c.szLine;
        EXPECT_TRUE(r.vecCommands.empty());
        // rfind from position 0 can match only at the very start, so this checks the beginning of
        // the message.
        EXPECT_EQ(r.strError.rfind("t.txt:3: ", 0), 0u) << r.strError;
        EXPECT_NE(r.strError.find(c.szWhy), std::string::npos) << r.strError;
        EXPECT_NE(r.strError.find(std::string("'") + c.szLine + "'"), std::string::npos) << r.strError;
    }
}

TEST(ScriptParser, RegisteredGameCommandsParseWithTheirWords)
{
    const ScriptParseResult r = Parse("drop 1 4 5\n", [](const std::string& s) { return s == "drop"; });
    ASSERT_TRUE(r.bOk) << r.strError;
    EXPECT_EQ(r.vecCommands[0].eOp, eScriptOp::eScriptOpHook);
    EXPECT_EQ(r.vecCommands[0].strArg, "drop");
    // The parser asks the callback about the name alone and keeps the words as text. Their number
    // and meaning are left to the handler, so 'drop 1' parses as well and fails only when it is
    // run.
    EXPECT_EQ(r.vecCommands[0].vecWords, (std::vector<std::string>{"1", "4", "5"}));
}

TEST(ScriptRunner, TapIsDownOneFrameUp)
{
    FakeTarget target;
    EXPECT_EQ(RunText(target, "tap 10 20\n").nExitStatus, kExitDone);
    ASSERT_EQ(target.vecCalls.size(), 2u);
    EXPECT_EQ(target.vecCalls[0].strWhat, "down");
    EXPECT_EQ(target.vecCalls[0].nFrameAt, 0);
    EXPECT_EQ(target.vecCalls[1].strWhat, "up");
    // One frame lies between the two calls, so the game gets an update while the finger is down.
    EXPECT_EQ(target.vecCalls[1].nFrameAt, 1);
    EXPECT_EQ(target.vecCalls[1].v2At, Vec2(10.0f, 20.0f));
}

TEST(ScriptRunner, DragMovesOncePerFrameAndEndsOnTheEndPoint)
{
    FakeTarget target;
    EXPECT_EQ(RunText(target, "drag 0 0 90 30 0.05\n").nExitStatus, kExitDone); // 3 frames
    // 0.05 s are 3 frames. After frame k the finger is moved k/3 of the way, to (30, 10), (60, 20)
    // and (90, 30). With the down and the up that makes five calls, and the up comes without a
    // further frame.
    ASSERT_EQ(target.vecCalls.size(), 5u);
    EXPECT_EQ(target.vecCalls[0].strWhat, "down");
    EXPECT_EQ(target.vecCalls[1].v2At, Vec2(30.0f, 10.0f));
    EXPECT_EQ(target.vecCalls[1].nFrameAt, 1);
    EXPECT_EQ(target.vecCalls[2].v2At, Vec2(60.0f, 20.0f));
    EXPECT_EQ(target.vecCalls[3].v2At, Vec2(90.0f, 30.0f));
    EXPECT_EQ(target.vecCalls[4].strWhat, "up");
    EXPECT_EQ(target.vecCalls[4].v2At, Vec2(90.0f, 30.0f));
    EXPECT_EQ(target.nFrames, 3);
}

TEST(ScriptRunner, FingersKeysLifecycleAndDate)
{
    FakeTarget target;
    const ScriptOutcome outcome =
        RunText(target, "down 1 1\ndown2 2 2\nup2 3 3\nmove 4 4\nup 5 5\nkey back\nbackground\nwait 0.5\n"
                        "foreground\ntoday 2024-03-01\nresize 1080x2340\n");
    EXPECT_EQ(outcome.nExitStatus, kExitDone);
    std::ostringstream stream;
    for (const auto& call : target.vecCalls)
        stream << call.strWhat << call.nId << " ";
    // Each entry is the call's name followed by its finger id: down2 and up2 are finger 1, the
    // others 0. The last one is therefore 1080x2340 with the id 0 behind it, not a height of
    // 23400. The wait and the date leave no entry.
    EXPECT_EQ(stream.str(), "down0 down1 up1 move0 up0 back0 background0 foreground0 resize1080x23400 ");
    // Entry 7 is the foreground call. The 30 frames before it are the wait of 0.5 s, so waiting
    // goes on while the game is in the background.
    EXPECT_EQ(target.vecCalls[7].nFrameAt, 30);
    EXPECT_EQ(target.nToday, 20240301);
    // A size the target refuses stops the run as a bad script, naming the line.
    const ScriptOutcome refused = RunText(target, "wait 0.1\nresize 5000x100\nwait 1\n");
    EXPECT_EQ(refused.nExitStatus, kExitBadScript);
    EXPECT_NE(refused.strMessage.find(":2: too wide in 'resize 5000x100'"), std::string::npos) << refused.strMessage;
}

TEST(ScriptRunner, TapnodeTapsTheNodeCentreOrFailsWithStatus2)
{
    FakeTarget target;
    EXPECT_EQ(RunText(target, "tapnode menu/play\n").nExitStatus, kExitDone);
    ASSERT_EQ(target.vecCalls.size(), 2u);
    EXPECT_EQ(target.vecCalls[0].v2At, Vec2(100.0f, 200.0f));

    // A fresh target, because the first still holds the two calls of the good tap. Its empty list
    // at the end shows that a node that is not found gets no touch at all, not even a down.
    FakeTarget other;
    const ScriptOutcome outcome = RunText(other, "wait 1\ntapnode menu/missing\nwait 1\n");
    EXPECT_EQ(outcome.nExitStatus, kExitBadScript);
    EXPECT_EQ(outcome.strMessage.rfind("t.txt:2: no node 'menu/missing'", 0), 0u) << outcome.strMessage;
    EXPECT_EQ(other.nFrames, 60); // stopped at the failing line
    EXPECT_TRUE(other.vecCalls.empty());
}

TEST(ScriptRunner, ExpectComparesJsonLiterals)
{
    // Numbers match by value, so 12.0 equals 12, and the members of an object may come in any
    // order. null matches here because the member is there.
    const char* arrPassing[] = {
        "expect /scene \"GamePlaySingle\"",
        "expect /score 12",
        "expect /score 12.0",
        "expect /x 0.1",
        "expect /flags {\"b\": false, \"a\": true}",
        "expect /dialogs [\"eUIPause\"]",
        "expect /nothing null",
        "expect /flags/a true",
    };
    for (const char* sz : arrPassing)
    {
        FakeTarget target;
        const ScriptOutcome outcome = RunText(target, std::string(sz) + "\n");
        EXPECT_EQ(outcome.nExitStatus, kExitDone) << sz << ": " << outcome.strMessage;
    }
}

TEST(ScriptRunner, ExpectMismatchGivesStatus3NamingPointerExpectedAndActual)
{
    struct Case
    {
        const char* szLine;
        const char* szMessage;
    };
    // Nothing is converted: the text "12" is not the number 12, and null is not 0. Objects and
    // arrays must match as a whole, so naming only some of the members of /flags fails. An absent
    // member is reported as (absent) and not as null.
    const Case arrCases[] = {
        {"expect /score 13", "expect /score: expected 13, actual 12"},
        {"expect /score \"12\"", "expect /score: expected \"12\", actual 12"},
        {"expect /flags/a false", "expect /flags/a: expected false, actual true"},
        {"expect /dialogs []", "expect /dialogs: expected [], actual [\"eUIPause\"]"},
        {"expect /flags {\"a\":true}", "expect /flags: expected {\"a\":true}, actual {\"a\":true,\"b\":false}"},
        {"expect /level 1", "expect /level: expected 1, actual (absent)"},
        {"expect /nothing 0", "expect /nothing: expected 0, actual null"},
    };
    for (const Case& c : arrCases)
    {
        FakeTarget target;
        // The first wait gives 6 frames; had the run gone on past the failing line, the last wait
        // would have made it 66.
        const ScriptOutcome outcome = RunText(target, std::string("wait 0.1\n") + c.szLine + "\nwait 1\n");
        EXPECT_EQ(outcome.nExitStatus, kExitExpectFailed) << c.szLine;
        EXPECT_NE(outcome.strMessage.find(std::string("t.txt:2: ") + c.szMessage), std::string::npos)
            << outcome.strMessage;
        EXPECT_EQ(target.nFrames, 6); // the run stopped at the failure
    }
}

TEST(ScriptRunner, QuitEndsTheRunEarly)
{
    FakeTarget target;
    const ScriptOutcome outcome = RunText(target, "wait 1\nquit\nwait 1\n");
    EXPECT_EQ(outcome.nExitStatus, kExitDone);
    // The status is the same as for a script that reaches its last line, so bQuit is what says
    // that the script asked for the end.
    EXPECT_TRUE(outcome.bQuit);
    EXPECT_EQ(target.nFrames, 60);
}

TEST(ScriptRunner, DumpWritesTheTargetsJson)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "pentavo_host_dump_test.json";
    FakeTarget target;
    EXPECT_EQ(RunText(target, "dump " + path.string() + "\n").nExitStatus, kExitDone);
    std::ifstream file(path);
    std::stringstream stream;
    stream << file.rdbuf();
    rapidjson::Document doc;
    doc.Parse(stream.str().c_str());
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_STREQ(doc["scene"].GetString(), "GamePlaySingle");
    std::filesystem::remove(path);

    FakeTarget other;
    // A dump that cannot be written ends the run with the status of a bad script, not with that of
    // a failed expectation.
    const ScriptOutcome outcome = RunText(other, "dump /nonexistent-dir/x/d.json\n");
    EXPECT_EQ(outcome.nExitStatus, kExitBadScript);
    EXPECT_NE(outcome.strMessage.find("could not be written"), std::string::npos);
}

// A game killed while it dumps leaves the previous dump or the new one whole: a test that reads the dump after a
// kill never finds an empty or cut file.
TEST(ScriptRunner, DumpKilledAtAnyInstantLeavesAWholeFile)
{
    // The process id keeps runs side by side apart. The path is fixed before the fork, so the
    // children write to the very file the parent reads.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("pentavo_host_dump_kill_" + std::to_string(::getpid()) + ".json");
    FakeTarget target;
    // A dump of about a megabyte, so that the kills land inside the write.
    target.strDump = "{\"scene\":\"GamePlaySingle\",\"settings\":{";
    for (int i = 0; i < 40000; ++i)
        target.strDump += (i > 0 ? ",\"map_" : "\"map_") + std::to_string(i) + "\":" + std::to_string(i);
    target.strDump += "}}";
    std::string strScript;
    // 200 dumps in a row keep the child busy while the kills come, the first after about 2 ms and
    // the last after about 59 ms (2000 + 3000 * 19 microseconds).
    for (int i = 0; i < 200; ++i)
        strScript += "dump " + path.string() + "\n";
    const ScriptParseResult parsed = Parse(strScript);
    ASSERT_TRUE(parsed.bOk) << parsed.strError;
    // One whole dump is written first: an early kill may hit the child before it has finished any,
    // and the parent must then still find the older file.
    ASSERT_EQ(RunText(target, "dump " + path.string() + "\n").nExitStatus, kExitDone);

    int nCut = 0;
    for (int nKill = 0; nKill < 20; ++nKill)
    {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            // The commands were parsed before the fork, so the child starts dumping at once. It
            // leaves through _exit, which skips the exit handlers it shares with the parent and
            // keeps it from running the rest of the tests.
            ScriptRunner runner(target, "t.txt");
            runner.Run(parsed.vecCommands);
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(2000 + 3000 * nKill));
        ::kill(pid, SIGKILL);
        // The child is waited for before the file is read, so no write of its own can still be
        // going on.
        int nStatus = 0;
        ::waitpid(pid, &nStatus, 0);
        std::ifstream file(path);
        std::stringstream stream;
        stream << file.rdbuf();
        rapidjson::Document doc;
        doc.Parse(stream.str().c_str());
        // The closing braces come last, so a dump cut at any point does not parse, and neither
        // does an empty file. The other two conditions catch JSON that is whole but not this dump.
        nCut += doc.HasParseError() || !doc.IsObject() || !doc.HasMember("settings") ? 1 : 0;
    }
    EXPECT_EQ(nCut, 0) << "kills left an empty or cut dump";
    // SIGKILL leaves the writer no chance to tidy up. Its temporaries are known by the dump's own
    // name followed by .tmp-, and the process id in that name leaves the files of other runs
    // alone.
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().rfind(path.filename().string() + ".tmp-", 0) == 0)
            std::filesystem::remove(entry.path()); // the killed runs' half-written temporaries
    std::filesystem::remove(path);
}

TEST(ScriptRunner, GameCommandsRunThroughTheHookRegistry)
{
    AutomationHooks& hooks = AutomationHooks::GetInstance();
    hooks.Clear();
    std::vector<std::string> vecSeen;
    hooks.AddCommand("drop",
                     [&](AutomationDriver& driver, const std::vector<std::string>& vecArgs)
                     {
                         vecSeen = vecArgs;
                         // The driver's calls reach the target, so this touch and the two frames
                         // can be read back from the fake below.
                         driver.Touch(0, eAutomationTouch::eAutomationTouchDown, {1.0f, 2.0f});
                         driver.RunFrames(2);
                         // The handler gives only the status and the reason. The runner puts the
                         // file and line in front and the script line behind, which makes
                         // "t.txt:2: drop needs SLOT ROW COL in 'drop 1'".
                         if (vecArgs.size() != 3) return AutomationResult::Fail(2, "drop needs SLOT ROW COL");
                         return AutomationResult::Ok();
                     });
    FakeTarget target;
    EXPECT_EQ(RunText(target, "drop 1 2 3\n").nExitStatus, kExitDone);
    EXPECT_EQ(vecSeen, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(target.nFrames, 2);
    ASSERT_EQ(target.vecCalls.size(), 1u);

    FakeTarget other;
    const ScriptOutcome outcome = RunText(other, "wait 0\ndrop 1\n");
    EXPECT_EQ(outcome.nExitStatus, kExitBadScript);
    EXPECT_EQ(outcome.strMessage, "t.txt:2: drop needs SLOT ROW COL in 'drop 1'");
    // The registry outlives this test, while the handler refers to the local vecSeen, so it must
    // be removed before the function returns.
    hooks.Clear();
}

TEST(ScriptRunner, AFaultTheFrameWatchSawFailsTheLineThatRanTheFrames)
{
    AutomationHooks& hooks = AutomationHooks::GetInstance();
    hooks.Clear();
    int nWatched = 0;
    hooks.SetFrameWatch([&] { return ++nWatched == 3 ? std::string("the dialog eUIPause is open twice") : ""; });
    // A command whose frames run as a host's scripted frames do: the watch after each one.
    hooks.AddCommand("drop",
                     [&](AutomationDriver&, const std::vector<std::string>&)
                     {
                         // In the second drop the first pass meets the fault, and the next one no
                         // longer calls the watch, which is why nWatched stays at 3.
                         for (int i = 0; i < 2; ++i)
                             hooks.RunFrameWatch();
                         return AutomationResult::Ok();
                     });
    FakeTarget target;
    const ScriptOutcome outcome = RunText(target, "drop\ndrop\nkey back\n");
    // The handler itself returned Ok. The runner finds the fault after the command and ends with
    // the status of a failed expectation.
    EXPECT_EQ(outcome.nExitStatus, kExitExpectFailed);
    EXPECT_EQ(outcome.strMessage, "t.txt:2: watch: the dialog eUIPause is open twice in 'drop'");
    EXPECT_TRUE(target.vecCalls.empty()); // the line after the fault never ran
    // The first fault is the one kept: the watch rests until it is taken, and a later run starts clean.
    EXPECT_EQ(nWatched, 3);
    // Already empty, because the runner took the fault to build its message.
    EXPECT_EQ(hooks.TakeWatchFault(), "");
    hooks.Clear();
}

TEST(JsonValuesMatch, NumbersObjectsAndTypes)
{
    auto match = [](const char* szA, const char* szB)
    {
        rapidjson::Document a;
        rapidjson::Document b;
        a.Parse(szA);
        b.Parse(szB);
        return JsonValuesMatch(a, b);
    };
    EXPECT_TRUE(match("12", "12.0"));
    EXPECT_TRUE(match("-3", "-3"));
    // The two differ by about 1.5e-9, which is let pass; the 0.1 between the next pair is not.
    EXPECT_TRUE(match("100.10000000149", "100.1")); // a float written as double
    EXPECT_FALSE(match("100.2", "100.1"));
    // 2^53 + 1 has no double of its own and would be rounded to 2^53, so a comparison as doubles
    // would call these two equal.
    EXPECT_FALSE(match("9007199254740993", "9007199254740992")); // whole numbers compare exactly
    EXPECT_FALSE(match("0", "false"));
    EXPECT_FALSE(match("null", "0"));
    EXPECT_FALSE(match("\"1\"", "1"));
    // The rules hold at every depth: 2 matches 2.0 inside the array. Members may change places,
    // but the elements of an array may not, and a member more on one side is a mismatch.
    EXPECT_TRUE(match("{\"a\":1,\"b\":[1,2]}", "{\"b\":[1,2.0],\"a\":1}"));
    EXPECT_FALSE(match("{\"a\":1}", "{\"a\":1,\"b\":2}"));
    EXPECT_FALSE(match("[1,2]", "[2,1]"));
}
