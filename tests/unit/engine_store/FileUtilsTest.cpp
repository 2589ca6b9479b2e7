#include "engine/store/FileUtils.h"
#include "TempDir.h"
#include "engine/core/Log.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
void Put(const std::string& strPath, const std::string& strContent)
{
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
    ASSERT_TRUE(FileUtils::GetInstance().WriteStringToFile(strContent, strPath)) << strPath;
}

class FileUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        m_strOldRoot = FileUtils::GetInstance().GetDefaultRoot();
        FileUtils::GetInstance().ClearSearchPaths();
        FileUtils::GetInstance().SetDefaultRoot(m_dir.Path());
    }
    void TearDown() override
    {
        FileUtils::GetInstance().ClearSearchPaths();
        FileUtils::GetInstance().SetDefaultRoot(m_strOldRoot);
    }

    TempDir m_dir;
    std::string m_strOldRoot;
};
} // namespace

TEST_F(FileUtilsTest, DefaultRootKeepsATrailingSlash)
{
    EXPECT_EQ(FileUtils::GetInstance().GetDefaultRoot(), m_dir.Path() + "/");
    FileUtils::GetInstance().SetDefaultRoot(m_dir.Path() + "/");
    EXPECT_EQ(FileUtils::GetInstance().GetDefaultRoot(), m_dir.Path() + "/");
}

