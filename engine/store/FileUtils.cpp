/*
 * Finds files by name and reads them, and writes files to disk. A name becomes an ordered list of
 * candidate paths, default root first, and Lookup returns the first one that exists. Bytes come
 * from one of three places, tried in the same order by lookup and by reading: files delivered into
 * memory, the mounted source, then the disk. m_mutex guards the paths and the mount, while
 * m_mutexExpected guards the expected and delivered files, with atomics beside it so that calls
 * skip that lock while nothing is expected. A lookup may block until an expected file arrives,
 * except on the thread that announced it.
 */
#include "engine/store/FileUtils.h"

#include "engine/core/Log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace
{
constexpr const char* kTag = "FileUtils";

// Lets the rest of the code join a folder and a name by plain concatenation. An empty string stays
// empty: turning it into "/" would move relative names to the root of the file system.
std::string WithTrailingSlash(std::string str)
{
    if (!str.empty() && str.back() != '/') str.push_back('/');
    return str;
}

bool IsAbsolute(const std::string& str)
{
    return !str.empty() && str.front() == '/';
}

bool IsRegularFile(const std::string& strPath)
{
    struct stat st;
    return ::stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads the whole of an already resolved file into any contiguous byte container.
template <class T> bool ReadWhole(const std::string& strPath, T& out)
{
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        LOG_WARN(kTag, "cannot open %s: %s", strPath.c_str(), std::strerror(errno));
        return false;
    }
    struct stat st;
    // Asks the open descriptor, not the path, so the file checked is the very one read below even
    // if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        LOG_WARN(kTag, "%s is not a readable file", strPath.c_str());
        ::close(fd);
        return false;
    }
    // The size is fixed here: bytes appended to the file after this point are not read.
    out.resize(static_cast<size_t>(st.st_size));
    size_t nDone = 0;
    while (nDone < out.size())
    {
        const ssize_t n = ::read(fd, reinterpret_cast<char*>(out.data()) + nDone, out.size() - nDone);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
        {
            LOG_WARN(kTag, "read error in %s: %s", strPath.c_str(), std::strerror(errno));
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break; // the file shrank under us: keep what was there
        nDone += static_cast<size_t>(n);
    }
    // Cuts off the zero-filled tail that resize left when the loop ended early.
    out.resize(nDone);
    ::close(fd);
    return true;
}
} // namespace

FileUtils& FileUtils::GetInstance()
{
    static FileUtils s_instance;
    return s_instance;
}

FileUtils::FileUtils() : m_strWritablePath(WithTrailingSlash(DefaultDataDir())) {}

void FileUtils::SetDefaultRoot(std::string strRoot)
{
    std::unique_lock lock(m_mutex);
    m_strDefaultRoot = WithTrailingSlash(std::move(strRoot));
}

std::string FileUtils::GetDefaultRoot() const
{
    std::shared_lock lock(m_mutex);
    return m_strDefaultRoot;
}

void FileUtils::AddSearchPath(std::string strPath)
{
    // Done before the comparison, so "res" and "res/" count as the same search path.
    strPath = WithTrailingSlash(std::move(strPath));
    std::unique_lock lock(m_mutex);
    for (const std::string& str : m_vecSearchPaths)
        if (str == strPath) return;
    m_vecSearchPaths.push_back(std::move(strPath));
}

std::vector<std::string> FileUtils::GetSearchPaths() const
{
    std::shared_lock lock(m_mutex);
    std::vector<std::string> vec{m_strDefaultRoot};
    for (const std::string& str : m_vecSearchPaths)
        vec.push_back(ResolveSearchPath(str));
    return vec;
}

void FileUtils::ClearSearchPaths()
{
    std::unique_lock lock(m_mutex);
    m_vecSearchPaths.clear();
}

