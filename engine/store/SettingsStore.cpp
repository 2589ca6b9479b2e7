#include "engine/store/SettingsStore.h"

#include "engine/core/Log.h"
#include "engine/store/FileUtils.h"

#include <climits>
#include <cstdio>
#include <exception>
#include <sqlite3.h>
#include <sys/stat.h>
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
} // namespace

SettingsStore& SettingsStore::GetInstance()
{
    static SettingsStore s_instance;
    return s_instance;
}

SettingsStore::~SettingsStore()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseHandles();
}

void SettingsStore::SetDataDir(const std::string& strDir)
{
    SettingsStore& store = GetInstance();
    std::lock_guard<std::mutex> lock(store.m_mutex);
    store.CloseHandles();
    FileUtils::GetInstance().SetWritablePath(strDir);
}

std::string SettingsStore::GetDataDir()
{
    return FileUtils::GetInstance().GetWritablePath();
}

// ---- opening and closing ----

bool SettingsStore::EnsureOpen()
{
    if (m_pDb) return true;

    const std::string strDir = FileUtils::GetInstance().GetWritablePath();
    if (!FileUtils::GetInstance().CreateDirectories(strDir))
    {
        OpenInMemory(("cannot create data directory " + strDir).c_str());
        return m_pDb != nullptr;
    }

    const std::string strPath = strDir + kFileName;
    std::string strError;
    int nCode = TryOpen(strPath, strError);
    if (nCode != SQLITE_OK && IsFileBroken(nCode) && PathExists(strPath))
    {
        MoveAside(strPath);
        LOG_WARN(kTag, "%s is unusable (%s); moved aside, starting with empty settings", strPath.c_str(),
                 strError.c_str());
        nCode = TryOpen(strPath, strError);
    }
    if (nCode != SQLITE_OK) OpenInMemory((strPath + ": " + strError).c_str());
    return m_pDb != nullptr;
}

int SettingsStore::TryOpen(const std::string& strPath, std::string& rstrError)
{
    CloseHandles();
    const int nFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int nCode = sqlite3_open_v2(strPath.empty() ? ":memory:" : strPath.c_str(), &m_pDb, nFlags, nullptr);
    auto fail = [&](int nErr)
    {
        rstrError = m_pDb ? sqlite3_errmsg(m_pDb) : sqlite3_errstr(nErr);
        if (rstrError.empty() || rstrError == "not an error") rstrError = sqlite3_errstr(nErr);
        CloseHandles();
        return nErr;
    };
    if (nCode != SQLITE_OK) return fail(nCode);
    sqlite3_extended_result_codes(m_pDb, 0);
    // Another process (a second game window on the same data dir) may hold the write lock for a moment.
    sqlite3_busy_timeout(m_pDb, 2000);

    // The first statements read the header: a file that is not a database fails here, not at open.
    const char* aszSetup[] = {
        "PRAGMA journal_mode=WAL",
        "PRAGMA synchronous=FULL",
        "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)",
    };
    for (const char* szSql : aszSetup)
    {
        nCode = sqlite3_exec(m_pDb, szSql, nullptr, nullptr, nullptr);
        if (nCode != SQLITE_OK) return fail(nCode);
    }
    // A damaged page further in would only show when some key happens to live on it; look now, it is a small file.
    std::string strCheck;
    nCode = sqlite3_exec(
        m_pDb, "PRAGMA quick_check",
        [](void* p, int nCols, char** aszValues, char**)
        {
            if (nCols > 0 && aszValues[0]) *static_cast<std::string*>(p) += aszValues[0];
            return 0;
        },
        &strCheck, nullptr);
    if (nCode != SQLITE_OK) return fail(nCode);
    if (strCheck != "ok")
    {
        CloseHandles();
        rstrError = "integrity check: " + strCheck.substr(0, 200);
        return SQLITE_CORRUPT;
    }

    struct
    {
        sqlite3_stmt** ppStmt;
        const char* szSql;
    } aStatements[] = {
        {&m_pStmtGet, "SELECT value FROM settings WHERE key = ?1"},
        {&m_pStmtSet, "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                      "ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
        {&m_pStmtDelete, "DELETE FROM settings WHERE key = ?1"},
        {&m_pStmtAll, "SELECT key, value FROM settings ORDER BY key"},
    };
    for (const auto& s : aStatements)
    {
        nCode = sqlite3_prepare_v3(m_pDb, s.szSql, -1, SQLITE_PREPARE_PERSISTENT, s.ppStmt, nullptr);
        if (nCode != SQLITE_OK)
            return fail(nCode == SQLITE_ERROR ? SQLITE_CORRUPT : nCode); // e.g. a foreign "settings" table
    }
    m_strPath = strPath;
    return SQLITE_OK;
}

void SettingsStore::OpenInMemory(const char* szWhy)
{
    std::string strError;
    if (TryOpen("", strError) != SQLITE_OK)
    {
        LOG_ERROR(kTag, "%s; no settings store at all: %s", szWhy, strError.c_str());
        return;
    }
    LOG_ERROR(kTag, "%s; settings are kept in memory only and will not survive this run", szWhy);
}

void SettingsStore::CloseHandles()
{
    for (sqlite3_stmt** ppStmt : {&m_pStmtGet, &m_pStmtSet, &m_pStmtDelete, &m_pStmtAll})
    {
        sqlite3_finalize(*ppStmt);
        *ppStmt = nullptr;
    }
    if (m_pDb)
    {
        // An open transaction is rolled back by close: a Batch cut short by Close leaves the old values.
        sqlite3_close_v2(m_pDb);
        m_pDb = nullptr;
        ++m_nGeneration;
    }
    m_strPath.clear();
    m_nBatchDepth = 0;
    m_bBatchFailed = false;
}

void SettingsStore::MoveAside(const std::string& strPath)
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

void SettingsStore::RecoverFromCorruption(const char* szWhere)
{
    const std::string strPath = m_strPath;
    const int nDepth = m_nBatchDepth;
    const uint64_t nGeneration = m_nGeneration;
    CloseHandles();
    if (!strPath.empty())
    {
        MoveAside(strPath);
        LOG_WARN(kTag, "%s turned out corrupt during %s; moved aside, starting with empty settings", strPath.c_str(),
                 szWhere);
    }
    if (!EnsureOpen() || nDepth == 0) return;
    // An enclosing Batch lost its earlier writes with the old file. Keep its scopes balanced on the fresh file but
    // roll the rest back too: a batch lands whole or not at all.
    if (Exec("BEGIN IMMEDIATE"))
    {
        m_nBatchDepth = nDepth;
        m_bBatchFailed = true;
        m_nGeneration = nGeneration;
    }
}

void SettingsStore::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseHandles();
}

