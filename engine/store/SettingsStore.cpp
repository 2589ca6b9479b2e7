#include "engine/store/SettingsStore.h"

#include "engine/core/Log.h"
#include "engine/platform/WorkerThread.h"
#include "engine/store/FileUtils.h"

#include <cassert>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr const char* kTag = "SettingsStore";
constexpr const char* kFileName = "settings.db";

bool PathExists(const std::string& strPath)
{
    struct stat st;
    return ::lstat(strPath.c_str(), &st) == 0;
}

// Errors that mean the file's content is not a settings store: it is moved aside and a fresh one starts.
bool IsContentBroken(int nCode)
{
    switch (nCode & 0xff)
    {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return true;
    default:
        return false;
    }
}

// Errors that mean the file itself is unusable, as opposed to the moment (locked, disk full, out of memory).
bool IsFileBroken(int nCode)
{
    switch (nCode & 0xff)
    {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_FORMAT:
        return true;
    default:
        return false;
    }
}

int ClampToInt(int64_t n)
{
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

// One open settings.db with its prepared statements. Used by one thread at a time: the opening thread until the
// writer starts, the writer after.
struct Database
{
    sqlite3* pDb = nullptr;
    sqlite3_stmt* pSet = nullptr;
    sqlite3_stmt* pDelete = nullptr;
    std::string strPath;

    ~Database() { Close(); }

    void Close()
    {
        for (sqlite3_stmt** ppStmt : {&pSet, &pDelete})
        {
            sqlite3_finalize(*ppStmt);
            *ppStmt = nullptr;
        }
        // An open transaction is rolled back by close.
        if (pDb) sqlite3_close_v2(pDb);
        pDb = nullptr;
        strPath.clear();
    }

    // Opens (creating) the file and reads every row into rmapValues. Returns an SQLite code; rstrError says why.
    // With eReadOnly the file is only read: strFile is then a URI ("file:...?mode=ro" or "?immutable=1").
    enum class eAccess
    {
        eAccessWrite,
        eAccessReadOnly,
    };
    int Open(const std::string& strFile, std::map<std::string, int64_t>& rmapValues, std::string& rstrError,
             eAccess eMode = eAccess::eAccessWrite)
    {
        Close();
        rmapValues.clear();
        const bool bWrite = eMode == eAccess::eAccessWrite;
        const int nFlags = (bWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY | SQLITE_OPEN_URI) |
                           SQLITE_OPEN_NOMUTEX;
        int nCode = sqlite3_open_v2(strFile.c_str(), &pDb, nFlags, nullptr);
        auto fail = [&](int nErr)
        {
            rstrError = pDb ? sqlite3_errmsg(pDb) : sqlite3_errstr(nErr);
            if (rstrError.empty() || rstrError == "not an error") rstrError = sqlite3_errstr(nErr);
            Close();
            rmapValues.clear();
            return nErr;
        };
        if (nCode != SQLITE_OK) return fail(nCode);
        sqlite3_extended_result_codes(pDb, 0);
        // Another process (a second game window on the same data dir) may hold the write lock for a moment.
        sqlite3_busy_timeout(pDb, 2000);

        // The first statements read the header: a file that is not a database fails here, not at open.
        const char* aszSetup[] = {
            "PRAGMA journal_mode=WAL",
            "PRAGMA synchronous=FULL",
            "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)",
        };
        for (const char* szSql : aszSetup)
        {
            if (!bWrite) break;
            nCode = sqlite3_exec(pDb, szSql, nullptr, nullptr, nullptr);
            if (nCode != SQLITE_OK) return fail(nCode);
        }
        // A damaged page further in would only show when some key happens to live on it; look now, it is a small
        // file.
        std::string strCheck;
        nCode = sqlite3_exec(
            pDb, "PRAGMA quick_check",
            [](void* p, int nCols, char** aszValues, char**)
            {
                if (nCols > 0 && aszValues[0]) *static_cast<std::string*>(p) += aszValues[0];
                return 0;
            },
            &strCheck, nullptr);
        if (nCode != SQLITE_OK) return fail(nCode);
        if (strCheck != "ok")
        {
            Close();
            rstrError = "integrity check: " + strCheck.substr(0, 200);
            return SQLITE_CORRUPT;
        }

        struct
        {
            sqlite3_stmt** ppStmt;
            const char* szSql;
        } aStatements[] = {
            {&pSet, "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                    "ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
            {&pDelete, "DELETE FROM settings WHERE key = ?1"},
        };
        for (const auto& s : aStatements)
        {
            if (!bWrite) break;
            nCode = sqlite3_prepare_v3(pDb, s.szSql, -1, SQLITE_PREPARE_PERSISTENT, s.ppStmt, nullptr);
            if (nCode != SQLITE_OK)
                return fail(nCode == SQLITE_ERROR ? SQLITE_CORRUPT : nCode); // e.g. a foreign "settings" table
        }

        sqlite3_stmt* pAll = nullptr;
        nCode = sqlite3_prepare_v2(pDb, "SELECT key, value FROM settings", -1, &pAll, nullptr);
        if (nCode != SQLITE_OK) return fail(nCode == SQLITE_ERROR ? SQLITE_CORRUPT : nCode);
        while ((nCode = sqlite3_step(pAll)) == SQLITE_ROW)
        {
            const unsigned char* sz = sqlite3_column_text(pAll, 0);
            const int nBytes = sqlite3_column_bytes(pAll, 0);
            std::string strKey(sz ? reinterpret_cast<const char*>(sz) : "", static_cast<size_t>(nBytes));
            // The table's type is only advice to SQLite: another program may have left text, a real or a number
            // wider than the game's. Such a row is not a setting; it reads as absent until the game writes the key.
            const int nType = sqlite3_column_type(pAll, 1);
            const int64_t nValue = sqlite3_column_int64(pAll, 1);
            if (nType != SQLITE_INTEGER || nValue < INT_MIN || nValue > INT_MAX)
            {
                LOG_WARN(kTag, "settings.db: '%s' holds %s, not an integer; read as absent", strKey.c_str(),
                         nType == SQLITE_INTEGER ? "a number out of range"
                         : nType == SQLITE_TEXT  ? "text"
                         : nType == SQLITE_FLOAT ? "a real number"
                                                 : "bytes");
                continue;
            }
            rmapValues[std::move(strKey)] = nValue;
        }
        sqlite3_finalize(pAll);
        if (nCode != SQLITE_DONE) return fail(nCode);
        strPath = strFile;
        return SQLITE_OK;
    }

    int Exec(const char* szSql) { return sqlite3_exec(pDb, szSql, nullptr, nullptr, nullptr); }

    int Step(sqlite3_stmt* pStmt)
    {
        const int nCode = sqlite3_step(pStmt);
        sqlite3_reset(pStmt);
        sqlite3_clear_bindings(pStmt);
        return nCode == SQLITE_DONE || nCode == SQLITE_ROW ? SQLITE_OK : nCode;
    }

    int Put(const SettingsStore::Op& op)
    {
        sqlite3_stmt* pStmt = op.onValue ? pSet : pDelete;
        sqlite3_bind_text(pStmt, 1, op.strKey.data(), static_cast<int>(op.strKey.size()), SQLITE_STATIC);
        if (op.onValue) sqlite3_bind_int64(pStmt, 2, *op.onValue);
        return Step(pStmt);
    }

    // One transaction: the ops in order, or with bReplaceAll the table made equal to mapAll.
    int Commit(const std::vector<SettingsStore::Op>& vecOps, bool bReplaceAll,
               const std::map<std::string, int64_t>& mapAll)
    {
        // IMMEDIATE takes the write lock now, so the transaction cannot fail half-way on a lock another process
        // holds.
        int nCode = Exec("BEGIN IMMEDIATE");
        if (nCode == SQLITE_OK && bReplaceAll)
        {
            nCode = Exec("DELETE FROM settings");
            for (auto it = mapAll.begin(); nCode == SQLITE_OK && it != mapAll.end(); ++it)
                nCode = Put(SettingsStore::Op{it->first, it->second});
        }
        else
        {
            for (size_t i = 0; nCode == SQLITE_OK && i < vecOps.size(); ++i)
                nCode = Put(vecOps[i]);
        }
        if (nCode == SQLITE_OK) nCode = Exec("COMMIT");
        // A full disk or an I/O error may already have ended the transaction; only roll back one that is open.
        if (nCode != SQLITE_OK && !sqlite3_get_autocommit(pDb)) Exec("ROLLBACK");
        return nCode;
    }
};

// "file:" and the path with the characters a URI gives a meaning escaped.
std::string FileUri(const std::string& strPath)
{
    std::string strUri = "file:";
    for (const char c : strPath)
    {
        if (c == '%' || c == '?' || c == '#')
        {
            char sz[4];
            std::snprintf(sz, sizeof(sz), "%%%02X", static_cast<unsigned char>(c));
            strUri += sz;
        }
        else
            strUri += c;
    }
    return strUri;
}

void MoveAside(const std::string& strPath)
{
    // The WAL belongs to the broken file: left in place it would be replayed into the fresh one.
    int n = 1;
    while (PathExists(strPath + ".corrupt-" + std::to_string(n)))
        ++n;
    const std::string strAside = strPath + ".corrupt-" + std::to_string(n);
    if (::rename(strPath.c_str(), strAside.c_str()) != 0) ::unlink(strPath.c_str());
    if (PathExists(strPath + "-wal") && ::rename((strPath + "-wal").c_str(), (strAside + "-wal").c_str()) != 0)
        ::unlink((strPath + "-wal").c_str());
    ::unlink((strPath + "-shm").c_str());
}
} // namespace

// ---- the writer thread ----

// Owns the open file once the store has read it, and commits the transactions handed to it in order. It keeps its
// own copy of the table as of the last transaction it took, so that a commit that failed (or a file that turned out
// corrupt and was replaced) can be made good by writing the whole table in the next one.
class SettingsStore::Writer
{
public:
    // nLastSequence: the store's last sequence so far, all of it handed to earlier writers.
    Writer(std::unique_ptr<Database> pDb, std::map<std::string, int64_t> mapValues, uint64_t nLastSequence)
        : m_pDb(std::move(pDb)), m_strPath(m_pDb->strPath), m_mapMirror(std::move(mapValues)), m_nDone(nLastSequence),
          m_thread([this] { Run(); })
    {
    }

    ~Writer() { Stop(); }

    // Commits what is queued, then ends the thread. Not on the writer's own thread.
    void Stop()
    {
        std::lock_guard<std::mutex> stopping(m_mutexStop);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
        }
        m_cvWork.notify_one();
        if (m_thread.joinable()) m_thread.join(); // the queue is drained first
    }

    bool IsWriterThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

    void Submit(uint64_t nSequence, std::vector<Op> vecOps)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(Txn{nSequence, std::move(vecOps)});
        }
        m_cvWork.notify_one();
    }

    // True when the writer is idle after a failed commit: a flush then writes the whole table once more.
    bool NeedsRetry()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queue.empty() && !m_bBusy && m_bFailing;
    }

    // Until the transaction nSequence and every one before it are committed (or have failed). Later ones do not
    // count: a game that keeps writing does not hold a flush up.
    void WaitFor(uint64_t nSequence)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cvIdle.wait(lock, [this, nSequence] { return m_nDone >= nSequence || m_bStopped; });
    }

    void SetListener(CommitListener fnListener)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fnListener = std::move(fnListener);
    }

    bool IsPersistent()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_bLost;
    }

    const std::string& GetPath() const { return m_strPath; }