// Reads m_strDefaultRoot without locking: the callers here already hold m_mutex. With root
// "/app/", "res/" gives "/app/res/" and "/data/" stays as it is.
std::string FileUtils::ResolveSearchPath(const std::string& strPath) const
{
    return IsAbsolutePath(strPath) ? strPath : m_strDefaultRoot + strPath;
}

bool FileUtils::IsAbsolutePath(const std::string& strPath) const
{
    // A path under the source's mount is already complete, though it need not begin with '/'.
    // Without this test a path that Lookup returned would get the default root put in front when
    // it is passed in again.
    return IsAbsolute(strPath) ||
           (!m_strSourceMount.empty() && strPath.compare(0, m_strSourceMount.size(), m_strSourceMount) == 0);
}

// Hands out a shared_ptr so the source is called after m_mutex is released and stays alive even if
// SetFileSource replaces it meanwhile. strName is set only when a source is returned: with mount
// "assets/", "assets/res/a.png" gives "res/a.png".
std::shared_ptr<FileSource> FileUtils::SourceFor(const std::string& strPath, std::string& strName) const
{
    std::shared_lock lock(m_mutex);
    if (!m_pSource || strPath.compare(0, m_strSourceMount.size(), m_strSourceMount) != 0) return nullptr;
    strName = strPath.substr(m_strSourceMount.size());
    return m_pSource;
}

bool FileUtils::IsFileAt(const std::string& strPath) const
{
    std::string strName;
    // A path under the mount is answered by the source alone; the disk is not tried after it.
    if (const std::shared_ptr<FileSource> pSource = SourceFor(strPath, strName)) return pSource->Exists(strName);
    return IsRegularFile(strPath);
}

void FileUtils::SetFileSource(std::shared_ptr<FileSource> pSource, std::string strMount)
{
    std::unique_lock lock(m_mutex);
    m_pSource = std::move(pSource);
    // Without a source the mount is emptied too, so IsAbsolutePath stops treating paths with the
    // old prefix as complete.
    m_strSourceMount = m_pSource ? WithTrailingSlash(std::move(strMount)) : std::string();
}

std::string FileUtils::GetFileSourceMount() const
{
    std::shared_lock lock(m_mutex);
    return m_strSourceMount;
}

std::string FileUtils::FullPathForFilename(const std::string& strName) const
{
    return Lookup(strName, eLookup::eWait);
}

std::string FileUtils::FullPathIfDelivered(const std::string& strName) const
{
    return Lookup(strName, eLookup::eQuiet);
}

// The order is the precedence. With root "/app/" and search path "res/", "a.png" gives
// "/app/a.png", then "/app/res/a.png". The list is a copy, so Lookup can wait for a delivery
// without holding m_mutex.
std::vector<std::string> FileUtils::Candidates(const std::string& strName) const
{
    std::vector<std::string> vecCandidates;
    std::shared_lock lock(m_mutex);
    if (IsAbsolutePath(strName))
    {
        vecCandidates.push_back(strName);
        return vecCandidates;
    }
    vecCandidates.reserve(1 + m_vecSearchPaths.size());
    vecCandidates.push_back(m_strDefaultRoot + strName);
    for (const std::string& strPath : m_vecSearchPaths)
        vecCandidates.push_back(ResolveSearchPath(strPath) + strName);
    return vecCandidates;
}

// Walks the candidates as Lookup does but does not wait. An expected candidate counts only if no
// earlier one is already there, because the earlier one would win anyway.
bool FileUtils::IsOnItsWay(const std::string& strName) const
{
    if (strName.empty() || m_nExpected.load(std::memory_order_acquire) == 0) return false;
    for (const std::string& strCandidate : Candidates(strName))
    {
        {
            // The lock has to end with this block: Delivered below takes the same mutex.
            std::lock_guard lock(m_mutexExpected);
            if (m_setExpected.count(strCandidate)) return true;
        }
        bool bInTree = false;
        if (Delivered(strCandidate, &bInTree)) return false;
        if (!bInTree && IsFileAt(strCandidate)) return false;
    }
    return false;
}

