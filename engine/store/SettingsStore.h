#pragma once
// The key-value settings store: integers and flags by string key, kept in SQLite at <data dir>/settings.db in the
// table settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL); flags are stored as 0/1.
//
// Reads and writes never touch the disk on the calling thread: the whole table is read into memory when the store
// opens, every read is answered from there and every write changes it at once. The writes go to the file on a
// writer thread of the store's own, in the order they were made: one SQLite transaction (WAL, synchronous=FULL)
// per write outside a Batch and one per outermost Batch; a write that leaves the value as it is costs nothing. So
// after a kill at any instant the file holds the state after some transaction, never part of one, and never an
// older state than the last transaction whose commit finished.
// Flush waits for every transaction handed over so far; Close, Reopen, SetDataDir and the destructor flush first.
//
// Failure: nothing is reported to the caller. A database file whose content is not a settings store is moved aside
// to "settings.db.corrupt-<n>" with one log line and a fresh store starts. A file that cannot be written (a
// read-only mount, a full disk, no permission) is still read, and the values live in memory for this run, said in
// one log line; with no file at all the store starts empty in memory, again with one line. Rows whose value is not
// a 32-bit integer (text, a real, a wider number) read as absent, one line each. A commit that fails (the disk
// fills up later) is logged once; the values stay in memory and the next commit writes them all.
//
// Threads: meant for the main thread. Every call takes an internal lock, so a stray call from another thread is
// safe, but it joins a Batch the main thread has open.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

    // Blocks until every transaction handed to the writer so far is on disk, or has failed to get there (going to
    // the background, leaving the app). A commit that failed earlier is tried once more first.
    void Flush();

    // Tests and shutdown: Close flushes and releases the file (an open Batch is dropped, its writes forgotten, and
    // its scope becomes inert); Reopen closes and opens again at once, reading the file afresh.
    void Close();
    void Reopen();
    // The file in use, or "" while closed or when the store fell back to memory.
    std::string GetDatabasePath();
    bool IsPersistent();

    // Called on the writer thread around each transaction: (sequence, false) before it begins, (sequence, true)
    // once its commit is durable. Sequences count the transactions handed over since the process started.
    // The store holds no lock while it waits for the writer, so the listener may read and write keys and call
    // Flush (which then returns at once: it cannot wait for the commit it is called from). It must not call Close,
    // Reopen or SetDataDir, which wait for the writer to finish: a debug build asserts, a release build logs and
    // ignores the call. Writes a listener makes while a Close drains the writer stay in memory and are not saved.
    using CommitListener = std::function<void(uint64_t nSequence, bool bDurable)>;
    void SetCommitListener(CommitListener fnListener);
    // The sequence of the last transaction handed to the writer (0: none yet).
    uint64_t GetLastSequence();

    // All writes made while at least one Batch is alive form one transaction, handed to the writer when the
    // outermost Batch ends. Nested scopes join the outer one. A scope left by an exception undoes the whole batch.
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

    struct Op
    {
        std::string strKey;
        std::optional<int64_t> onValue; // none: delete the key
    };
    class Writer;

private:
    SettingsStore() = default;
    ~SettingsStore();

    // Takes m_mutex, once no Close is draining the writer (the writer's own thread does not wait).
    std::unique_lock<std::mutex> Lock();
    bool OnWriterThread() const;
    // All below run under m_mutex. CloseAll lets go of it while the writer drains; false: refused (listener).
    bool EnsureOpen();
    bool CloseAll(std::unique_lock<std::mutex>& lock);
    void Change(const std::string& strKey, std::optional<int64_t> onValue);
    const int64_t* Find(const std::string& strKey) const;
    void BeginBatch(Batch& batch);
    void EndBatch(Batch& batch);

    std::mutex m_mutex;
    bool m_bOpen = false;
    std::map<std::string, int64_t> m_mapValues; // what the game reads: the file's rows plus every write since
    std::shared_ptr<Writer> m_pWriter;          // null when the store lives in memory only
    std::shared_ptr<Writer> m_pClosingWriter;   // the writer a Close is draining
    bool m_bClosing = false;
    std::condition_variable m_cvClosed;
    CommitListener m_fnListener;
    uint64_t m_nLastSequence = 0;
    int m_nBatchDepth = 0;
    bool m_bBatchFailed = false;
    std::vector<Op> m_vecBatchOps;
    std::map<std::string, std::optional<int64_t>> m_mapBatchUndo; // each key's value before the batch touched it
    uint64_t m_nGeneration = 1; // bumped by Close, so a Batch that outlives its connection does nothing
};