private:
    struct Txn
    {
        uint64_t nSequence = 0;
        std::vector<Op> vecOps;
    };

    void Run()
    {
        WorkerThread::Begin("store-writer");
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            m_cvWork.wait(lock, [this] { return m_bStop || !m_queue.empty(); });
            if (m_queue.empty()) break; // stopping, and nothing is left
            Txn txn = std::move(m_queue.front());
            m_queue.pop_front();
            m_bBusy = true;
            const CommitListener fnListener = m_fnListener;
            lock.unlock();
            const bool bLost = Apply(txn, fnListener);
            lock.lock();
            m_bLost = bLost;
            m_bBusy = false;
            m_nDone = txn.nSequence;
            m_cvIdle.notify_all();
        }
        m_bStopped = true;
        m_cvIdle.notify_all();
    }

    // Writer thread only. Returns true when the file is gone for good (the store lives in memory from now on).
    bool Apply(const Txn& txn, const CommitListener& fnListener)
    {
        for (const Op& op : txn.vecOps)
        {
            if (op.onValue)
                m_mapMirror[op.strKey] = *op.onValue;
            else
                m_mapMirror.erase(op.strKey);
        }
        if (!m_pDb->pDb) return true;
        if (fnListener) fnListener(txn.nSequence, false);
        const bool bWhole = m_bFailing;
        int nCode = m_pDb->Commit(txn.vecOps, bWhole, m_mapMirror);
        if (nCode != SQLITE_OK && IsFileBroken(nCode))
        {
            // The file broke under us: put it aside and write what the game knows into a fresh one.
            LOG_WARN(kTag, "%s turned out corrupt while saving (%s); moved aside, saving everything afresh",
                     m_strPath.c_str(), sqlite3_errstr(nCode));
            m_pDb->Close();
            MoveAside(m_strPath);
            std::map<std::string, int64_t> mapIgnored;
            std::string strError;
            nCode = m_pDb->Open(m_strPath, mapIgnored, strError);
            if (nCode != SQLITE_OK)
            {
                LOG_ERROR(kTag, "%s: %s; settings are kept in memory only and will not survive this run",
                          m_strPath.c_str(), strError.c_str());
                return true;
            }
            nCode = m_pDb->Commit({}, true, m_mapMirror);
        }
        if (nCode == SQLITE_OK)
        {
            if (m_bFailing) LOG_INFO(kTag, "saving to %s works again", m_strPath.c_str());
            m_bFailing = false;
            if (fnListener) fnListener(txn.nSequence, true);
            return false;
        }
        // The moment, not the file (a full disk, an I/O error): say so once, keep going in memory, and write the
        // whole table with the next transaction so the file never holds a mixture.
        if (!m_bFailing)
            LOG_WARN(kTag, "saving to %s failed (%s); progress is kept in memory and saved with the next change",
                     m_strPath.c_str(), sqlite3_errstr(nCode));
        m_bFailing = true;
        return false;
    }

    std::unique_ptr<Database> m_pDb; // writer thread only
    const std::string m_strPath;
    std::map<std::string, int64_t> m_mapMirror; // writer thread only
    bool m_bFailing = false;                    // writer thread; read by Flush under m_mutex between transactions

    std::mutex m_mutex;
    std::condition_variable m_cvWork, m_cvIdle;
    std::deque<Txn> m_queue;
    bool m_bBusy = false;
    bool m_bStop = false;
    bool m_bStopped = false;
    uint64_t m_nDone = 0; // the sequence of the last transaction taken to its end
    bool m_bLost = false;
    std::mutex m_mutexStop; // one Stop joins, a second waits for it
    CommitListener m_fnListener;
    std::thread m_thread; // last: starts when everything above is ready
};