// The layout the game relies on: "res/csb/x" under the root, "block/x" through the search path "res".
TEST_F(FileUtilsTest, SearchOrderDefaultRootFirstThenAddedPathsInOrder)
{
    FileUtils& fu = FileUtils::GetInstance();
    Put(m_dir / "res/csb/start.csb", "layout");
    Put(m_dir / "res/block/block_1.png", "from res");
    Put(m_dir / "extra/block/block_1.png", "from extra");
    Put(m_dir / "extra/only_extra.txt", "extra");
    Put(m_dir / "shadow.txt", "root");
    Put(m_dir / "res/shadow.txt", "res");

    fu.AddSearchPath("res");
    fu.AddSearchPath(m_dir / "extra"); // absolute: used as it is
    fu.AddSearchPath("res");           // duplicate: ignored

    const std::vector<std::string> vecPaths = fu.GetSearchPaths();
    ASSERT_EQ(vecPaths.size(), 3u);
    EXPECT_EQ(vecPaths[0], m_dir.Path() + "/");
    EXPECT_EQ(vecPaths[1], m_dir / "res/");
    EXPECT_EQ(vecPaths[2], m_dir / "extra/");

    struct
    {
        const char* szName;
        std::string strExpected;
    } cases[] = {
        {"res/csb/start.csb", m_dir / "res/csb/start.csb"},
        {"block/block_1.png", m_dir / "res/block/block_1.png"}, // "res" was added before "extra"
        {"only_extra.txt", m_dir / "extra/only_extra.txt"},
        {"shadow.txt", m_dir / "shadow.txt"}, // the default root wins over every search path
        {"missing.png", ""},
        {"block", ""}, // a directory is not a file
        {"", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(fu.FullPathForFilename(c.szName), c.strExpected) << c.szName;
        EXPECT_EQ(fu.IsFileExist(c.szName), !c.strExpected.empty()) << c.szName;
    }
    EXPECT_EQ(fu.GetStringFromFile("block/block_1.png"), "from res");
}

TEST_F(FileUtilsTest, AbsolutePathsAreTakenAsTheyAre)
{
    FileUtils& fu = FileUtils::GetInstance();
    Put(m_dir / "abs.txt", "x");
    fu.SetDefaultRoot("/nonexistent-root");
    EXPECT_EQ(fu.FullPathForFilename(m_dir / "abs.txt"), m_dir / "abs.txt");
    EXPECT_EQ(fu.FullPathForFilename(m_dir / "nope.txt"), "");
    EXPECT_EQ(fu.FullPathForFilename("abs.txt"), "");
}

TEST_F(FileUtilsTest, AbsentFilesReadAsEmpty)
{
    FileUtils& fu = FileUtils::GetInstance();
    EXPECT_EQ(fu.GetStringFromFile("nothing/here.txt"), "");
    EXPECT_TRUE(fu.GetDataFromFile("nothing/here.bin").empty());
    EXPECT_EQ(fu.GetStringFromFile(m_dir / "nothing.txt"), "");
    // A directory name reads as empty too rather than failing somewhere deeper.
    std::filesystem::create_directories(m_dir / "dir");
    EXPECT_EQ(fu.GetStringFromFile("dir"), "");
}

TEST_F(FileUtilsTest, WritesAndReadsBackBinaryAndText)
{
    FileUtils& fu = FileUtils::GetInstance();
    std::vector<uint8_t> vecData;
    for (int i = 0; i < 3000; ++i)
        vecData.push_back(static_cast<uint8_t>(i * 7));
    vecData[10] = 0; // embedded zero bytes survive
    ASSERT_TRUE(fu.WriteDataToFile(vecData, m_dir / "data.bin"));
    EXPECT_EQ(fu.GetDataFromFile("data.bin"), vecData);

    ASSERT_TRUE(fu.WriteStringToFile(std::string("a\0b", 3), m_dir / "text.txt"));
    EXPECT_EQ(fu.GetStringFromFile("text.txt"), std::string("a\0b", 3));

    // Overwrite replaces the whole content and leaves no temporary file behind.
    ASSERT_TRUE(fu.WriteStringToFile("short", m_dir / "data.bin"));
    EXPECT_EQ(fu.GetStringFromFile("data.bin"), "short");
    ASSERT_TRUE(fu.WriteStringToFile("", m_dir / "empty.txt"));
    EXPECT_TRUE(fu.IsFileExist("empty.txt"));
    int nFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
    {
        ++nFiles;
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
    EXPECT_EQ(nFiles, 3);
}

TEST_F(FileUtilsTest, FailedWriteLogsAndKeepsTheOldFile)
{
    FileUtils& fu = FileUtils::GetInstance();
    std::vector<std::string> vecLines;
    Log::SetSink([&](eLogLevel, const std::string&, const std::string& str) { vecLines.push_back(str); });
    EXPECT_FALSE(fu.WriteStringToFile("x", m_dir / "no/such/dir/file.txt"));
    // The target is a directory: the rename fails, and the directory must not be replaced.
    std::filesystem::create_directories(m_dir / "adir");
    EXPECT_FALSE(fu.WriteStringToFile("x", m_dir / "adir"));
    Log::SetSink(nullptr);
    EXPECT_TRUE(fu.IsDirectoryExist(m_dir / "adir"));
    ASSERT_EQ(vecLines.size(), 2u);
    EXPECT_NE(vecLines[0].find("no/such/dir/file.txt"), std::string::npos);
    EXPECT_NE(vecLines[1].find("adir"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(m_dir / "adir"));
}

TEST_F(FileUtilsTest, CreateDirectoriesMakesEveryLevel)
{
    FileUtils& fu = FileUtils::GetInstance();
    EXPECT_TRUE(fu.CreateDirectories(m_dir / "a/b/c"));
    EXPECT_TRUE(fu.IsDirectoryExist(m_dir / "a/b/c"));
    EXPECT_TRUE(fu.CreateDirectories(m_dir / "a/b/c/")); // already there
    Put(m_dir / "file", "x");
    EXPECT_FALSE(fu.CreateDirectories(m_dir / "file/sub"));
}

TEST_F(FileUtilsTest, WritablePathFollowsSetterWithTrailingSlash)
{
    FileUtils& fu = FileUtils::GetInstance();
    const std::string strOld = fu.GetWritablePath();
    fu.SetWritablePath(m_dir / "data");
    EXPECT_EQ(fu.GetWritablePath(), m_dir / "data/");
    fu.SetWritablePath(strOld);
}

TEST(FileUtilsDataDir, FollowsXdgThenHome)
{
    const char* szXdg = std::getenv("XDG_DATA_HOME");
    const char* szHome = std::getenv("HOME");
    const std::string strXdg = szXdg ? szXdg : "", strHome = szHome ? szHome : "";

    ::setenv("XDG_DATA_HOME", "/xdg/share", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(FileUtils::DefaultDataDir(), "/xdg/share/pentavo");
    ::setenv("XDG_DATA_HOME", "relative/not/allowed", 1); // the XDG rules ignore relative values
    EXPECT_EQ(FileUtils::DefaultDataDir(), "/home/someone/.local/share/pentavo");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(FileUtils::DefaultDataDir(), "/home/someone/.local/share/pentavo");

    szXdg ? (void)::setenv("XDG_DATA_HOME", strXdg.c_str(), 1) : (void)::unsetenv("XDG_DATA_HOME");
    szHome ? (void)::setenv("HOME", strHome.c_str(), 1) : (void)::unsetenv("HOME");
}

// The texture loader reads while the main thread may still add a search path.
TEST_F(FileUtilsTest, ConcurrentLookupsSeeConsistentResults)
{
    FileUtils& fu = FileUtils::GetInstance();
    Put(m_dir / "res/block/a.png", "A");
    fu.AddSearchPath("res");
    std::vector<std::thread> vecThreads;
    std::vector<int> vecBad(4, 0);
    for (int t = 0; t < 4; ++t)
        vecThreads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 500; ++i)
                    if (fu.GetStringFromFile("block/a.png") != "A") ++vecBad[t];
            });
    for (int i = 0; i < 200; ++i)
        fu.AddSearchPath("p" + std::to_string(i));
    for (std::thread& th : vecThreads)
        th.join();
    for (int n : vecBad)
        EXPECT_EQ(n, 0);
}

namespace
{
// Log lines from any thread.
class SharedLog
{
public:
    SharedLog()
    {
        Log::SetSink(
            [this](eLogLevel, const std::string& strTag, const std::string& strMessage)
            {
                std::lock_guard lock(m_mutex);
                m_vecLines.push_back(strTag + ": " + strMessage);
            });
    }
    ~SharedLog() { Log::SetSink(nullptr); }
    int Count(const std::string& strNeedle) const
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const std::string& str : m_vecLines)
            n += str.find(strNeedle) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_vecLines;
};

// A read on another thread, whose result can be looked at once it has finished.
class Reader
{
public:
    explicit Reader(std::string strName)
        : m_thread(
              [this, strName]
              {
                  m_strResult = FileUtils::GetInstance().GetStringFromFile(strName);
                  m_bDone = true;
              })
    {
    }
    ~Reader()
    {
        if (m_thread.joinable()) m_thread.join();
    }
    bool Done() const { return m_bDone; }
    std::string Result()
    {
        m_thread.join();
        return m_strResult;
    }

private:
    std::atomic<bool> m_bDone{false};
    std::string m_strResult;
    std::thread m_thread;
};
} // namespace