void SettingsStore::Reopen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseHandles();
    EnsureOpen();
}

std::string SettingsStore::GetDatabasePath()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strPath;
}

bool SettingsStore::IsPersistent()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    EnsureOpen();
    return !m_strPath.empty();
}

// ---- statements ----

bool SettingsStore::Exec(const char* szSql)
{
    const int nCode = sqlite3_exec(m_pDb, szSql, nullptr, nullptr, nullptr);
    if (nCode == SQLITE_OK) return true;
    LOG_WARN(kTag, "%s failed: %s", szSql, sqlite3_errmsg(m_pDb));
    return false;
}

bool SettingsStore::Step(sqlite3_stmt* pStmt, const char* szWhat, const std::string& strKey)
{
    const int nCode = sqlite3_step(pStmt);
    if (nCode == SQLITE_DONE || nCode == SQLITE_ROW)
    {
        sqlite3_reset(pStmt);
        sqlite3_clear_bindings(pStmt);
        return true;
    }
    LOG_WARN(kTag, "%s '%s' failed: %s", szWhat, strKey.c_str(), sqlite3_errmsg(m_pDb));
    sqlite3_reset(pStmt);
    sqlite3_clear_bindings(pStmt);
    if (m_nBatchDepth > 0) m_bBatchFailed = true; // never commit half a batch
    if (IsFileBroken(nCode)) RecoverFromCorruption(szWhat);
    return false;
}

bool SettingsStore::ReadValue(const std::string& strKey, int64_t& rnValue)
{
    if (!EnsureOpen()) return false;
    sqlite3_stmt* pStmt = m_pStmtGet;
    sqlite3_bind_text(pStmt, 1, strKey.data(), static_cast<int>(strKey.size()), SQLITE_TRANSIENT);
    const int nCode = sqlite3_step(pStmt);
    bool bFound = false;
    if (nCode == SQLITE_ROW)
    {
        rnValue = sqlite3_column_int64(pStmt, 0);
        bFound = true;
    }
    sqlite3_reset(pStmt);
    sqlite3_clear_bindings(pStmt);
    if (nCode != SQLITE_ROW && nCode != SQLITE_DONE)
    {
        LOG_WARN(kTag, "reading '%s' failed: %s", strKey.c_str(), sqlite3_errmsg(m_pDb));
        if (IsFileBroken(nCode)) RecoverFromCorruption("a read");
    }
    return bFound;
}

