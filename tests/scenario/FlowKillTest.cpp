// Every player action that stores more than one key is one commit. The headless game plays one flow from a
// prepared save folder and is killed with SIGKILL, at random instants and just after the store's writer begins
// each of its transactions; the save folder is then read the way the next start reads it, and the flow's keys
// must show all of the action or none of it (never the gift day without its hints, never a gift the next
// completion pays again).
//
// PENTAVO_FLOW_KILLS sets the kills per flow (default kDefaultKills) for a longer run by hand.

#include "engine/store/SettingsStore.h"
#include "tests/unit/game_model/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kDefaultKills = 8;

using Settings = std::map<std::string, int>;

// atoi gives 0 for text that isn't a number, so an unset, unreadable, zero or negative setting
// falls back to the default.
int Kills()
{
    const char* sz = std::getenv("PENTAVO_FLOW_KILLS");
    const int n = sz != nullptr ? std::atoi(sz) : 0;
    return n > 0 ? n : kDefaultKills;
}

std::string ScenarioFile(const std::string& strName)
{
    return std::string(PENTAVO_SCENARIO_DIR) + "/" + strName;
}

// "key value" lines, '#' comments: the scenarios' prepared settings.
Settings ReadSettingsFile(const std::string& strName)
{
    Settings map;
    // A file that can't be opened gives no lines and so an empty map, which Prepare treats like a
    // fresh install.
    std::ifstream in(ScenarioFile(strName));
    std::string strLine;
    while (std::getline(in, strLine))
    {
        std::istringstream line(strLine);
        std::string strKey;
        int nValue = 0;
        // A line without both a key and an integer is skipped. When a key comes twice, the later
        // value wins.
        if (strLine.empty() || strLine[0] == '#' || !(line >> strKey >> nValue)) continue;
        map[strKey] = nValue;
    }
    return map;
}

// The store of this process is pointed at the save folder only while the host is not running.
void WriteStore(const std::string& strDir, const Settings& map)
{
    // The folder is chosen before the store is touched, and the store is closed at the end so that
    // the host doesn't share it with this process.
    SettingsStore::SetDataDir(strDir);
    SettingsStore& store = SettingsStore::GetInstance();
    for (const auto& [strKey, nValue] : map)
        store.SetIntegerForKey(strKey, nValue);
    store.Close();
}

Settings ReadStore(const std::string& strDir)
{
    SettingsStore::SetDataDir(strDir);
    // The values are copied into the map before Close, so the result doesn't depend on the store
    // staying open.
    Settings map = SettingsStore::GetInstance().AllValues();
    SettingsStore::GetInstance().Close();
    return map;
}

// The default stands for a key the game hasn't stored yet. The checks below choose it so that a
// missing key reads as the state before the action.
int Get(const Settings& map, const std::string& strKey, int nDefault)
{
    const auto it = map.find(strKey);
    return it == map.end() ? nDefault : it->second;
}

// The board keys that hold a piece.
int FilledCells(const Settings& map)
{
    // rfind with position 0 matches only at the start of the key, so this is a prefix test. A
    // negative value is an empty cell: map_ keys with -1, 0 and 4 count as 2.
    int n = 0;
    for (const auto& [strKey, nValue] : map)
        n += strKey.rfind("map_", 0) == 0 && nValue >= 0 ? 1 : 0;
    return n;
}

// Counts cells whatever they hold, empty ones too, so 0 means that no board is stored at all,
// while FilledCells gives 0 for an empty board as well.
int BoardKeys(const Settings& map)
{
    int n = 0;
    for (const auto& entry : map)
        n += entry.first.rfind("map_", 0) == 0 ? 1 : 0;
    return n;
}

// Chooses one of two triggers. With the defaults both are off (nOnBegin counts from 1, and a
// negative nAfterMs sets no deadline), and the host plays to its end.
struct Kill
{
    int nOnBegin = 0; // kill nDelayUs after the writer's nOnBegin-th "W"
    int nDelayUs = 0;
    int nAfterMs = -1; // or this long after the start
};