// ---- the store ----

SettingsStore& SettingsStore::GetInstance()
{
    static SettingsStore s_instance;
    return s_instance;
}

SettingsStore::~SettingsStore()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    CloseAll(lock);
}

std::unique_lock<std::mutex> SettingsStore::Lock()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A closing store drains its writer without holding the lock, and every other caller waits for that. The
    // writer's own listener cannot wait (the close waits for it): it sees the table as it stands.
    m_cvClosed.wait(lock, [this] { return !m_bClosing || m_pClosingWriter->IsWriterThread(); });
    return lock;
}

bool SettingsStore::OnWriterThread() const
{
    return (m_pWriter && m_pWriter->IsWriterThread()) || (m_pClosingWriter && m_pClosingWriter->IsWriterThread());
}

void SettingsStore::SetDataDir(const std::string& strDir)
{
    SettingsStore& store = GetInstance();
    auto lock = store.Lock();
    if (store.CloseAll(lock)) FileUtils::GetInstance().SetWritablePath(strDir);
}

std::string SettingsStore::GetDataDir()
{
    return FileUtils::GetInstance().GetWritablePath();
}

bool SettingsStore::EnsureOpen()
{
    if (m_bOpen) return true;
    m_bOpen = true;
    m_mapValues.clear();

    const std::string strDir = FileUtils::GetInstance().GetWritablePath();
    if (!FileUtils::GetInstance().CreateDirectories(strDir))
    {
        LOG_ERROR(kTag, "cannot create data directory %s; settings are kept in memory only and will not survive "
                        "this run",
                  strDir.c_str());
        return true;
    }

    const std::string strPath = strDir + kFileName;
    auto pDb = std::make_unique<Database>();
    std::string strError;
    int nCode = pDb->Open(strPath, m_mapValues, strError);
    if (nCode != SQLITE_OK && IsContentBroken(nCode) && PathExists(strPath))
    {
        MoveAside(strPath);
        LOG_WARN(kTag, "%s is unusable (%s); moved aside, starting with empty settings", strPath.c_str(),
                 strError.c_str());
        nCode = pDb->Open(strPath, m_mapValues, strError);
    }
    if (nCode == SQLITE_OK && sqlite3_db_readonly(pDb->pDb, "main") == 1)
    {
        nCode = SQLITE_READONLY; // SQLite fell back to reading a file it may not write
        strError = "the file is read-only";
    }
    if (nCode == SQLITE_OK)
    {
        m_pWriter = std::make_shared<Writer>(std::move(pDb), m_mapValues, m_nLastSequence);
        if (m_fnListener) m_pWriter->SetListener(m_fnListener);
        return true;
    }
    pDb->Close();

    // The file cannot be written (a read-only mount, a full disk, no permission) but may well be readable: the
    // player's progress is shown, and what changes lives in memory for this run.
    if (PathExists(strPath))
    {
        // Read-only with the WAL (the latest commits), else the main file alone (all of a cleanly closed store).
        for (const char* szQuery : {"?mode=ro", "?immutable=1"})
        {
            std::string strIgnored;
            if (pDb->Open(FileUri(strPath) + szQuery, m_mapValues, strIgnored,
                          Database::eAccess::eAccessReadOnly) == SQLITE_OK)
            {
                pDb->Close();
                LOG_ERROR(kTag, "%s cannot be written (%s); its settings are read, and changes are kept in memory "
                                "for this run",
                          strPath.c_str(), strError.c_str());
                return true;
            }
        }
    }
    m_mapValues.clear();
    LOG_ERROR(kTag, "%s: %s; settings are kept in memory only and will not survive this run", strPath.c_str(),
              strError.c_str());
    return true;
}

