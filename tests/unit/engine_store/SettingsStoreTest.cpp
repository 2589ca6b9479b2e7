#include "engine/store/SettingsStore.h"
#include "TempDir.h"
#include "engine/core/Log.h"
#include "engine/store/FileUtils.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
void KillSelf()
{
    ::kill(::getpid(), SIGKILL);
    ::pause();
}

// Reads the file with a connection of its own, the way a second process would see it.
struct Snapshot
{
    bool bOk = false;
    std::map<std::string, long long> mapValues;
};

Snapshot ReadFromOutside(const std::string& strPath)
{
    Snapshot snap;
    sqlite3* pDb = nullptr;
    if (sqlite3_open_v2(strPath.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* pStmt = nullptr;
        if (sqlite3_prepare_v2(pDb, "SELECT key, value FROM settings", -1, &pStmt, nullptr) == SQLITE_OK)
        {
            while (sqlite3_step(pStmt) == SQLITE_ROW)
                snap.mapValues[reinterpret_cast<const char*>(sqlite3_column_text(pStmt, 0))] =
                    sqlite3_column_int64(pStmt, 1);
            snap.bOk = true;
        }
        sqlite3_finalize(pStmt);
    }
    sqlite3_close(pDb);
    return snap;
}

class SettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        m_strOldDataDir = SettingsStore::GetDataDir();
        m_strDataDir = m_dir / "data/pentavo";
        SettingsStore::SetDataDir(m_strDataDir);
        m_strDbPath = m_strDataDir + "/settings.db";
    }
    void TearDown() override
    {
        Log::SetSink(nullptr);
        SettingsStore::GetInstance().Close();
        SettingsStore::SetDataDir(m_strOldDataDir);
    }

    void CaptureLog()
    {
        Log::SetSink(
            [this](eLogLevel eLevel, const std::string&, const std::string& str)
            {
                if (eLevel >= eLogLevel::eLogLevelWarn) m_vecLog.push_back(str);
            });
    }

    // Runs fnChild in a forked process that ends by killing itself with SIGKILL (no destructors, no atexit);
    // fnChild may call KillSelf() earlier, e.g. while a Batch is still open.
    // The parent's connection is closed first: a SQLite connection must not cross a fork.
    template <class Fn> void RunChildKilled(Fn fnChild)
    {
        SettingsStore::GetInstance().Close();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            fnChild(SettingsStore::GetInstance());
            KillSelf();
        }
        int nStatus = 0;
        ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(nStatus)) << "child status " << nStatus;
        ASSERT_EQ(WTERMSIG(nStatus), SIGKILL);
        SettingsStore::GetInstance().Reopen();
    }

    TempDir m_dir;
    std::string m_strOldDataDir, m_strDataDir, m_strDbPath;
    std::vector<std::string> m_vecLog;
};
} // namespace

TEST_F(SettingsStoreTest, FreshStoreAnswersEveryDefault)
{
    SettingsStore& store = SettingsStore::GetInstance();
    EXPECT_EQ(store.GetIntegerForKey("hint_number", 3), 3);
    EXPECT_EQ(store.GetIntegerForKey("time_data", -1), -1);
    EXPECT_EQ(store.GetIntegerForKey("start_ct"), 0);
    EXPECT_TRUE(store.GetBoolForKey("key_sound", true));
    EXPECT_FALSE(store.GetBoolForKey("rate_dlg"));
    EXPECT_FALSE(store.HasKey("hint_number"));
    EXPECT_TRUE(store.AllValues().empty());
    // The first use created the data directory and the file in it.
    EXPECT_TRUE(FileUtils::GetInstance().IsDirectoryExist(m_strDataDir));
    EXPECT_EQ(store.GetDatabasePath(), m_strDbPath);
    EXPECT_TRUE(store.IsPersistent());
}

TEST_F(SettingsStoreTest, SetGetDeleteRoundTrip)
{
    SettingsStore& store = SettingsStore::GetInstance();
    struct
    {
        std::string strKey;
        int nValue;
    } cases[] = {
        {"hint_number", 7},
        {"time_data", -1},
        {"big", INT_MAX},
        {"small", INT_MIN},
        {"key_unlock_level_1_3", 12},
        {"x'); DROP TABLE settings; --", 5}, // keys are bound, never spliced into SQL
        {"", 4},
        {"map_0_1 ü", 2},
    };
    for (const auto& c : cases)
        store.SetIntegerForKey(c.strKey, c.nValue);
    for (const auto& c : cases)
    {
        EXPECT_TRUE(store.HasKey(c.strKey)) << c.strKey;
        EXPECT_EQ(store.GetIntegerForKey(c.strKey, 99), c.nValue) << c.strKey;
    }
    EXPECT_EQ(store.AllValues().size(), std::size(cases));

    store.SetIntegerForKey("hint_number", 2); // overwrite keeps one row
    EXPECT_EQ(store.GetIntegerForKey("hint_number", 3), 2);
    store.DeleteValueForKey("hint_number");
    EXPECT_FALSE(store.HasKey("hint_number"));
    EXPECT_EQ(store.GetIntegerForKey("hint_number", 3), 3);
    store.DeleteValueForKey("never_written"); // harmless
    EXPECT_EQ(store.AllValues().size(), std::size(cases) - 1);
}

