#include "hosts/web/WebSaves.h"

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

#include <algorithm>
#include <dirent.h>
#include <emscripten.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace
{
constexpr const char* kTag = "saves";
constexpr const char* kDataDir = "/data/";
constexpr const char* kDatabase = "settings.db";

// The database's own companions only ever matter together with it, mid-transaction; temporary files are renamed
// onto their final name within the same call.
bool IsCopiedByItself(const std::string& strName)
{
    return strName == kDatabase || strName.rfind(std::string(kDatabase) + "-", 0) == 0 ||
           strName.find(".tmp-") != std::string::npos;
}

bool ReadWhole(const std::string& strPath, std::vector<uint8_t>& rvecOut)
{
    std::ifstream file(strPath, std::ios::binary);
    if (!file) return false;
    rvecOut.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}
} // namespace

// clang-format off
// The page's side: pentavo-page.js's "Saves". A null file with a negative size deletes the record.
EM_JS(void, PageStoreFile, (const char* szName, const uint8_t* pBytes, int nSize, double fSequence), {
    // A copy out of the shared wasm memory: IndexedDB cannot keep a view of it, and the game reuses the bytes.
    const bytes = nSize < 0 ? null : new Uint8Array(wasmMemory.buffer, pBytes, nSize).slice();
    if (Module.pentavoStoreFile) Module.pentavoStoreFile(UTF8ToString(szName), bytes, fSequence);
});
// clang-format on

void WebSaves::Install()
{
    m_mapOthers = ScanOthers();
    SettingsStore::GetInstance().SetCommitListener([this](uint64_t nSequence, bool bDurable)
                                                   { OnCommit(nSequence, bDurable); });
}

void WebSaves::OnCommit(uint64_t nSequence, bool bDurable)
{
    // Only the durable end of a transaction answers it, together with its copy: a commit counted as answered at
    // its start, or before its copy is pending, would let HasWork say "nothing" while it is still on its way, and a
    // still page would sleep through the player's last action. (A transaction that fails ends with no call; the
    // page then keeps coming back every few tens of milliseconds until the next one saves everything.)
    if (!bDurable) return;
    // The writer thread, between two transactions: the file is exactly the state after this commit.
    std::vector<uint8_t> vecBytes;
    const bool bCopied = ReadWhole(std::string(kDataDir) + kDatabase, vecBytes);
    if (!bCopied)
        LOG_WARN(kTag, "cannot read %s%s after commit %llu; it reaches the browser's storage with the next one",
                 kDataDir, kDatabase, static_cast<unsigned long long>(nSequence));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nAnswered = std::max(m_nAnswered, nSequence);
    if (!bCopied) return;
    m_snapshot.nSequence = nSequence;
    m_snapshot.vecBytes = std::move(vecBytes);
    m_snapshot.bPending = true;
}

bool WebSaves::HasWork()
{
    const uint64_t nHanded = SettingsStore::GetInstance().GetLastSequence();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_snapshot.bPending || nHanded > m_nAnswered;
}

std::map<std::string, std::string> WebSaves::ScanOthers() const
{
    std::map<std::string, std::string> mapStamps;
    DIR* pDir = opendir(kDataDir);
    if (!pDir) return mapStamps;
    while (const dirent* pEntry = readdir(pDir))
    {
        const std::string strName = pEntry->d_name;
        if (IsCopiedByItself(strName)) continue;
        struct stat st
        {
        };
        if (stat((kDataDir + strName).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Every write of the game's own files renames a new file into place, so the inode changes with each.
        mapStamps[strName] = std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                             std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_ino);
    }
    closedir(pDir);
    return mapStamps;
}

void WebSaves::Pump()
{
    Snapshot snapshot;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_snapshot.bPending)
        {
            snapshot = std::move(m_snapshot);
            m_snapshot = Snapshot{};
        }
    }
    if (snapshot.bPending)
        PageStoreFile(kDatabase, snapshot.vecBytes.data(), static_cast<int>(snapshot.vecBytes.size()),
                      static_cast<double>(snapshot.nSequence));

    std::map<std::string, std::string> mapNow = ScanOthers();
    for (auto& [strName, strStamp] : mapNow)
    {
        auto it = m_mapOthers.find(strName);
        if (it != m_mapOthers.end() && it->second == strStamp) continue;
        std::vector<uint8_t> vecBytes;
        if (!ReadWhole(kDataDir + strName, vecBytes))
        {
            // Tried again next frame; the page keeps what it had.
            strStamp = it != m_mapOthers.end() ? it->second : std::string();
            continue;
        }
        PageStoreFile(strName.c_str(), vecBytes.data(), static_cast<int>(vecBytes.size()), 0.0);
    }
    for (const auto& [strName, strStamp] : m_mapOthers)
        if (!mapNow.count(strName)) PageStoreFile(strName.c_str(), nullptr, -1, 0.0);
    m_mapOthers = std::move(mapNow);
}
