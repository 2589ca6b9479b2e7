// A child process makes seeded arcade drops and is killed with SIGKILL at random instants, many of them while the
// store's writer thread is inside a commit. After each kill a fresh process resumes the saved game. The saves run
// behind the game, so several drops may still be queued at the kill; the resumed game must be the state after one
// drop that is no older than the last commit the writer reported durable, never a mixture of two.

#include "ChildProcess.h"
#include "GameModelFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

using namespace GameModelTest;

namespace
{
constexpr int kWriterKills = 500; // kills that land between a transaction's begin and its durable commit
constexpr int kMinKills = 600;
constexpr int kMaxKills = 4000;

struct Record
{
    char cTag = 0;
    uint64_t nSequence = 0;
    int nScore = 0;
    bool bGameOver = false;
    std::vector<int> vecBoard;
    std::vector<int> vecTray;
};

bool ParseRecord(const std::string& strLine, Record& rec)
{
    std::istringstream in(strLine);
    int nOver = 0;
    if (!(in >> rec.cTag >> rec.nSequence >> rec.nScore >> nOver))
        return false;
    rec.bGameOver = nOver != 0;
    rec.vecBoard.resize(81);
    rec.vecTray.resize(6);
    for (int& v : rec.vecBoard)
        if (!(in >> v))
            return false;
    for (int& v : rec.vecTray)
        if (!(in >> v))
            return false;
    return true;
}

struct ChildRun
{
    std::vector<Record> vecRecords; // S, C, D, R in order
    uint64_t nLastBegun = 0;        // the writer's last "W"
    uint64_t nLastDurable = 0;      // the writer's last "F"
};

// How a play child is killed: nAfterMs after its start record, or (nOnBegin > 0) nDelayUs after the writer reports
// its nOnBegin-th transaction beginning. Neither: run to the end.
struct Kill
{
    int nAfterMs = -1;
    int nOnBegin = 0;
    int nDelayUs = 0;
};

ChildRun RunChild(const std::vector<std::string>& vecArgs, Kill kill)
{
    ChildRun run;
    int fdOut = -1;
    // A cross build runs its programs through the emulator (no binfmt): the child too.
    std::vector<std::string> vecCommand = vecArgs;
    const std::string strEmulator = PENTAVO_TEST_EMULATOR;
    if (!strEmulator.empty()) vecCommand.insert(vecCommand.begin(), strEmulator);
    const pid_t pid = ChildProcess::Spawn(vecCommand, fdOut);
    if (pid < 0) return run;
    std::string strData;
    bool bKilled = kill.nAfterMs < 0 && kill.nOnBegin <= 0;
    auto deadline = std::chrono::steady_clock::time_point::max();
    int nBegins = 0;
    bool bStarted = false;
    size_t nScanned = 0;
    char aBuffer[65536];
    for (;;)
    {
        int nTimeout = -1;
        if (!bKilled && deadline != std::chrono::steady_clock::time_point::max())
        {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
            {
                ::kill(pid, SIGKILL);
                bKilled = true;
            }
            else
                nTimeout = static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1);
        }
        pollfd pfd{fdOut, POLLIN, 0};
        const int nReady = ::poll(&pfd, 1, nTimeout);
        if (nReady <= 0)
            continue;
        const ssize_t n = ::read(fdOut, aBuffer, sizeof(aBuffer));
        if (n <= 0)
            break;
        strData.append(aBuffer, static_cast<size_t>(n));
        if (bKilled || deadline != std::chrono::steady_clock::time_point::max())
            continue;
        // Scan the complete lines: the clock of either kind starts at the player's start record.
        size_t nEnd;
        while ((nEnd = strData.find('\n', nScanned)) != std::string::npos)
        {
            if (!bStarted && strData[nScanned] == 'S' && kill.nAfterMs >= 0)
                deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kill.nAfterMs);
            bStarted = bStarted || strData[nScanned] == 'S';
            if (bStarted && strData[nScanned] == 'W')
                ++nBegins;
            nScanned = nEnd + 1;
        }
        if (kill.nAfterMs >= 0)
            continue;
        if (nBegins >= kill.nOnBegin)
        {
            if (kill.nDelayUs > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(kill.nDelayUs));
            ::kill(pid, SIGKILL);
            bKilled = true;
        }
    }
    ::close(fdOut);
    int nStatus = 0;
    ::waitpid(pid, &nStatus, 0);

    std::istringstream in(strData);
    std::string strLine;
    while (std::getline(in, strLine))
    {
        if (strLine.size() > 2 && (strLine[0] == 'W' || strLine[0] == 'F') && strLine[1] == ' ')
        {
            const uint64_t nSequence = std::strtoull(strLine.c_str() + 2, nullptr, 10);
            (strLine[0] == 'W' ? run.nLastBegun : run.nLastDurable) = nSequence;
            continue;
        }
        Record rec;
        if (ParseRecord(strLine, rec))
            run.vecRecords.push_back(std::move(rec));
    }
    return run;
}

