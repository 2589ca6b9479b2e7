#pragma once
// The key-value settings store: integers and flags by string key, kept in SQLite at <data dir>/settings.db in the
// table settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL); flags are stored as 0/1.
//
// Durability: a write outside a Batch is its own transaction and is on disk (WAL, synchronous=FULL) when the call
// returns. Writes inside a Batch become visible to reads at once but reach the disk together when the outermost
// Batch ends; a crash before that leaves every key as it was before the Batch began.
//
// Failure: nothing is reported to the caller. A read that cannot be answered gives the default. A database file
// that is corrupt or cannot be opened is moved aside to "settings.db.corrupt-<n>" with one log line and a fresh
// store starts; if no file can be used at all (read-only disk, locked by another process) the store keeps its
// values in memory for this run, again with one log line.
//
// Threads: meant for the main thread. Every call takes an internal lock, so a stray call from another thread is
// safe, but it joins a Batch the main thread has open.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

class SettingsStore
{
public:
    static SettingsStore& GetInstance();

    // Where settings.db lives (also FileUtils::GetWritablePath()). Closes an open store; the next call opens the
    // file in the new directory, creating the directory (mkdir -p) when needed.
    static void SetDataDir(const std::string& strDir);
    static std::string GetDataDir();

    int GetIntegerForKey(const std::string& strKey, int nDefault = 0);
    void SetIntegerForKey(const std::string& strKey, int nValue);
    bool GetBoolForKey(const std::string& strKey, bool bDefault);
    bool GetBoolForKey(const std::string& strKey); // absent: false
    void SetBoolForKey(const std::string& strKey, bool bValue);
    void DeleteValueForKey(const std::string& strKey);
    bool HasKey(const std::string& strKey);
    // Every key and its value, sorted by key (the host's state dump).
    std::map<std::string, int> AllValues();

    // Tests and shutdown: Close releases the file (an open Batch is rolled back and its scope becomes inert);
    // Reopen closes and opens again at once.
    void Close();
    void Reopen();
    // The file in use, or "" while closed or when the store fell back to memory.
    std::string GetDatabasePath();
    bool IsPersistent();

    // All writes made while at least one Batch is alive form one transaction, committed when the outermost Batch
    // ends. Nested scopes join the outer one. A scope left by an exception rolls the whole transaction back.
    class Batch
    {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        friend class SettingsStore;
        uint64_t m_nGeneration = 0;
        int m_nUncaught = 0;
    };

private:
    SettingsStore() = default;
    ~SettingsStore();

    // All below run under m_mutex.
    bool EnsureOpen();
    int TryOpen(const std::string& strPath, std::string& rstrError);
    void OpenInMemory(const char* szWhy);
    void CloseHandles();
    void MoveAside(const std::string& strPath);
    bool Exec(const char* szSql);
    bool Step(sqlite3_stmt* pStmt, const char* szWhat, const std::string& strKey);
    bool ReadValue(const std::string& strKey, int64_t& rnValue);
    void Write(const std::string& strKey, int64_t nValue);
    void BeginBatch(Batch& batch);
    void EndBatch(Batch& batch);
    void RecoverFromCorruption(const char* szWhere);

    std::mutex m_mutex;
    std::string m_strPath; // the open file; empty in memory
    sqlite3* m_pDb = nullptr;
    sqlite3_stmt* m_pStmtGet = nullptr;
    sqlite3_stmt* m_pStmtSet = nullptr;
    sqlite3_stmt* m_pStmtDelete = nullptr;
    sqlite3_stmt* m_pStmtAll = nullptr;
    int m_nBatchDepth = 0;
    bool m_bBatchFailed = false;
    uint64_t m_nGeneration = 1; // bumped by Close, so a Batch that outlives its connection does nothing
};