std::string FileUtils::Lookup(const std::string& strName, eLookup eMode) const
{
    if (strName.empty()) return "";
    const std::vector<std::string> vecCandidates = Candidates(strName);
    for (const std::string& strCandidate : vecCandidates)
    {
        // A file still on its way may come to win over a later candidate that exists: no answer yet.
        if (!AwaitDelivery(strCandidate, eMode)) return "";
        bool bInTree = false;
        if (Delivered(strCandidate, &bInTree)) return strCandidate;
        // Under the delivered root a path without delivered bytes is absent, and neither source
        // nor disk is asked. Elsewhere the usual check decides.
        if (!bInTree && IsFileAt(strCandidate)) return strCandidate;
    }
    return "";
}

// True means only that the path is not, or no longer, expected; whether the file exists is for the
// caller to find out. False makes Lookup give up with an empty path.
bool FileUtils::AwaitDelivery(const std::string& strPath, eLookup eMode) const
{
    if (m_nExpected.load(std::memory_order_acquire) == 0) return true;
    std::unique_lock lock(m_mutexExpected);
    if (m_setExpected.count(strPath) == 0) return true;
    if (eMode == eLookup::eQuiet) return false;
    // This thread would be waiting for its own delivery and would block forever.
    if (std::this_thread::get_id() == m_idDeliverer)
    {
        const bool bFirst = m_setWarned.insert(strPath).second;
        lock.unlock();
        if (bFirst)
            LOG_WARN(kTag,
                     "%s is read before it has arrived, on the thread that delivers it (which cannot wait): "
                     "taken as absent",
                     strPath.c_str());
        return false;
    }
    // A delivery wakes every waiter, so each one checks again for its own path. The mutex is
    // released while waiting, which lets DeliverFile in.
    m_cvDelivered.wait(lock, [&] { return m_setExpected.count(strPath) == 0; });
    return true;
}

// The calling thread becomes the one that must not wait. A further call adds to the expected paths
// but replaces the root and that thread. Late paths are waited for like the others and are only
// left out of GetExpectedCount; one that is not also expected is ignored.
void FileUtils::ExpectFiles(const std::string& strRoot, const std::vector<std::string>& vecFullPaths,
                            const std::vector<std::string>& vecLatePaths)
{
    std::lock_guard lock(m_mutexExpected);
    m_strDeliveredRoot = WithTrailingSlash(strRoot);
    m_bDelivering.store(true, std::memory_order_release);
    m_idDeliverer = std::this_thread::get_id();
    m_setExpected.insert(vecFullPaths.begin(), vecFullPaths.end());
    for (const std::string& strPath : vecLatePaths)
        if (m_setExpected.count(strPath)) m_setLate.insert(strPath);
    CountExpected();
}

// Call with m_mutexExpected held, after each change to the sets. With 10 expected paths of which 3
// are late, m_nExpected is 10 and m_nAwaited is 7.
void FileUtils::CountExpected()
{
    size_t nAwaited = 0;
    for (const std::string& strPath : m_setExpected)
        nAwaited += m_setLate.count(strPath) == 0;
    m_nExpected.store(m_setExpected.size(), std::memory_order_release);
    m_nAwaited.store(nAwaited, std::memory_order_release);
}

// The returned bytes are const and shared, so a reader keeps them even if the path is delivered
// again. A delivered file of zero length gives a non-null pointer to an empty vector and so counts
// as existing.
std::shared_ptr<const std::vector<uint8_t>> FileUtils::Delivered(const std::string& strPath, bool* pInTree) const
{
    if (pInTree) *pInTree = false;
    if (!m_bDelivering.load(std::memory_order_acquire)) return nullptr;
    std::lock_guard lock(m_mutexExpected);
    if (pInTree)
        *pInTree =
            !m_strDeliveredRoot.empty() && strPath.compare(0, m_strDeliveredRoot.size(), m_strDeliveredRoot) == 0;
    const auto it = m_mapDelivered.find(strPath);
    return it == m_mapDelivered.end() ? nullptr : it->second;
}