// A tree that arrives while the game runs (the browser page's): files handed over are read from memory, the disk
// under the tree is not asked, the loader's thread waits for an announced file until it is delivered, the
// delivering thread never waits (there it is absent, said once), and a file given up reads as absent.
TEST_F(FileUtilsTest, FilesOnTheirWayAreWaitedForExceptOnTheDeliveringThread)
{
    FileUtils& fu = FileUtils::GetInstance();
    fu.AddSearchPath("res");
    Put(m_dir / "res/stale.txt", "on disk, never delivered");
    Put(m_dir / "outside.txt", "outside the tree");
    const std::vector<std::string> vecComing = {m_dir / "res/late.txt", m_dir / "res/never.txt",
                                                m_dir / "shadowed.txt"};
    fu.ExpectFiles(m_dir / "res", vecComing);
    fu.DeliverFile(m_dir / "res/early.txt", {'e', 'a', 'r', 'l', 'y'});
    fu.DeliverFile(m_dir / "res/shadowed.txt", {'r', 'e', 's'});
    EXPECT_EQ(fu.GetExpectedCount(), 3u);
    SharedLog log;

    Reader early("early.txt");
    Reader late("late.txt");
    Reader never("never.txt");
    // The root comes before the search path "res": its file on the way may still win over the one delivered.
    Reader shadowed("shadowed.txt");
    EXPECT_EQ(early.Result(), "early");
    EXPECT_EQ(fu.GetStringFromFile("early.txt"), "early");
    EXPECT_EQ(fu.GetStringFromFile("outside.txt"), "outside the tree") << "the disk outside the tree is read";
    EXPECT_EQ(fu.FullPathForFilename("stale.txt"), "") << "the disk under the tree is not";
    EXPECT_EQ(fu.FullPathIfDelivered("late.txt"), "");
    EXPECT_EQ(fu.GetStringFromFile("late.txt"), "") << "the delivering thread does not wait";
    EXPECT_EQ(fu.FullPathForFilename("late.txt"), "");
    EXPECT_EQ(log.Count("late.txt is read before it has arrived"), 1) << "one line per file";
    EXPECT_EQ(log.Count("never.txt"), 0) << "the quiet lookup and the other threads say nothing";
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(late.Done() || never.Done() || shadowed.Done()) << "the other threads wait";

    fu.DeliverFile(m_dir / "res/late.txt", {'l', 'a', 't', 'e'});
    EXPECT_EQ(late.Result(), "late");
    fu.FileDelivered(m_dir / "res/never.txt"); // given up
    EXPECT_EQ(never.Result(), "");
    Put(m_dir / "shadowed.txt", "from the root");
    fu.FileDelivered(m_dir / "shadowed.txt"); // written to disk, outside the tree
    EXPECT_EQ(shadowed.Result(), "from the root");

    EXPECT_EQ(fu.GetExpectedCount(), 0u);
    fu.FileDelivered(m_dir / "res/late.txt"); // twice, or never announced: nothing happens
    fu.FileDelivered(m_dir / "unknown.txt");
    EXPECT_EQ(fu.GetExpectedCount(), 0u);
    EXPECT_EQ(fu.GetStringFromFile("late.txt"), "late");
    EXPECT_EQ(fu.FullPathIfDelivered("late.txt"), m_dir / "res/late.txt");
    EXPECT_TRUE(fu.IsFileExist("late.txt"));
    EXPECT_FALSE(fu.IsFileExist("never.txt"));
    EXPECT_EQ(log.Count("is read before it has arrived"), 1);
    fu.ExpectFiles("", {}); // no tree for the tests after this one
}