bool TrayMatches(const std::vector<int>& vecWant, const std::vector<int>& vecGot)
{
    for (size_t i = 0; i < vecWant.size(); ++i)
        if (vecWant[i] != -9 && vecWant[i] != vecGot[i])
            return false;
    return true;
}

// The resumed game is the state rec describes. At game over "score_current" may already be 0.
bool Resumes(const Record& rec, const Record& resumed)
{
    return rec.vecBoard == resumed.vecBoard && TrayMatches(rec.vecTray, resumed.vecTray) &&
           (resumed.nScore == rec.nScore || (resumed.nScore == 0 && resumed.bGameOver));
}
} // namespace

class CrashResumeTest : public GameModelFixture
{
};

TEST_F(CrashResumeTest, KilledAtRandomInstantsResumesADropNoOlderThanTheLastCommit)
{
    // On disk, not in memory: a kill during the commit's fsync must not matter either.
    const std::filesystem::path pathGame = std::filesystem::temp_directory_path() /
                                           ("pentavo-crash-" + std::to_string(::getpid()));
    std::filesystem::remove_all(pathGame);
    struct RemoveOnExit
    {
        std::filesystem::path path;
        ~RemoveOnExit()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } cleanup{pathGame};
    std::filesystem::create_directories(pathGame / "data");
    std::ofstream(pathGame / "data/arcade.txt") << ArcadeFile();
    const std::string strChild = PENTAVO_CRASH_CHILD;

    std::mt19937 rng(99u);
    Record previous; // what the last resume found; the next player must start from it
    int nKills = 0, nWriterKills = 0, nQueuedAtKill = 0, nDrops = 0, nKilledMidDrop = 0;
    int nResumedLast = 0, nResumedQueued = 0, nResumedInFlight = 0;
    for (; nKills < kMaxKills && (nWriterKills < kWriterKills || nKills < kMinKills); ++nKills)
    {
        // One kill in three at any instant of play; the others just after the writer began a transaction.
        Kill kill;
        if (nKills % 3 == 0)
            kill.nAfterMs = std::uniform_int_distribution<int>(0, 25)(rng);
        else
        {
            kill.nOnBegin = std::uniform_int_distribution<int>(1, 12)(rng);
            kill.nDelayUs = std::uniform_int_distribution<int>(0, 2000)(rng);
        }
        const ChildRun play = RunChild({strChild, "play", pathGame.string(), std::to_string(1000 + nKills)}, kill);
        const std::vector<Record>& vecPlay = play.vecRecords;
        ASSERT_FALSE(vecPlay.empty()) << "kill " << nKills;
        ASSERT_EQ(vecPlay.front().cTag, 'S');
        if (nKills > 0)
        {
            EXPECT_EQ(vecPlay.front().vecBoard, previous.vecBoard) << "kill " << nKills;
            // A resumed board with no move left is a game over, which stores the score as 0 when it is detected.
            if (!(previous.bGameOver && vecPlay.front().nScore == 0))
            {
                EXPECT_EQ(vecPlay.front().nScore, previous.nScore)
                    << "kill " << nKills << (previous.bGameOver ? " (game over)" : "");
            }
        }

        // The states a resume may find, oldest first, each with the last transaction that leads to it: the start
        // (its saves were flushed), every completed drop, and the drop in flight at the kill (it has no D yet).
        std::vector<Record> vecStates{vecPlay.front()};
        const Record* pInFlight = nullptr;
        for (size_t i = 1; i < vecPlay.size(); ++i)
        {
            if (vecPlay[i].cTag == 'C')
                pInFlight = &vecPlay[i];
            else if (vecPlay[i].cTag == 'D' && pInFlight != nullptr)
            {
                // The child's own drop did what the model said.
                ASSERT_EQ(vecPlay[i].vecBoard, pInFlight->vecBoard) << "kill " << nKills << " record " << i;
                Record done = *pInFlight;
                done.vecTray = vecPlay[i].vecTray;
                done.nSequence = vecPlay[i].nSequence;
                vecStates.push_back(std::move(done));
                pInFlight = nullptr;
                ++nDrops;
            }
        }
        if (pInFlight != nullptr)
        {
            Record flying = *pInFlight;
            flying.nSequence = UINT64_MAX;
            vecStates.push_back(std::move(flying));
            ++nKilledMidDrop;
        }
        const bool bWriterKill = play.nLastBegun > play.nLastDurable;
        nWriterKills += bWriterKill ? 1 : 0;
        nQueuedAtKill += vecStates.back().nSequence > play.nLastDurable ? 1 : 0;
        // The newest state whose transactions the writer reported durable: nothing older may come back.
        size_t nOldest = 0;
        for (size_t i = 0; i < vecStates.size(); ++i)
            if (vecStates[i].nSequence <= play.nLastDurable)
                nOldest = i;

        const ChildRun resume = RunChild({strChild, "resume", pathGame.string()}, Kill{});
        ASSERT_EQ(resume.vecRecords.size(), 1u) << "kill " << nKills;
        const Record& resumed = resume.vecRecords.front();
        ASSERT_EQ(resumed.cTag, 'R');
        size_t nFound = vecStates.size();
        for (size_t i = vecStates.size(); i-- > nOldest;)
            if (Resumes(vecStates[i], resumed))
            {
                nFound = i;
                break;
            }
        if (nFound == vecStates.size())
        {
            bool bOlder = false;
            for (size_t i = 0; i < nOldest; ++i)
                bOlder = bOlder || Resumes(vecStates[i], resumed);
            FAIL() << "kill " << nKills << (bWriterKill ? " (inside a commit)" : "") << ": the resumed game is "
                   << (bOlder ? "older than the last durable commit" : "not the state after any drop");
        }
        if (vecStates[nFound].nSequence == UINT64_MAX)
            ++nResumedInFlight;
        else if (nFound + 1 == vecStates.size() || vecStates[nFound + 1].nSequence == UINT64_MAX)
            ++nResumedLast;
        else
            ++nResumedQueued;
        previous = resumed;
    }
    std::printf("[ crash ] %d kills: %d inside a commit on the writer thread, %d with saves still queued, %d inside "
                "a drop; %d drops completed. Resumed the last completed drop %d times, an older drop whose save "
                "was still queued %d times, the drop in flight %d times\n",
                nKills, nWriterKills, nQueuedAtKill, nKilledMidDrop, nDrops, nResumedLast, nResumedQueued,
                nResumedInFlight);
    EXPECT_GE(nWriterKills, kWriterKills);
    EXPECT_GT(nDrops, nKills);
    EXPECT_GT(nKilledMidDrop, nKills / 10); // the kills do hit drops, not only the pauses between them
}