TEST_F(SettingsStoreTest, FlagsAreStoredAsZeroAndOne)
{
    SettingsStore& store = SettingsStore::GetInstance();
    store.SetBoolForKey("key_sound", false);
    store.SetBoolForKey("rate_dlg", true);
    EXPECT_FALSE(store.GetBoolForKey("key_sound", true));
    EXPECT_TRUE(store.GetBoolForKey("rate_dlg"));
    const std::map<std::string, int> map = store.AllValues();
    EXPECT_EQ(map.at("key_sound"), 0);
    EXPECT_EQ(map.at("rate_dlg"), 1);
    // An integer read as a flag: anything but 0 is true.
    store.SetIntegerForKey("CorvaneRate", 5);
    EXPECT_TRUE(store.GetBoolForKey("CorvaneRate"));
}

TEST_F(SettingsStoreTest, ValuesSurviveReopenInTheDocumentedFile)
{
    SettingsStore& store = SettingsStore::GetInstance();
    store.SetIntegerForKey("score_high", 40);
    store.SetBoolForKey("arcade_tutorial", true);
    store.SetIntegerForKey("gone", 1);
    store.DeleteValueForKey("gone");
    store.Close();
    store.Reopen();
    EXPECT_EQ(store.GetIntegerForKey("score_high"), 40);
    EXPECT_TRUE(store.GetBoolForKey("arcade_tutorial"));
    EXPECT_FALSE(store.HasKey("gone"));
    EXPECT_EQ(store.AllValues(), (std::map<std::string, int>{{"arcade_tutorial", 1}, {"score_high", 40}}));

    // Another reader sees the table in the agreed shape, in WAL mode.
    store.Close();
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_strDbPath.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* pStmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(pDb, "SELECT sql FROM sqlite_master WHERE name='settings'", -1, &pStmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(pStmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(pStmt, 0)),
                 "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)");
    sqlite3_finalize(pStmt);
    ASSERT_EQ(sqlite3_prepare_v2(pDb, "PRAGMA journal_mode", -1, &pStmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(pStmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(pStmt, 0)), "wal");
    sqlite3_finalize(pStmt);
    sqlite3_close(pDb);
}

// Writes are on disk once Flush returns: a crash right after loses nothing.
TEST_F(SettingsStoreTest, WritesSurviveAKillAfterFlush)
{
    SettingsStore::GetInstance().SetIntegerForKey("score_current", 1);
    RunChildKilled(
        [](SettingsStore& store)
        {
            store.SetIntegerForKey("score_current", 17);
            store.SetBoolForKey("rate_dlg", true);
            store.Flush();
        });
    EXPECT_EQ(SettingsStore::GetInstance().GetIntegerForKey("score_current"), 17);
    EXPECT_TRUE(SettingsStore::GetInstance().GetBoolForKey("rate_dlg"));
}

// The caller never waits for the disk: reads see a write at once, and the file catches up in the background.
TEST_F(SettingsStoreTest, ReadsSeeWritesAtOnceAndTheFileCatchesUp)
{
    SettingsStore& store = SettingsStore::GetInstance();
    std::vector<uint64_t> vecDurable;
    std::mutex mutex;
    store.SetCommitListener(
        [&](uint64_t nSequence, bool bDurable)
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (bDurable) vecDurable.push_back(nSequence);
        });
    const uint64_t nFirst = store.GetLastSequence() + 1;
    for (int i = 0; i < 50; ++i)
    {
        store.SetIntegerForKey("score_current", i);
        EXPECT_EQ(store.GetIntegerForKey("score_current", -1), i);
    }
    {
        SettingsStore::Batch batch;
        store.SetIntegerForKey("map_0_0", 4);
        store.DeleteValueForKey("score_current");
        EXPECT_FALSE(store.HasKey("score_current"));
    }
    store.Flush();
    store.SetCommitListener(nullptr);
    // 50 single writes and one batch, committed one by one in the order they were made.
    std::vector<uint64_t> vecWant;
    for (uint64_t n = nFirst; n <= nFirst + 50; ++n)
        vecWant.push_back(n);
    EXPECT_EQ(vecDurable, vecWant);
    EXPECT_EQ(store.GetLastSequence(), nFirst + 50);
    EXPECT_EQ(ReadFromOutside(m_strDbPath).mapValues, (std::map<std::string, long long>{{"map_0_0", 4}}));
}

