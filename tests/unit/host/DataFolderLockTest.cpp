/*
 * Checks that a save folder has one holder at a time, whether the rival lock lives in the same
 * process or in another. Each test works in a temporary folder of its own. The rival process is a
 * forked child that reports through a pipe once it has tried the lock, so the parent never tries
 * too early.
 */
#include "hosts/desktop/DataFolderLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using eOutcome = DataFolderLock::eOutcome;

struct LockDir
{
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("pentavo_lock_test_" + std::to_string(getpid()) + "_" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    LockDir() { std::filesystem::create_directories(path); }
    ~LockDir() { std::filesystem::remove_all(path); }
    std::string Dir() const { return path.string() + "/"; }
};

// A child process that takes the folder, tells the parent through a pipe, then sleeps until it is killed.
pid_t StartHolder(const std::string& strDir)
{
    // The pipe is made before the fork so that both sides share it.
    int aPipe[2];
    if (pipe(aPipe) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(aPipe[0]);
        DataFolderLock lock;
        std::string strWhy;
        const char c = lock.Acquire(strDir, strWhy) == eOutcome::eHeld ? 'y' : 'n';
        (void)!write(aPipe[1], &c, 1);
        // The child must not return into the test runner, and its lock object must live on until
        // the kill.
        for (;;)
            pause();
    }
    // With the parent's write end closed, read ends at once if the child dies without a word or
    // fork failed.
    close(aPipe[1]);
    char c = 0;
    const bool bHeld = read(aPipe[0], &c, 1) == 1 && c == 'y';
    close(aPipe[0]);
    if (!bHeld && pid > 0)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}
} // namespace

TEST(DataFolderLock, ASecondHolderIsRefusedUntilTheFirstLetsGo)
{
    LockDir dir;
    DataFolderLock first;
    DataFolderLock second;
    std::string strWhy;
    ASSERT_EQ(first.Acquire(dir.Dir(), strWhy), eOutcome::eHeld) << strWhy;
    // Both locks belong to this process, so the refusal holds between objects too and names this
    // very process.
    EXPECT_EQ(second.Acquire(dir.Dir(), strWhy), eOutcome::eBusy);
    EXPECT_NE(strWhy.find("already running on the save folder " + dir.Dir()), std::string::npos) << strWhy;
    EXPECT_NE(strWhy.find("(process " + std::to_string(getpid()) + ")"), std::string::npos) << strWhy;
    EXPECT_FALSE(second.IsHeld());
    first.Release();
    EXPECT_EQ(second.Acquire(dir.Dir(), strWhy), eOutcome::eHeld) << strWhy;
}

TEST(DataFolderLock, AKilledHolderLeavesTheFolderFree)
{
    LockDir dir;
    const pid_t pid = StartHolder(dir.Dir());
    ASSERT_GT(pid, 0);
    DataFolderLock lock;
    std::string strWhy;
    EXPECT_EQ(lock.Acquire(dir.Dir(), strWhy), eOutcome::eBusy);
    EXPECT_NE(strWhy.find("(process " + std::to_string(pid) + ")"), std::string::npos) << strWhy;
    kill(pid, SIGKILL);
    // kill returns before the process is gone; waiting for its end makes sure that its hold has
    // ended too.
    waitpid(pid, nullptr, 0);
    // The lock file stays behind, as a file only: it blocks nothing.
    EXPECT_TRUE(std::filesystem::exists(dir.path / DataFolderLock::kFileName));
    EXPECT_EQ(lock.Acquire(dir.Dir(), strWhy), eOutcome::eHeld) << strWhy;
}

TEST(DataFolderLock, AFolderWithoutALockFileLetsTheGameRunAndSaysWhy)
{
    LockDir dir;
    DataFolderLock lock;
    std::string strWhy;
    // A folder that is not there (the host goes on with its settings in memory then).
    EXPECT_EQ(lock.Acquire((dir.path / "missing").string(), strWhy), eOutcome::eUnlocked);
    EXPECT_NE(strWhy.find("cannot be opened"), std::string::npos) << strWhy;
    EXPECT_FALSE(lock.IsHeld());
}