struct HostRun
{
    // True only if SIGKILL really ended the host, not merely if it was sent.
    bool bKilled = false;
    // The exit code, or the negated signal number when a signal ended the host: -9 after SIGKILL
    // on Linux. It stays -1 if the host couldn't be spawned.
    int nExit = -1;
    // Counts the host's "W" lines, one for each transaction begun; nDurable counts the "F" lines.
    // More begun than durable means the host died inside a commit.
    int nBegun = 0;
    int nDurable = 0;
    double fSeconds = 0.0;
};

// Starts the host and reads its output until the pipe closes, sending SIGKILL on the way when the
// chosen trigger fires, then reaps the process. Reading goes on after the kill, so lines already
// in the pipe still reach the counters.
HostRun RunHost(const std::string& strWork, const std::vector<std::string>& vecArgs, Kill kill)
{
    HostRun run;
    int fdOut = -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ChildProcess::Spawn(vecArgs, fdOut, strWork.c_str(), true);
    if (pid < 0) return run;
    const auto deadline = kill.nAfterMs >= 0 ? start + std::chrono::milliseconds(kill.nAfterMs)
                                             : std::chrono::steady_clock::time_point::max();
    std::string strPending;
    char aBuffer[4096];
    for (;;)
    {
        // -1 lets poll wait without limit, which is right once the kill has been sent or when no
        // deadline was set: then only output or the end of the pipe matters.
        int nTimeout = -1;
        if (!run.bKilled && kill.nAfterMs >= 0)
        {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
            {
                ::kill(pid, SIGKILL);
                run.bKilled = true;
                continue;
            }
            // The cast drops the fraction of a millisecond, so 0.4 ms left would become 0 and the
            // loop would spin. Adding 1 makes poll wake at or just after the deadline.
            nTimeout =
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
        }
        pollfd pfd{fdOut, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the deadline is checked
        // again.
        if (::poll(&pfd, 1, nTimeout) <= 0) continue;
        const ssize_t n = ::read(fdOut, aBuffer, sizeof(aBuffer));
        // Zero is the end of the pipe, reached once its write end is closed, normally by the
        // host's death. This is the loop's normal way out.
        if (n <= 0) break;
        strPending.append(aBuffer, static_cast<size_t>(n));
        size_t nEnd;
        // A read may stop in the middle of a line, so only complete lines are taken and the rest
        // waits in strPending for the next read.
        while ((nEnd = strPending.find('\n')) != std::string::npos)
        {
            const std::string strLine = strPending.substr(0, nEnd);
            strPending.erase(0, nEnd + 1);
            if (strLine.rfind("W ", 0) == 0) ++run.nBegun;
            if (strLine.rfind("F ", 0) == 0) ++run.nDurable;
            // bKilled keeps this to one kill, although later lines in the same buffer still pass
            // through here and are counted.
            if (!run.bKilled && kill.nOnBegin > 0 && run.nBegun >= kill.nOnBegin)
            {
                if (kill.nDelayUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(kill.nDelayUs));
                ::kill(pid, SIGKILL);
                run.bKilled = true;
            }
        }
    }
    ::close(fdOut);
    int nStatus = 0;
    ::waitpid(pid, &nStatus, 0);
    run.fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -WTERMSIG(nStatus);
    // The host may have finished by itself just before the signal, and signalling an unreaped
    // process still succeeds. The wait status decides, so such a run counts as not killed.
    run.bKilled = run.bKilled && WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL;
    return run;
}

// One player flow: the save folder it starts from, the script that plays it, and what a save folder left by a
// kill may hold: "" when it is the state before the action or after it, otherwise what is mixed.
struct Flow
{
    // Shown in the traces and turned into the test's name by FlowName, so it must stay unique
    // after that conversion.
    const char* szName;
    const char* szSettings; // scenario settings file, or null: a fresh install
    const char* szScript;   // scenario script
    std::vector<std::string> vecArgs;
    // Gets the settings the flow started from and those read back after the run. Some checks need
    // the first to tell a whole board from a partial one.
    std::function<std::string(const Settings& before, const Settings& stored)> fnCheck;
};

// Two marks of one commit have to agree. Equal values give "", whether both are set or neither;
// with only bA true the result is "the gift day without its hints", and with only bB true the
// names change places.
std::string Both(bool bA, bool bB, const char* szA, const char* szB)
{
    if (bA == bB) return "";
    return std::string(bA ? szA : szB) + " without " + (bA ? szB : szA);
}

const std::vector<Flow>& Flows()
{
    // Built once on first use, so the references handed out stay valid for the whole run. A flow's
    // position here is its test parameter and also feeds its random seed.
    static const std::vector<Flow> s_vecFlows = {
        {"daily gift",
         "shell_gift_installed.settings",
         "shell_gift_second_day.txt",
         {"--today", "2024-06-02"},
         [](const Settings&, const Settings& s)
         {
             const bool bDay = Get(s, "time_data", -1) == 2 && Get(s, "key_data", 0) == 1;
             // A missing hint_number reads as 3, so one gift hint on top makes 4.
             const bool bHints = Get(s, "hint_number", 3) == 4;
             return Both(bDay, bHints, "the gift day", "its hints");
         }},
        {"level-complete gift and unlock",
         "puzzle_gift.settings",
         "puzzle_gift.txt",
         {"--seed", "4"},
         [](const Settings&, const Settings& s)
         {
             // Missing keys read as level 1 and 3 hints, which leaves both marks false: the state
             // before the action. After it the level must be 21 and the hints 5, together.
             const bool bUnlocked = Get(s, "key_unlock_level_1_1", 1) == 21;
             const bool bPaid = Get(s, "hint_number", 3) == 5;
             return Both(bPaid, bUnlocked, "the gift hints", "the raised unlock level");
         }},
        {"rate from the hint dialog, then hints spent",
         "puzzle_no_hints.settings",
         "puzzle_hint_rate.txt",
         {},
         [](const Settings&, const Settings& s)
         {
             const bool bRated = Get(s, "rate_dlg", 0) == 1;
             // The text is wrapped in std::string because a lambda without a declared return type
             // needs the same type from every return.
             if (bRated != (Get(s, "CorvaneRate", 0) == 1)) return std::string("the rate mark without the request");
             // Three hints for rating, then spent one by one: never more, and none before the rating.
             const int nHints = Get(s, "hint_number", 3);
             // A missing hint_number would read as 3 and fail here, so the starting settings must
             // store the 0 explicitly.
             if (!bRated && nHints != 0) return "hints " + std::to_string(nHints) + " before rating";
             if (bRated && (nHints < 0 || nHints > 3)) return "hints " + std::to_string(nHints) + " after rating";
             return std::string();
         }},
        {"game over found at start, result, best score and rate",
         "shell_record_fifth_launch.settings",
         "shell_rate_fifth_launch.txt",
         {},
         [](const Settings& before, const Settings& s)
         {
             const bool bCounted = Get(s, "arcade_play_count", 0) == 1;
             // A missing score reads as 0, the same as a reset one. The checks that follow run
             // only while str is empty, so the first mixture found is the one reported.
             std::string str = Both(bCounted, Get(s, "score_current", 0) == 0, "the new game counted",
                                    "the finished game's score reset");
             // The board must be there with all the keys it started with, or gone completely. Any
             // other number means that its removal was split.
             const int nBoard = BoardKeys(s);
             if (str.empty() && nBoard != 0 && nBoard != BoardKeys(before))
                 str = "part of the saved board (" + std::to_string(nBoard) + " keys)";
             // A missing board is accepted only once the new game has been counted. The reverse, a
             // counted game with the whole board still stored, passes.
             if (str.empty() && nBoard == 0 && !bCounted) str = "the board forgotten before the game was over";
             if (str.empty())
                 str = Both(Get(s, "rate_dlg", 0) == 1, Get(s, "CorvaneRate", 0) == 1, "the rate mark",
                            "the rate request");
             return str;
         }},
        {"relive",
         "arcade_dead_board.settings",
         "arcade_relive.txt",
         {"--relive-offer"},
         [](const Settings& before, const Settings& s)
         {
             const bool bFull = FilledCells(s) == FilledCells(before);
             const int nScore = Get(s, "score_current", 0);
             const bool bCounted = Get(s, "arcade_play_count", 0) == 1;
             // Three states pass: not yet counted, with score 25 and a full board; counted, with
             // score 0 and a full board; and counted, with score 25, a cleared board and
             // relive_state 0. For example, score 25 on a full board after counting is reported as
             // mixed.
             if (!bCounted) return std::string(nScore == 25 && bFull ? "" : "the game changed before it started");
             if (nScore == 0) return std::string(bFull ? "" : "a cleared board with the score of a lost game");
             if (nScore == 25 && !bFull && Get(s, "relive_state", 1) == 0) return std::string();
             return "score " + std::to_string(nScore) + " on a " + (bFull ? "full" : "cleared") + " board";
         }},
        {"arcade tutorial steps",
         nullptr,
         "arcade_tutorial.txt",
         {},
         [](const Settings&, const Settings& s)
         {
             // The step is compared with >= 3, so earlier steps stored on their own are fine as
             // long as the end mark isn't set yet.
             return Both(Get(s, "arcade_tutorial_data", 0) >= 3, Get(s, "arcade_tutorial", 0) == 1,
                         "the last tutorial step", "the tutorial's end");
         }},
        {"puzzle tutorial and its level",
         nullptr,
         "puzzle_tutorial.txt",
         {},
         [](const Settings&, const Settings& s)
         {
             return Both(Get(s, "puzzle_tutorial_data", 0) >= 1, Get(s, "puzzle_tutorial", 0) == 1,
                         "the tutorial level counted", "the tutorial's end");
         }},
        {"first launch",
         nullptr,
         "shell_loading_back.txt",
         {},
         [](const Settings&, const Settings& s)
         { return Both(s.count("time_data") > 0, s.count("key_data") > 0, "the first day", "the gift counter"); }},
    };
    return s_vecFlows;
}

// The parameter is an index into Flows(), which lets FlowName and the test body look up the same
// entry.
class FlowKillTest : public ::testing::TestWithParam<size_t>
{
protected:
    void SetUp() override
    {
        m_strOldDataDir = SettingsStore::GetDataDir();
        // The process id and the flow's index keep the folders of parallel test processes and of
        // different flows apart.
        m_pathWork = std::filesystem::temp_directory_path() /
                     ("pentavo-flowkill-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam()));
        std::filesystem::remove_all(m_pathWork);
        std::filesystem::create_directories(m_pathWork);
    }
    void TearDown() override
    {
        // The store is closed before its folder is deleted, and the former data folder is put back
        // for other tests in this process. The error_code overload keeps a failed removal from
        // throwing during teardown.
        SettingsStore::GetInstance().Close();
        SettingsStore::SetDataDir(m_strOldDataDir);
        std::error_code ec;
        std::filesystem::remove_all(m_pathWork, ec);
    }

    // A fresh save folder holding the flow's starting settings; returns the host's command line.
    std::vector<std::string> Prepare(const Flow& flow, const Settings& before)
    {
        const std::filesystem::path pathData = m_pathWork / "data";
        // Every run starts from an empty folder, so nothing a killed host left behind can reach
        // the next check.
        std::filesystem::remove_all(pathData);
        std::filesystem::create_directories(pathData);
        // With no starting settings the store isn't even created, so the host meets the folder as
        // a fresh install would.
        if (!before.empty()) WriteStore(pathData.string(), before);
        std::vector<std::string> vecArgs = {PENTAVO_HOST,      "--headless", "--data-dir",
                                            pathData.string(), "--script",   (m_pathWork / "flow.txt").string()};
        vecArgs.insert(vecArgs.end(), flow.vecArgs.begin(), flow.vecArgs.end());
        return vecArgs;
    }

    std::filesystem::path m_pathWork;
    std::string m_strOldDataDir;
};

// Plays the flow once undisturbed to learn its transaction count and duration, then replays it
// from the same start for each kill and checks what was stored.
TEST_P(FlowKillTest, AKillLeavesAllOfTheActionOrNone)
{
    const Flow& flow = Flows()[GetParam()];
    SCOPED_TRACE(flow.szName);
    const Settings before = flow.szSettings ? ReadSettingsFile(flow.szSettings) : Settings();
    {
        // The writer's transactions are reported from the first line on.
        std::ifstream in(ScenarioFile(flow.szScript));
        // The inner scope closes the stream, so the script is completely written before the first
        // host opens it. All later runs reuse this file.
        std::ofstream out(m_pathWork / "flow.txt");
        out << "commits\n" << in.rdbuf();
    }
    const std::string strData = (m_pathWork / "data").string();

    // Played to its end, the flow passes its own checks and leaves the state after every action.
    const HostRun whole = RunHost(m_pathWork.string(), Prepare(flow, before), Kill{});
    ASSERT_EQ(whole.nExit, 0) << "the flow's script fails when it is not killed";
    // Needed for more than the check itself: nBegun is the divisor when the kills are spread over
    // the transactions below.
    ASSERT_GT(whole.nBegun, 0);
    const std::string strWhole = flow.fnCheck(before, ReadStore(strData));
    ASSERT_EQ(strWhole, "") << "after the whole flow";

    // A fixed seed for each flow (17 for index 0, 7936 for index 1) repeats the same random
    // sequence, though where a kill lands still depends on scheduling.
    std::mt19937 rng(static_cast<uint32_t>(GetParam()) * 7919u + 17u);
    const int nKills = Kills();
    int nInsideCommit = 0;
    int nKilled = 0;
    for (int i = 0; i < nKills; ++i)
    {
        Kill kill;
        // Even rounds aim at a transaction, odd ones at a random moment within the measured
        // duration. With 3 transactions, rounds 0, 2, 4 and 6 aim at 1, 2, 3 and 1 again; a whole
        // run of 1.25 s gives odd rounds 0 to 1250 ms.
        if (i % 2 == 0)
        {
            // Each transaction of the flow in turn, a moment after the writer began it.
            kill.nOnBegin = 1 + (i / 2) % whole.nBegun;
            kill.nDelayUs = std::uniform_int_distribution<int>(0, 1500)(rng);
        }
        else
            kill.nAfterMs = std::uniform_int_distribution<int>(0, static_cast<int>(whole.fSeconds * 1000.0))(rng);
        const HostRun run = RunHost(m_pathWork.string(), Prepare(flow, before), kill);
        // A host that finished first left nothing interrupted to examine, so only its exit code is
        // checked and the round isn't counted as a kill.
        if (!run.bKilled)
        {
            ASSERT_EQ(run.nExit, 0) << "kill " << i << ": the flow ended before the kill, and not cleanly";
            continue;
        }
        ++nKilled;
        nInsideCommit += run.nBegun > run.nDurable ? 1 : 0;
        const std::string strMixed = flow.fnCheck(before, ReadStore(strData));
        // EXPECT rather than ASSERT lets the remaining kills run, so one failure doesn't hide
        // others.
        EXPECT_EQ(strMixed, "") << "kill " << i << (kill.nOnBegin > 0 ? " at transaction " : " after ms ")
                                << (kill.nOnBegin > 0 ? kill.nOnBegin : kill.nAfterMs)
                                << (run.nBegun > run.nDurable ? " (inside a commit)" : "");
    }
    std::printf("[ flow ] %s: %d transactions played whole in %.2f s; %d kills, %d inside a commit\n", flow.szName,
                whole.nBegun, whole.fSeconds, nKilled, nInsideCommit);
    // Rounds that ended before their kill prove nothing, so more than half must have landed: at
    // least 5 of the default 8.
    EXPECT_GT(nKilled, nKills / 2);
}

// GoogleTest accepts only letters, digits and underscores in parameter names, so "daily gift"
// becomes "daily_gift". The cast matters because isalnum is undefined for negative char values.
std::string FlowName(const ::testing::TestParamInfo<size_t>& info)
{
    std::string str;
    for (const char c : std::string(Flows()[info.param].szName))
        str += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return str;
}

// Range leaves out its end, so this runs indexes 0 to 7, one for each entry in Flows(). The 8 has
// to change with that list: too small skips flows, too large reads past the end.
INSTANTIATE_TEST_SUITE_P(Flows, FlowKillTest, ::testing::Range<size_t>(0, 8), FlowName);
} // namespace