bool SettingsStore::CloseAll(std::unique_lock<std::mutex>& lock)
{
    if (OnWriterThread())
    {
        // The writer would have to wait for itself to finish the commit that called its listener.
        LOG_ERROR(kTag, "Close, Reopen or SetDataDir called from the commit listener; ignored");
        assert(!"SettingsStore: Close, Reopen and SetDataDir must not be called from the commit listener");
        return false;
    }
    if (std::shared_ptr<Writer> pWriter = std::move(m_pWriter))
    {
        m_bClosing = true;
        m_pClosingWriter = pWriter;
        lock.unlock();
        pWriter->Stop(); // drains its queue: every handed-over transaction is committed first
        lock.lock();
        m_pClosingWriter.reset();
        m_bClosing = false;
        m_cvClosed.notify_all();
    }
    if (m_bOpen) ++m_nGeneration;
    m_bOpen = false;
    m_mapValues.clear();
    m_nBatchDepth = 0;
    m_vecBatchOps.clear();
    m_mapBatchUndo.clear();
    m_bBatchFailed = false;
    return true;
}

void SettingsStore::Close()
{
    auto lock = Lock();
    CloseAll(lock);
}

void SettingsStore::Reopen()
{
    auto lock = Lock();
    if (CloseAll(lock)) EnsureOpen();
}