void SettingsStore::Write(const std::string& strKey, int64_t nValue)
{
    for (int nTry = 0; nTry < 2; ++nTry)
    {
        if (!EnsureOpen()) return;
        const uint64_t nGeneration = m_nGeneration;
        sqlite3_bind_text(m_pStmtSet, 1, strKey.data(), static_cast<int>(strKey.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(m_pStmtSet, 2, nValue);
        if (Step(m_pStmtSet, "writing", strKey)) return;
        // Only a broken file replaced by a fresh one (outside a batch) is worth a second attempt.
        if (nGeneration == m_nGeneration || m_nBatchDepth > 0) return;
    }
}

int SettingsStore::GetIntegerForKey(const std::string& strKey, int nDefault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int64_t n = 0;
    return ReadValue(strKey, n) ? ClampToInt(n) : nDefault;
}

void SettingsStore::SetIntegerForKey(const std::string& strKey, int nValue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Write(strKey, nValue);
}

bool SettingsStore::GetBoolForKey(const std::string& strKey, bool bDefault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int64_t n = 0;
    return ReadValue(strKey, n) ? n != 0 : bDefault;
}

bool SettingsStore::GetBoolForKey(const std::string& strKey)
{
    return GetBoolForKey(strKey, false);
}

void SettingsStore::SetBoolForKey(const std::string& strKey, bool bValue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Write(strKey, bValue ? 1 : 0);
}

void SettingsStore::DeleteValueForKey(const std::string& strKey)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!EnsureOpen()) return;
    sqlite3_stmt* pStmt = m_pStmtDelete;
    sqlite3_bind_text(pStmt, 1, strKey.data(), static_cast<int>(strKey.size()), SQLITE_TRANSIENT);
    Step(pStmt, "deleting", strKey);
}

bool SettingsStore::HasKey(const std::string& strKey)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int64_t n = 0;
    return ReadValue(strKey, n);
}

std::map<std::string, int> SettingsStore::AllValues()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::map<std::string, int> map;
    if (!EnsureOpen()) return map;
    sqlite3_stmt* pStmt = m_pStmtAll;
    int nCode;
    while ((nCode = sqlite3_step(pStmt)) == SQLITE_ROW)
    {
        const unsigned char* sz = sqlite3_column_text(pStmt, 0);
        const int nBytes = sqlite3_column_bytes(pStmt, 0);
        map[std::string(reinterpret_cast<const char*>(sz ? sz : reinterpret_cast<const unsigned char*>("")),
                        static_cast<size_t>(nBytes))] = ClampToInt(sqlite3_column_int64(pStmt, 1));
    }
    sqlite3_reset(pStmt);
    if (nCode != SQLITE_DONE)
    {
        LOG_WARN(kTag, "listing the settings failed: %s", sqlite3_errmsg(m_pDb));
        if (IsFileBroken(nCode)) RecoverFromCorruption("listing");
    }
    return map;
}

// ---- batches ----

void SettingsStore::BeginBatch(Batch& batch)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    batch.m_nUncaught = std::uncaught_exceptions();
    if (!EnsureOpen()) return;
    if (m_nBatchDepth == 0)
    {
        // IMMEDIATE takes the write lock now, so the batch cannot fail half-way on a lock another process holds.
        if (!Exec("BEGIN IMMEDIATE")) return;
        m_bBatchFailed = false;
    }
    ++m_nBatchDepth;
    batch.m_nGeneration = m_nGeneration;
}

void SettingsStore::EndBatch(Batch& batch)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (batch.m_nGeneration != m_nGeneration || m_nBatchDepth == 0)
        return; // the store was closed (or recovered) under this scope, or it never began
    if (std::uncaught_exceptions() > batch.m_nUncaught) m_bBatchFailed = true;
    if (--m_nBatchDepth > 0) return;
    if (m_bBatchFailed)
    {
        Exec("ROLLBACK");
        m_bBatchFailed = false;
        return;
    }
    if (!Exec("COMMIT")) Exec("ROLLBACK");
}

SettingsStore::Batch::Batch()
{
    SettingsStore::GetInstance().BeginBatch(*this);
}

SettingsStore::Batch::~Batch()
{
    SettingsStore::GetInstance().EndBatch(*this);
}