// The arcade save writes dozens of keys; a crash in the middle must leave the previous board whole.
TEST_F(SettingsStoreTest, KillInsideBatchLeavesTheOldValues)
{
    SettingsStore& store = SettingsStore::GetInstance();
    for (int i = 0; i < 30; ++i)
        store.SetIntegerForKey("map_" + std::to_string(i), i);
    RunChildKilled(
        [](SettingsStore& s)
        {
            SettingsStore::Batch batch;
            for (int i = 0; i < 30; ++i)
                s.SetIntegerForKey("map_" + std::to_string(i), 1000 + i);
            s.SetIntegerForKey("move_0", 5);
            s.DeleteValueForKey("map_3");
            KillSelf(); // still inside the batch: before the commit
        });
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(store.GetIntegerForKey("map_" + std::to_string(i), -1), i) << i;
    EXPECT_FALSE(store.HasKey("move_0"));

    // The same child finishing its batch does change everything: the test above can fail.
    RunChildKilled(
        [](SettingsStore& s)
        {
            {
                SettingsStore::Batch batch;
                for (int i = 0; i < 30; ++i)
                    s.SetIntegerForKey("map_" + std::to_string(i), 1000 + i);
            }
            s.Flush();
        });
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(store.GetIntegerForKey("map_" + std::to_string(i), -1), 1000 + i) << i;
}

TEST_F(SettingsStoreTest, NestedBatchesCommitOnlyWithTheOutermost)
{
    SettingsStore& store = SettingsStore::GetInstance();
    store.SetIntegerForKey("a", 1);
    {
        SettingsStore::Batch outer;
        store.SetIntegerForKey("a", 2);
        {
            SettingsStore::Batch inner;
            store.SetIntegerForKey("b", 3);
        }
        // Inside the batch the store reads its own writes; the file still holds the old state.
        EXPECT_EQ(store.GetIntegerForKey("a"), 2);
        EXPECT_EQ(store.GetIntegerForKey("b"), 3);
        store.Flush();
        const Snapshot snap = ReadFromOutside(m_strDbPath);
        ASSERT_TRUE(snap.bOk);
        EXPECT_EQ(snap.mapValues, (std::map<std::string, long long>{{"a", 1}}));
    }
    store.Flush();
    const Snapshot snap = ReadFromOutside(m_strDbPath);
    EXPECT_EQ(snap.mapValues, (std::map<std::string, long long>{{"a", 2}, {"b", 3}}));
}