void SettingsStore::Flush()
{
    std::shared_ptr<Writer> pWriter;
    uint64_t nSequence = 0;
    {
        auto lock = Lock();
        // The listener runs inside a commit: it cannot wait for that commit, nor for the ones behind it.
        if (!m_pWriter || m_pWriter->IsWriterThread()) return;
        if (m_pWriter->NeedsRetry())
            m_pWriter->Submit(++m_nLastSequence, {}); // nothing new, but the table is written whole once more
        pWriter = m_pWriter;
        nSequence = m_nLastSequence;
    }
    pWriter->WaitFor(nSequence); // without the store's lock: the listener may call the store meanwhile
}

std::string SettingsStore::GetDatabasePath()
{
    auto lock = Lock();
    return m_pWriter && m_pWriter->IsPersistent() ? m_pWriter->GetPath() : std::string();
}

bool SettingsStore::IsPersistent()
{
    auto lock = Lock();
    EnsureOpen();
    return m_pWriter && m_pWriter->IsPersistent();
}

void SettingsStore::SetCommitListener(CommitListener fnListener)
{
    auto lock = Lock();
    m_fnListener = std::move(fnListener);
    if (m_pWriter) m_pWriter->SetListener(m_fnListener);
}

uint64_t SettingsStore::GetLastSequence()
{
    auto lock = Lock();
    return m_nLastSequence;
}

// ---- values ----