// Late files (the music loops): still waited for by other threads and absent on the delivering one like any file
// on its way, but not counted by GetExpectedCount, which the loading screen waits on; IsOnItsWay tells a reader
// that can wait on its own (the audio player) without a line or a wait.
TEST_F(FileUtilsTest, LateFilesAreOnTheirWayButNotAwaited)
{
    FileUtils& fu = FileUtils::GetInstance();
    fu.AddSearchPath("res");
    Put(m_dir / "res/here.txt", "on disk");
    const std::string strMusic = m_dir / "res/music.txt";
    const std::string strPicture = m_dir / "res/picture.txt";
    fu.ExpectFiles(m_dir / "res", {strMusic, strPicture}, {strMusic, m_dir / "res/not-announced.txt"});
    SharedLog log;
    EXPECT_EQ(fu.GetExpectedCount(), 1u);
    EXPECT_TRUE(fu.IsOnItsWay("music.txt"));
    EXPECT_TRUE(fu.IsOnItsWay("picture.txt"));
    EXPECT_FALSE(fu.IsOnItsWay("missing.txt"));
    Reader waiting("music.txt");
    fu.DeliverFile(strPicture, {'p'});
    EXPECT_EQ(fu.GetExpectedCount(), 0u) << "the late file is not awaited";
    EXPECT_TRUE(fu.IsOnItsWay("music.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(waiting.Done()) << "another thread still waits for it";
    fu.DeliverFile(strMusic, {'m'});
    EXPECT_EQ(waiting.Result(), "m");
    EXPECT_FALSE(fu.IsOnItsWay("music.txt"));
    EXPECT_EQ(fu.GetStringFromFile("music.txt"), "m");
    EXPECT_EQ(log.Count("before it has arrived"), 0) << "IsOnItsWay says nothing";
    fu.ExpectFiles("", {}); // no tree for the tests after this one
}

namespace
{
// A packaged-asset source as a phone's app shell gives one: names inside the archive, no disk behind it.
class MapSource : public FileSource
{
public:
    std::map<std::string, std::string> m_mapFiles;
    std::atomic<int> m_nReads{0};
    bool Exists(const std::string& strName) override { return m_mapFiles.count(strName) != 0; }
    bool Read(const std::string& strName, std::vector<uint8_t>& vecOut) override
    {
        ++m_nReads;
        const auto it = m_mapFiles.find(strName);
        if (it == m_mapFiles.end()) return false;
        vecOut.assign(it->second.begin(), it->second.end());
        return true;
    }
};
} // namespace

// The game's lookups ("res/csb/x" from the root, "block/x" through the search path "res") reach a mounted
// source; full paths it returned resolve again; the disk is never asked under the mount, and writes stay there.
TEST_F(FileUtilsTest, MountedSourceAnswersLookupsAndReadsUnderItsPrefix)
{
    FileUtils& fu = FileUtils::GetInstance();
    auto pSource = std::make_shared<MapSource>();
    pSource->m_mapFiles = {{"res/csb/start.csb", "layout"}, {"res/block/block_1.png", std::string("\x89PNG\0x", 6)}};
    fu.SetFileSource(pSource, "assets:");
    fu.SetDefaultRoot("assets:/");
    fu.AddSearchPath("res");
    Put(m_dir / "res/csb/start.csb", "from disk"); // a file of the same name on the disk is not the asset

    EXPECT_EQ(fu.GetFileSourceMount(), "assets:/");
    EXPECT_EQ(fu.FullPathForFilename("res/csb/start.csb"), "assets:/res/csb/start.csb");
    EXPECT_EQ(fu.GetStringFromFile("res/csb/start.csb"), "layout");
    const std::string strBlock = fu.FullPathForFilename("block/block_1.png");
    EXPECT_EQ(strBlock, "assets:/res/block/block_1.png");
    EXPECT_EQ(fu.FullPathForFilename(strBlock), strBlock) << "a returned full path resolves to itself";
    EXPECT_EQ(fu.GetDataFromFile(strBlock).size(), 6u) << "binary bytes, NULs included";
    EXPECT_EQ(fu.FullPathForFilename("res/missing.png"), "");
    EXPECT_TRUE(fu.GetDataFromFile("res/missing.png").empty());
    EXPECT_EQ(fu.GetStringFromFile(m_dir / "res/csb/start.csb"), "from disk") << "absolute disk paths still work";

    // A source that lists a file but cannot read it: one line, an empty result.
    pSource->m_mapFiles.erase("res/csb/start.csb");
    std::vector<std::string> vecLines;
    Log::SetSink([&](eLogLevel, const std::string&, const std::string& strMessage) { vecLines.push_back(strMessage); });
    struct Broken : MapSource
    {
        bool Exists(const std::string&) override { return true; }
    };
    fu.SetFileSource(std::make_shared<Broken>(), "assets:/");
    EXPECT_EQ(fu.GetStringFromFile("res/csb/start.csb"), "");
    Log::SetSink(nullptr);
    ASSERT_EQ(vecLines.size(), 1u);
    EXPECT_NE(vecLines[0].find("assets:/res/csb/start.csb"), std::string::npos) << vecLines[0];

    fu.SetFileSource(nullptr, "");
    EXPECT_EQ(fu.GetFileSourceMount(), "");
}