void FileUtils::DeliverFile(const std::string& strFullPath, std::vector<uint8_t> vecData)
{
    {
        std::lock_guard lock(m_mutexExpected);
        // Stored under the same lock that ends the expectation, so a waiter that wakes finds the
        // bytes. A path that was not expected is accepted too, and a second delivery replaces the
        // first.
        m_mapDelivered[strFullPath] = std::make_shared<const std::vector<uint8_t>>(std::move(vecData));
        m_bDelivering.store(true, std::memory_order_release);
        m_setExpected.erase(strFullPath);
        m_setLate.erase(strFullPath);
        CountExpected();
    }
    m_cvDelivered.notify_all();
}

// Ends the wait without storing bytes. Afterwards a path outside the delivered root is looked up
// in the source or on disk, so the file must be in place before this call; one under that root
// counts as absent unless DeliverFile gave its bytes.
void FileUtils::FileDelivered(const std::string& strFullPath)
{
    {
        std::lock_guard lock(m_mutexExpected);
        if (m_setExpected.erase(strFullPath) == 0) return;
        m_setLate.erase(strFullPath);
        CountExpected();
    }
    m_cvDelivered.notify_all();
}

size_t FileUtils::GetExpectedCount() const
{
    // Zero can still leave late files outstanding, and a lookup of one of those still waits.
    return m_nAwaited.load(std::memory_order_acquire);
}

bool FileUtils::IsFileExist(const std::string& strName) const
{
    // Can block, since this lookup waits for a file on its way.
    return !FullPathForFilename(strName).empty();
}

