// A child process makes seeded arcade drops and is killed with SIGKILL at 200 random instants. After each kill a
// fresh process resumes the saved game: it must be the game after the last completed drop, or after the drop
// that was in flight, never a mixture.

#include "GameModelFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

using namespace GameModelTest;

namespace
{
constexpr int kKills = 200;

struct Record
{
    char cTag = 0;
    int nScore = 0;
    bool bGameOver = false;
    std::vector<int> vecBoard;
    std::vector<int> vecTray;
};

bool ParseRecord(const std::string& strLine, Record& rec)
{
    std::istringstream in(strLine);
    int nOver = 0;
    if (!(in >> rec.cTag >> rec.nScore >> nOver))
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

// Runs the child; with nKillAfterMs >= 0 it is killed that long after its first record. Returns its records.
std::vector<Record> RunChild(const std::vector<std::string>& vecArgs, int nKillAfterMs)
{
    int aFds[2];
    if (::pipe(aFds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2(aFds[1], STDOUT_FILENO);
        ::close(aFds[0]);
        ::close(aFds[1]);
        std::vector<char*> vecArgv;
        for (const std::string& s : vecArgs)
            vecArgv.push_back(const_cast<char*>(s.c_str()));
        vecArgv.push_back(nullptr);
        ::execv(vecArgv[0], vecArgv.data());
        ::_exit(127);
    }
    ::close(aFds[1]);
    std::string strData;
    bool bKilled = nKillAfterMs < 0;
    auto deadline = std::chrono::steady_clock::time_point::max();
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
        pollfd pfd{aFds[0], POLLIN, 0};
        const int nReady = ::poll(&pfd, 1, nTimeout);
        if (nReady <= 0)
            continue;
        const ssize_t n = ::read(aFds[0], aBuffer, sizeof(aBuffer));
        if (n <= 0)
            break;
        strData.append(aBuffer, static_cast<size_t>(n));
        if (!bKilled && deadline == std::chrono::steady_clock::time_point::max() &&
            strData.find('\n') != std::string::npos)
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nKillAfterMs);
    }
    ::close(aFds[0]);
    int nStatus = 0;
    ::waitpid(pid, &nStatus, 0);

    std::vector<Record> vecRecords;
    std::istringstream in(strData);
    std::string strLine;
    while (std::getline(in, strLine))
    {
        Record rec;
        if (ParseRecord(strLine, rec))
            vecRecords.push_back(std::move(rec));
    }
    return vecRecords;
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

TEST_F(CrashResumeTest, KilledAtRandomInstantsResumesACompletedDrop)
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
    int nInFlight = 0, nCommitted = 0, nDrops = 0, nKilledMidDrop = 0;
    for (int nKill = 0; nKill < kKills; ++nKill)
    {
        const int nDelayMs = std::uniform_int_distribution<int>(0, 25)(rng);
        const std::vector<Record> vecPlay =
            RunChild({strChild, "play", pathGame.string(), std::to_string(1000 + nKill)}, nDelayMs);
        ASSERT_FALSE(vecPlay.empty()) << "kill " << nKill;
        ASSERT_EQ(vecPlay.front().cTag, 'S');
        if (nKill > 0)
        {
            EXPECT_EQ(vecPlay.front().vecBoard, previous.vecBoard) << "kill " << nKill;
            // A resumed board with no move left is a game over, which stores the score as 0 when it is detected.
            if (!(previous.bGameOver && vecPlay.front().nScore == 0))
            {
                EXPECT_EQ(vecPlay.front().nScore, previous.nScore)
                    << "kill " << nKill << (previous.bGameOver ? " (game over)" : "");
            }
        }

        // The last state a completed drop left, and the candidate of a drop still in flight.
        Record committed = vecPlay.front();
        const Record* pInFlight = nullptr;
        for (size_t i = 1; i < vecPlay.size(); ++i)
        {
            if (vecPlay[i].cTag == 'C')
                pInFlight = &vecPlay[i];
            else if (vecPlay[i].cTag == 'D' && pInFlight != nullptr)
            {
                // The child's own drop did what the model said.
                ASSERT_EQ(vecPlay[i].vecBoard, pInFlight->vecBoard) << "kill " << nKill << " record " << i;
                committed = *pInFlight;
                committed.vecTray = vecPlay[i].vecTray;
                pInFlight = nullptr;
                ++nDrops;
            }
        }

        nKilledMidDrop += pInFlight != nullptr ? 1 : 0;
        const std::vector<Record> vecResume = RunChild({strChild, "resume", pathGame.string()}, -1);
        ASSERT_EQ(vecResume.size(), 1u) << "kill " << nKill;
        const Record& resumed = vecResume.front();
        ASSERT_EQ(resumed.cTag, 'R');
        if (Resumes(committed, resumed))
            ++nCommitted;
        else if (pInFlight != nullptr && Resumes(*pInFlight, resumed))
            ++nInFlight;
        else
            FAIL() << "kill " << nKill << ": the resumed game is neither the last completed drop nor the one in flight";
        previous = resumed;
    }
    std::printf("[ crash ] %d kills (%d inside a drop), %d drops completed; resumed the last completed drop %d "
                "times, the drop in flight %d times\n",
                kKills, nKilledMidDrop, nDrops, nCommitted, nInFlight);
    EXPECT_GT(nDrops, kKills);
    EXPECT_GT(nKilledMidDrop, kKills / 10); // the kills do hit drops, not only the pauses between them
}