TEST_F(SettingsStoreTest, BatchLeftByAnExceptionRollsBack)
{
    SettingsStore& store = SettingsStore::GetInstance();
    store.SetIntegerForKey("a", 1);
    try
    {
        SettingsStore::Batch outer;
        store.SetIntegerForKey("a", 2);
        {
            SettingsStore::Batch inner;
            store.SetIntegerForKey("b", 2);
            throw std::runtime_error("cut short");
        }
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(store.GetIntegerForKey("a"), 1);
    EXPECT_FALSE(store.HasKey("b"));
    // The store works normally afterwards.
    store.SetIntegerForKey("c", 3);
    store.Reopen();
    EXPECT_EQ(store.GetIntegerForKey("c"), 3);
}

TEST_F(SettingsStoreTest, CloseInsideABatchRollsBackAndTheScopeBecomesInert)
{
    SettingsStore& store = SettingsStore::GetInstance();
    store.SetIntegerForKey("a", 1);
    {
        SettingsStore::Batch batch;
        store.SetIntegerForKey("a", 2);
        store.Close();
        store.SetIntegerForKey("b", 5); // reopens on its own, outside any transaction
    }
    store.Reopen();
    EXPECT_EQ(store.GetIntegerForKey("a"), 1);
    EXPECT_EQ(store.GetIntegerForKey("b"), 5);
}

TEST_F(SettingsStoreTest, CorruptFileIsMovedAsideAndAFreshStoreStarts)
{
    std::filesystem::create_directories(m_strDataDir);
    struct
    {
        const char* szWhat;
        std::string strContent;
    } cases[] = {
        {"text", "this is not a database at all, just some text that happens to be here\n"},
        {"header only", std::string("SQLite format 3\0", 16) + std::string(200, '\x7f')},
        {"empty-looking garbage", std::string(8192, '\xff')},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        ++n;
        SettingsStore::GetInstance().Close();
        std::ofstream(m_strDbPath, std::ios::binary | std::ios::trunc) << c.strContent;
        std::ofstream(m_strDbPath + "-wal", std::ios::binary | std::ios::trunc) << "stale";
        m_vecLog.clear();
        CaptureLog();
        SettingsStore& store = SettingsStore::GetInstance();
        EXPECT_EQ(store.GetIntegerForKey("hint_number", 3), 3) << c.szWhat;
        store.SetIntegerForKey("hint_number", 9);
        Log::SetSink(nullptr);

        const std::string strAside = m_strDbPath + ".corrupt-" + std::to_string(n);
        EXPECT_TRUE(std::filesystem::exists(strAside)) << c.szWhat;
        EXPECT_EQ(std::filesystem::file_size(strAside), c.strContent.size()) << c.szWhat;
        ASSERT_EQ(m_vecLog.size(), 1u) << c.szWhat;
        EXPECT_NE(m_vecLog[0].find(m_strDbPath), std::string::npos) << m_vecLog[0];
        EXPECT_TRUE(store.IsPersistent());
        store.Reopen();
        EXPECT_EQ(store.GetIntegerForKey("hint_number", 3), 9) << c.szWhat;
    }
}

// A file whose header is fine but whose pages are damaged is caught on open, not when some key hits the bad page.
TEST_F(SettingsStoreTest, DamagedPagesAreCaughtOnOpen)
{
    SettingsStore& store = SettingsStore::GetInstance();
    {
        SettingsStore::Batch batch;
        for (int i = 0; i < 3000; ++i)
            store.SetIntegerForKey("map_" + std::to_string(i) + "_padding_to_fill_pages", i);
    }
    store.Close(); // the last connection checkpoints the WAL into the main file
    ASSERT_GT(std::filesystem::file_size(m_strDbPath), 16u * 4096u);
    {
        std::fstream file(m_strDbPath, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(6 * 4096 + 100);
        const std::string strJunk(6000, '\x5a');
        file.write(strJunk.data(), static_cast<std::streamsize>(strJunk.size()));
    }
    CaptureLog();
    EXPECT_EQ(store.GetIntegerForKey("map_0_padding_to_fill_pages", -1), -1);
    Log::SetSink(nullptr);
    EXPECT_TRUE(std::filesystem::exists(m_strDbPath + ".corrupt-1"));
    EXPECT_EQ(m_vecLog.size(), 1u);
    EXPECT_TRUE(store.AllValues().empty());
}

// No usable directory: the game still runs, settings just do not outlive the process.
TEST_F(SettingsStoreTest, UnusableDataDirFallsBackToMemory)
{
    std::ofstream(m_dir / "blocker") << "a file where the directory should be";
    SettingsStore::SetDataDir(m_dir / "blocker/pentavo");
    CaptureLog();
    SettingsStore& store = SettingsStore::GetInstance();
    store.SetIntegerForKey("hint_number", 5);
    EXPECT_EQ(store.GetIntegerForKey("hint_number", 3), 5);
    EXPECT_FALSE(store.IsPersistent());
    Log::SetSink(nullptr);
    EXPECT_FALSE(m_vecLog.empty());
    store.Reopen();
    EXPECT_EQ(store.GetIntegerForKey("hint_number", 3), 3);
}

// ---- bad input and a hostile disk ----

namespace
{
// The file system as SQLite's own unix layer sees it, made read-only or full for the store's folder: the real code
// paths of a read-only mount or a full disk, without root or a small partition.
struct HostileDisk
{
    static inline std::string s_strDir;
    static inline std::atomic<bool> s_bReadOnly{false}; // read on the writer thread
    static inline std::atomic<bool> s_bFull{false};
    static inline sqlite3_syscall_ptr s_pOpen = nullptr, s_pWrite = nullptr, s_pPwrite = nullptr,
                                      s_pPwrite64 = nullptr, s_pTruncate = nullptr, s_pAllocate = nullptr;

    static sqlite3_vfs* Vfs() { return sqlite3_vfs_find(nullptr); }
    // SQLite builds itself with 64-bit file offsets whatever its caller chose, so its calls take 64-bit offsets
    // even on a 32-bit target: a fake with the caller's off_t would read the wrong arguments there.
    using Offset = std::int64_t;

    static int Open(const char* szPath, int nFlags, int nMode)
    {
        if (s_bReadOnly && std::string(szPath).rfind(s_strDir, 0) == 0 && (nFlags & (O_RDWR | O_WRONLY | O_CREAT)))
        {
            errno = EROFS;
            return -1;
        }
        return reinterpret_cast<int (*)(const char*, int, int)>(s_pOpen)(szPath, nFlags, nMode);
    }
    static ssize_t Write(int fd, const void* p, size_t n)
    {
        if (s_bFull) return errno = ENOSPC, -1;
        return reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(s_pWrite)(fd, p, n);
    }
    static ssize_t Pwrite(int fd, const void* p, size_t n, Offset o)
    {
        if (s_bFull) return errno = ENOSPC, -1;
        return reinterpret_cast<ssize_t (*)(int, const void*, size_t, Offset)>(s_pPwrite)(fd, p, n, o);
    }
    static ssize_t Pwrite64(int fd, const void* p, size_t n, Offset o)
    {
        if (s_bFull) return errno = ENOSPC, -1;
        return reinterpret_cast<ssize_t (*)(int, const void*, size_t, Offset)>(s_pPwrite64)(fd, p, n, o);
    }
    static int Truncate(int fd, Offset n)
    {
        if (s_bFull) return errno = ENOSPC, -1;
        return reinterpret_cast<int (*)(int, Offset)>(s_pTruncate)(fd, n);
    }
    static int Allocate(int fd, Offset o, Offset n)
    {
        if (s_bFull) return ENOSPC;
        return reinterpret_cast<int (*)(int, Offset, Offset)>(s_pAllocate)(fd, o, n);
    }

    explicit HostileDisk(const std::string& strDir)
    {
        s_strDir = strDir;
        sqlite3_vfs* pVfs = Vfs();
        struct
        {
            const char* szName;
            sqlite3_syscall_ptr* ppSaved;
            sqlite3_syscall_ptr pFake;
        } aCalls[] = {
            {"open", &s_pOpen, reinterpret_cast<sqlite3_syscall_ptr>(&Open)},
            {"write", &s_pWrite, reinterpret_cast<sqlite3_syscall_ptr>(&Write)},
            {"pwrite", &s_pPwrite, reinterpret_cast<sqlite3_syscall_ptr>(&Pwrite)},
            {"pwrite64", &s_pPwrite64, reinterpret_cast<sqlite3_syscall_ptr>(&Pwrite64)},
            {"ftruncate", &s_pTruncate, reinterpret_cast<sqlite3_syscall_ptr>(&Truncate)},
            {"fallocate", &s_pAllocate, reinterpret_cast<sqlite3_syscall_ptr>(&Allocate)},
        };
        for (const auto& c : aCalls)
        {
            *c.ppSaved = pVfs->xGetSystemCall(pVfs, c.szName);
            if (*c.ppSaved != nullptr) pVfs->xSetSystemCall(pVfs, c.szName, c.pFake);
        }
    }
    ~HostileDisk()
    {
        s_bReadOnly = false;
        s_bFull = false;
        Vfs()->xSetSystemCall(Vfs(), nullptr, nullptr); // every call back to the real one
    }
};
} // namespace

// A value of another type, or an integer wider than the game's, is not a setting: it reads as absent.
TEST_F(SettingsStoreTest, OnlyIntegersAreRead)
{
    SettingsStore& store = SettingsStore::GetInstance();
    store.SetIntegerForKey("hint_number", 5);
    store.Close();
    {
        sqlite3* pDb = nullptr;
        ASSERT_EQ(sqlite3_open(m_strDbPath.c_str(), &pDb), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(pDb,
                               "INSERT INTO settings VALUES('map_4_4', 'red'), ('map_4_5', 2.5), ('map_4_6', x'01'),"
                               "('score_high', 1099511627776), ('score_low', -1099511627776), ('map_4_7', '7')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(pDb);
    }
    CaptureLog();
    EXPECT_EQ(store.GetIntegerForKey("hint_number", 3), 5);
    for (const char* szKey : {"map_4_4", "map_4_5", "map_4_6", "score_high", "score_low"})
    {
        EXPECT_FALSE(store.HasKey(szKey)) << szKey;
        EXPECT_EQ(store.GetIntegerForKey(szKey, -1), -1) << szKey;
    }
    EXPECT_EQ(store.GetIntegerForKey("map_4_7", -1), 7); // SQLite made the text '7' an integer on the way in
    Log::SetSink(nullptr);
    ASSERT_EQ(m_vecLog.size(), 5u);
    EXPECT_NE(m_vecLog[0].find("map_4_4"), std::string::npos) << m_vecLog[0];
    // Nothing is thrown away: a later write replaces the row, the others stay as they were.
    store.SetIntegerForKey("map_4_4", 3);
    store.Flush();
    const Snapshot snap = ReadFromOutside(m_strDbPath);
    EXPECT_EQ(snap.mapValues.at("map_4_4"), 3);
    EXPECT_EQ(snap.mapValues.count("map_4_5"), 1u);
}

// A store that cannot be written still shows the progress in it; changes live in memory for the run.
TEST_F(SettingsStoreTest, ReadOnlyStoreShowsItsProgressAndKeepsWritesInMemory)
{
    SettingsStore& store = SettingsStore::GetInstance();
    store.SetIntegerForKey("key_unlock_level_1_1", 12);
    store.SetIntegerForKey("hint_number", 4);
    store.Close();
    HostileDisk disk(m_strDataDir);
    HostileDisk::s_bReadOnly = true;
    CaptureLog();
    EXPECT_EQ(store.GetIntegerForKey("key_unlock_level_1_1", 1), 12);
    EXPECT_EQ(store.GetIntegerForKey("hint_number", 3), 4);
    EXPECT_FALSE(store.IsPersistent());
    for (int i = 0; i < 20; ++i)
    {
        SettingsStore::Batch batch;
        store.SetIntegerForKey("hint_number", i);
        store.SetIntegerForKey("map_0_0", i);
    }
    store.Flush();
    EXPECT_EQ(store.GetIntegerForKey("hint_number", 3), 19);
    Log::SetSink(nullptr);
    ASSERT_EQ(m_vecLog.size(), 1u); // said once, not once per write
    EXPECT_NE(m_vecLog[0].find("kept in memory"), std::string::npos) << m_vecLog[0];
    EXPECT_NE(m_vecLog[0].find(m_strDbPath), std::string::npos) << m_vecLog[0];
    store.Close();
    HostileDisk::s_bReadOnly = false;
    EXPECT_EQ(ReadFromOutside(m_strDbPath).mapValues,
              (std::map<std::string, long long>{{"hint_number", 4}, {"key_unlock_level_1_1", 12}}));
}

// A disk that is full when the game starts: the progress is still read.
TEST_F(SettingsStoreTest, FullDiskAtOpenShowsTheProgress)
{
    SettingsStore& store = SettingsStore::GetInstance();
    store.SetIntegerForKey("key_unlock_level_1_2", 7);
    store.Close();
    HostileDisk disk(m_strDataDir);
    HostileDisk::s_bFull = true;
    CaptureLog();
    EXPECT_EQ(store.GetIntegerForKey("key_unlock_level_1_2", 1), 7);
    store.SetIntegerForKey("hint_number", 2);
    EXPECT_EQ(store.GetIntegerForKey("hint_number", 3), 2);
    store.Flush();
    Log::SetSink(nullptr);
    EXPECT_EQ(m_vecLog.size(), 1u);
    for (const std::string& str : m_vecLog)
        EXPECT_NE(str.find(m_strDbPath), std::string::npos) << str;
}

// The disk fills up in the middle of a game: one line, no rollback noise per drop, and once there is room again the
// file gets the whole state at once.
TEST_F(SettingsStoreTest, FullDiskMidGameSaysSoOnceAndCatchesUp)
{
    SettingsStore& store = SettingsStore::GetInstance();
    store.SetIntegerForKey("score_current", 1);
    store.Flush();
    HostileDisk disk(m_strDataDir);
    CaptureLog();
    HostileDisk::s_bFull = true;
    for (int nDrop = 0; nDrop < 30; ++nDrop)
    {
        SettingsStore::Batch batch;
        for (int i = 0; i < 81; ++i)
            store.SetIntegerForKey("map_" + std::to_string(i), nDrop + i);
        store.SetIntegerForKey("score_current", 100 + nDrop);
    }
    store.Flush();
    EXPECT_EQ(store.GetIntegerForKey("score_current"), 129);
    EXPECT_EQ(ReadFromOutside(m_strDbPath).mapValues.at("score_current"), 1);
    std::vector<std::string> vecWhileFull = m_vecLog;
    HostileDisk::s_bFull = false;
    store.Flush(); // the failed state goes out whole
    Log::SetSink(nullptr);
    ASSERT_EQ(vecWhileFull.size(), 1u);
    EXPECT_NE(vecWhileFull[0].find("kept in memory"), std::string::npos) << vecWhileFull[0];
    for (const std::string& str : m_vecLog)
        EXPECT_EQ(str.find("ROLLBACK"), std::string::npos) << str;
    const Snapshot snap = ReadFromOutside(m_strDbPath);
    EXPECT_EQ(snap.mapValues.at("score_current"), 129);
    EXPECT_EQ(snap.mapValues.at("map_80"), 29 + 80);
    EXPECT_EQ(snap.mapValues.size(), 82u);
}

// ---- the store's own faults under kills ----

namespace
{
// Runs fnChild(store, fdReport) in a forked process and kills it with SIGKILL after nKillUs (or lets it end when
// nKillUs < 0); returns the lines the child wrote to fdReport. A child that hangs is ended by SIGALRM, and the
// status says so.
struct ChildResult
{
    int nStatus = 0;
    int nMicroseconds = 0; // from the fork to the child's end
    std::vector<std::string> vecLines;
    bool Killed() const { return WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL; }
    bool Ended() const { return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0; }
};

template <class Fn> ChildResult RunChild(Fn fnChild, int nKillUs)
{
    ChildResult result;
    SettingsStore::GetInstance().Close();
    int aFds[2];
    if (::pipe(aFds) != 0) return result;
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(aFds[0]);
        ::alarm(20);
        fnChild(SettingsStore::GetInstance(), aFds[1]);
        SettingsStore::GetInstance().Close();
        ::_exit(0);
    }
    ::close(aFds[1]);
    const auto start = std::chrono::steady_clock::now();
    if (nKillUs >= 0)
    {
        ::usleep(static_cast<useconds_t>(nKillUs));
        ::kill(pid, SIGKILL);
    }
    std::string strData;
    char aBuffer[4096];
    ssize_t n;
    while ((n = ::read(aFds[0], aBuffer, sizeof(aBuffer))) > 0)
        strData.append(aBuffer, static_cast<size_t>(n));
    ::close(aFds[0]);
    ::waitpid(pid, &result.nStatus, 0);
    result.nMicroseconds = static_cast<int>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
    std::string strLine;
    for (const char c : strData)
    {
        if (c != '\n')
            strLine += c;
        else
            result.vecLines.push_back(std::move(strLine)), strLine.clear();
    }
    SettingsStore::GetInstance().Reopen();
    return result;
}

void Report(int fd, long long n)
{
    const std::string str = std::to_string(n) + "\n";
    if (::write(fd, str.data(), str.size()) < 0) ::_exit(5);
}

// Batches that keep "a", "b" and ten board keys equal, the way one arcade drop keeps its keys together.
void WriteRound(SettingsStore& store, int n)
{
    SettingsStore::Batch batch;
    store.SetIntegerForKey("a", n);
    for (int i = 0; i < 10; ++i)
        store.SetIntegerForKey("map_" + std::to_string(i), n);
    store.SetIntegerForKey("b", n);
}

// The stored rounds are whole, and no older than nAtLeast.
void ExpectWholeRound(const char* szWhat, int nAtLeast)
{
    SettingsStore& store = SettingsStore::GetInstance();
    const int n = store.GetIntegerForKey("a", -1);
    EXPECT_EQ(store.GetIntegerForKey("b", -1), n) << szWhat;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(store.GetIntegerForKey("map_" + std::to_string(i), -1), n) << szWhat << " map_" << i;
    EXPECT_GE(n, nAtLeast) << szWhat;
}
} // namespace

// A listener that reads, writes and flushes the store while the main thread flushes, reopens and closes it: no
// deadlock, and a kill at any instant leaves whole rounds, none older than the last flush the main thread saw end.
TEST_F(SettingsStoreTest, ListenerThatCallsTheStoreNeitherDeadlocksNorTearsARound)
{
    auto fnChild = [](SettingsStore& store, int fd)
    {
        store.SetCommitListener(
            [&store](uint64_t, bool bDurable)
            {
                // Echo the durable round once: the echo's own commit then finds nothing to do.
                if (bDurable && store.GetIntegerForKey("echo", -1) != store.GetIntegerForKey("a", -1))
                    store.SetIntegerForKey("echo", store.GetIntegerForKey("a", -1));
                store.Flush(); // returns at once on the writer's thread
            });
        for (int n = 1; n <= 300; ++n)
        {
            WriteRound(store, n);
            if (n % 10 == 0)
            {
                store.Flush();
                Report(fd, n);
            }
            if (n % 75 == 0) store.Reopen();
        }
        store.Close();
        store.SetCommitListener(nullptr);
    };
    const ChildResult whole = RunChild(fnChild, -1);
    ASSERT_TRUE(whole.Ended()) << "status " << whole.nStatus
                               << (WIFSIGNALED(whole.nStatus) && WTERMSIG(whole.nStatus) == SIGALRM ? " (hung)" : "");
    ExpectWholeRound("played whole", 300);
    EXPECT_GE(SettingsStore::GetInstance().GetIntegerForKey("echo", -1), 1);

    std::mt19937 rng(7u);
    for (int nKill = 0; nKill < 12; ++nKill)
    {
        const ChildResult run = RunChild(fnChild, std::uniform_int_distribution<int>(0, whole.nMicroseconds)(rng));
        const int nFlushed = run.vecLines.empty() ? 0 : std::stoi(run.vecLines.back());
        ExpectWholeRound(("kill " + std::to_string(nKill)).c_str(), nFlushed);
    }
}

// Flush from a background thread (the host's pause handler, a save-on-exit thread) while the main thread keeps
// writing: a round handed over before the Flush began is on disk when it returns, whatever the kill cuts.
TEST_F(SettingsStoreTest, FlushFromABackgroundThreadIsDurableUnderKills)
{
    auto fnChild = [](SettingsStore& store, int fd)
    {
        std::atomic<int> nHanded{0};
        std::atomic<bool> bDone{false};
        std::thread background(
            [&]
            {
                while (!bDone)
                {
                    const int n = nHanded;
                    store.Flush();
                    Report(fd, n);
                }
            });
        for (int n = 1; n <= 2000; ++n)
        {
            WriteRound(store, n);
            nHanded = n;
        }
        bDone = true;
        background.join();
    };
    const ChildResult whole = RunChild(fnChild, -1);
    ASSERT_TRUE(whole.Ended()) << "status " << whole.nStatus;
    ExpectWholeRound("played whole", 2000);

    std::mt19937 rng(11u);
    int nReported = 0;
    for (int nKill = 0; nKill < 12; ++nKill)
    {
        const ChildResult run = RunChild(fnChild, std::uniform_int_distribution<int>(0, whole.nMicroseconds)(rng));
        const int nFlushed = run.vecLines.empty() ? 0 : std::stoi(run.vecLines.back());
        nReported += run.vecLines.empty() ? 0 : 1;
        ExpectWholeRound(("kill " + std::to_string(nKill)).c_str(), nFlushed);
    }
    EXPECT_GT(nReported, 0) << "no kill came after a background flush";
}

// The writer's failure path: commits fail on a full disk, and the first one after it writes the whole table. A
// kill at any instant (while failing, or inside the whole-table commit) leaves whole rounds, none older than the
// last flush that ended with room on the disk.
TEST_F(SettingsStoreTest, FailedCommitsAndTheCatchUpSurviveKills)
{
    auto fnChild = [this](SettingsStore& store, int fd)
    {
        HostileDisk disk(m_strDataDir);
        Log::SetSink([](eLogLevel, const std::string&, const std::string&) {});
        for (int n = 1; n <= 400; ++n)
        {
            HostileDisk::s_bFull = (n / 20) % 2 == 1;
            WriteRound(store, n);
            if (n % 20 == 19 && !HostileDisk::s_bFull)
            {
                store.Flush();
                Report(fd, n);
            }
        }
        HostileDisk::s_bFull = false;
        store.Flush();
        Report(fd, 400);
    };
    const ChildResult whole = RunChild(fnChild, -1);
    ASSERT_TRUE(whole.Ended()) << "status " << whole.nStatus;
    ExpectWholeRound("played whole", 400);

    std::mt19937 rng(13u);
    for (int nKill = 0; nKill < 12; ++nKill)
    {
        const ChildResult run = RunChild(fnChild, std::uniform_int_distribution<int>(0, whole.nMicroseconds)(rng));
        const int nFlushed = run.vecLines.empty() ? 0 : std::stoi(run.vecLines.back());
        ExpectWholeRound(("kill " + std::to_string(nKill)).c_str(), nFlushed);
    }
}

// A reopened store has a new writer; a flush with nothing new handed over returns at once, as before the reopen.
TEST_F(SettingsStoreTest, FlushAfterReopenWithNothingNewReturns)
{
    const ChildResult run = RunChild(
        [](SettingsStore& store, int fd)
        {
            WriteRound(store, 1);
            store.Flush();
            store.Reopen();
            store.Flush();
            store.Close();
            store.Flush();
            Report(fd, 1);
        },
        -1);
    EXPECT_TRUE(run.Ended()) << "status " << run.nStatus;
    EXPECT_EQ(run.vecLines.size(), 1u);
    ExpectWholeRound("after the reopen", 1);
}