// Looks at the disk only: the search paths, the mounted source and delivered files play no part.
bool FileUtils::IsDirectoryExist(const std::string& strPath) const
{
    struct stat st;
    return !strPath.empty() && ::stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

template <class T> bool FileUtils::ReadResolved(const std::string& strPath, T& out) const
{
    if (const auto pData = Delivered(strPath))
    {
        // A copy, because the delivered bytes stay in place for later reads.
        out.assign(pData->begin(), pData->end());
        return true;
    }
    std::string strName;
    if (const std::shared_ptr<FileSource> pSource = SourceFor(strPath, strName))
    {
        std::vector<uint8_t> vec;
        const bool bOk = pSource->Read(strName, vec);
        if (!bOk) LOG_WARN(kTag, "cannot read %s from its source", strPath.c_str());
        if constexpr (std::is_same_v<T, std::vector<uint8_t>>)
            out = std::move(vec);
        else
            out.assign(vec.begin(), vec.end());
        return bOk;
    }
    return ReadWhole(strPath, out);
}

// A missing file, a failed read and an empty file all give an empty string; IsFileExist tells the
// first from the last.
std::string FileUtils::GetStringFromFile(const std::string& strName) const
{
    std::string str;
    const std::string strPath = FullPathForFilename(strName);
    if (strPath.empty())
    {
        LOG_DEBUG(kTag, "%s not found", strName.c_str());
        return str;
    }
    ReadResolved(strPath, str);
    return str;
}

std::vector<uint8_t> FileUtils::GetDataFromFile(const std::string& strName) const
{
    std::vector<uint8_t> vec;
    const std::string strPath = FullPathForFilename(strName);
    if (strPath.empty())
    {
        LOG_DEBUG(kTag, "%s not found", strName.c_str());
        return vec;
    }
    ReadResolved(strPath, vec);
    return vec;
}

bool FileUtils::WriteStringToFile(const std::string& strContent, const std::string& strFullPath) const
{
    return WriteBytes(strContent.data(), strContent.size(), strFullPath);
}

bool FileUtils::WriteDataToFile(const std::vector<uint8_t>& vecData, const std::string& strFullPath) const
{
    return WriteBytes(vecData.data(), vecData.size(), strFullPath);
}

bool FileUtils::WriteBytes(const void* pData, size_t nSize, const std::string& strFullPath) const
{
    if (strFullPath.empty() || strFullPath.back() == '/')
    {
        LOG_WARN(kTag, "cannot write to '%s': not a file name", strFullPath.c_str());
        return false;
    }
    // A reader (or a crash) must see either the old file or the whole new one, never half of it.
    static std::atomic<unsigned> s_nCounter{0};
    // In the same folder as the target, so the rename stays within one file system and replaces it
    // in one step. The process id and the counter keep simultaneous writers apart.
    const std::string strTemp =
        strFullPath + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(s_nCounter.fetch_add(1));
    const int fd = ::open(strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        LOG_WARN(kTag, "cannot write %s: %s", strFullPath.c_str(), std::strerror(errno));
        return false;
    }
    const char* p = static_cast<const char*>(pData);
    size_t nDone = 0;
    int nErr = 0;
    while (nDone < nSize && nErr == 0)
    {
        const ssize_t n = ::write(fd, p + nDone, nSize - nDone);
        if (n < 0 && errno == EINTR) continue;
        // A write that makes no progress becomes an I/O error; otherwise the loop could spin
        // forever.
        if (n <= 0)
            nErr = n < 0 ? errno : EIO;
        else
            nDone += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (nErr == 0 && ::fsync(fd) != 0) nErr = errno;
    // Closes even after an error, but the first error is the one kept for the log.
    if (::close(fd) != 0 && nErr == 0) nErr = errno;
    if (nErr == 0 && ::rename(strTemp.c_str(), strFullPath.c_str()) != 0) nErr = errno;
    if (nErr != 0)
    {
        LOG_WARN(kTag, "cannot write %s: %s", strFullPath.c_str(), std::strerror(nErr));
        ::unlink(strTemp.c_str());
    }
    const bool bOk = nErr == 0;
    return bOk;
}

bool FileUtils::CreateDirectories(const std::string& strPath) const
{
    if (strPath.empty()) return false;
    std::string strPart;
    size_t nPos = 0;
    while (nPos != std::string::npos)
    {
        // Searching from nPos + 1 skips a leading slash: "/a/b" gives "/a", then "/a/b" once no
        // slash is left and the loop ends.
        nPos = strPath.find('/', nPos + 1);
        strPart = strPath.substr(0, nPos);
        if (strPart.empty() || IsDirectoryExist(strPart)) continue;
        // EEXIST is accepted because another thread or process may create the folder after the
        // check above. If a plain file has that name, a later mkdir or the final check fails.
        if (::mkdir(strPart.c_str(), 0755) != 0 && errno != EEXIST)
        {
            LOG_WARN(kTag, "cannot create directory %s: %s", strPart.c_str(), std::strerror(errno));
            return false;
        }
    }
    return IsDirectoryExist(strPath);
}

std::string FileUtils::GetWritablePath() const
{
    std::shared_lock lock(m_mutex);
    return m_strWritablePath;
}

void FileUtils::SetWritablePath(std::string strPath)
{
    std::unique_lock lock(m_mutex);
    m_strWritablePath = WithTrailingSlash(std::move(strPath));
}

// A relative XDG_DATA_HOME is ignored and HOME is tried next. With neither usable, the folder is
// relative to the working directory.
std::string FileUtils::DefaultDataDir()
{
    const char* szXdg = std::getenv("XDG_DATA_HOME");
    if (szXdg && szXdg[0] == '/') return std::string(szXdg) + "/pentavo";
    const char* szHome = std::getenv("HOME");
    if (szHome && szHome[0] != '\0') return std::string(szHome) + "/.local/share/pentavo";
    return "pentavo-data";
}