const int64_t* SettingsStore::Find(const std::string& strKey) const
{
    const auto it = m_mapValues.find(strKey);
    return it == m_mapValues.end() ? nullptr : &it->second;
}

void SettingsStore::Change(const std::string& strKey, std::optional<int64_t> onValue)
{
    EnsureOpen();
    const auto it = m_mapValues.find(strKey);
    // A write that changes nothing costs the writer nothing: the file gets the same value from an earlier
    // transaction (or, after a failed commit, from the whole table written with the next one).
    if (it == m_mapValues.end() ? !onValue : (onValue && it->second == *onValue)) return;
    if (m_nBatchDepth > 0 && m_mapBatchUndo.find(strKey) == m_mapBatchUndo.end())
        m_mapBatchUndo[strKey] = it == m_mapValues.end() ? std::nullopt : std::optional<int64_t>(it->second);
    if (onValue)
        m_mapValues[strKey] = *onValue;
    else if (it != m_mapValues.end())
        m_mapValues.erase(it);

    if (m_nBatchDepth > 0)
        m_vecBatchOps.push_back(Op{strKey, onValue});
    else if (m_pWriter)
        m_pWriter->Submit(++m_nLastSequence, {Op{strKey, onValue}});
}

int SettingsStore::GetIntegerForKey(const std::string& strKey, int nDefault)
{
    auto lock = Lock();
    EnsureOpen();
    const int64_t* pn = Find(strKey);
    return pn ? ClampToInt(*pn) : nDefault;
}

void SettingsStore::SetIntegerForKey(const std::string& strKey, int nValue)
{
    auto lock = Lock();
    Change(strKey, nValue);
}

bool SettingsStore::GetBoolForKey(const std::string& strKey, bool bDefault)
{
    auto lock = Lock();
    EnsureOpen();
    const int64_t* pn = Find(strKey);
    return pn ? *pn != 0 : bDefault;
}

bool SettingsStore::GetBoolForKey(const std::string& strKey)
{
    return GetBoolForKey(strKey, false);
}

void SettingsStore::SetBoolForKey(const std::string& strKey, bool bValue)
{
    auto lock = Lock();
    Change(strKey, bValue ? 1 : 0);
}

void SettingsStore::DeleteValueForKey(const std::string& strKey)
{
    auto lock = Lock();
    Change(strKey, std::nullopt);
}

bool SettingsStore::HasKey(const std::string& strKey)
{
    auto lock = Lock();
    EnsureOpen();
    return Find(strKey) != nullptr;
}

std::map<std::string, int> SettingsStore::AllValues()
{
    auto lock = Lock();
    EnsureOpen();
    std::map<std::string, int> map;
    for (const auto& [strKey, nValue] : m_mapValues)
        map.emplace_hint(map.end(), strKey, ClampToInt(nValue));
    return map;
}

// ---- batches ----

void SettingsStore::BeginBatch(Batch& batch)
{
    auto lock = Lock();
    batch.m_nUncaught = std::uncaught_exceptions();
    EnsureOpen();
    ++m_nBatchDepth;
    batch.m_nGeneration = m_nGeneration;
}

void SettingsStore::EndBatch(Batch& batch)
{
    auto lock = Lock();
    if (batch.m_nGeneration != m_nGeneration || m_nBatchDepth == 0)
        return; // the store was closed under this scope
    if (std::uncaught_exceptions() > batch.m_nUncaught) m_bBatchFailed = true;
    if (--m_nBatchDepth > 0) return;
    if (m_bBatchFailed)
    {
        // Cut short by an exception: the whole batch, outer scopes included, is undone.
        for (auto& [strKey, onOld] : m_mapBatchUndo)
        {
            if (onOld)
                m_mapValues[strKey] = *onOld;
            else
                m_mapValues.erase(strKey);
        }
        m_mapBatchUndo.clear();
        m_vecBatchOps.clear();
        m_bBatchFailed = false;
        return;
    }
    m_mapBatchUndo.clear();
    std::vector<Op> vecOps;
    vecOps.swap(m_vecBatchOps);
    if (!vecOps.empty() && m_pWriter) m_pWriter->Submit(++m_nLastSequence, std::move(vecOps));
}

SettingsStore::Batch::Batch()
{
    SettingsStore::GetInstance().BeginBatch(*this);
}

SettingsStore::Batch::~Batch()
{
    SettingsStore::GetInstance().EndBatch(*this);
}
