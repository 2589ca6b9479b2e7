#include "hosts/desktop/DataFolderLock.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
std::string JoinPath(const std::string& strDir, const char* szName)
{
    if (strDir.empty() || strDir.back() == '/') return strDir + szName;
    return strDir + "/" + szName;
}

// The holder's process id as it wrote it, or "" when the file says nothing readable.
std::string ReadHolder(int nFd)
{
    char szText[32] = {};
    const ssize_t nRead = pread(nFd, szText, sizeof szText - 1, 0);
    if (nRead <= 0) return {};
    std::string str(szText, static_cast<size_t>(nRead));
    while (!str.empty() && (str.back() == '\n' || str.back() == ' '))
        str.pop_back();
    for (const char c : str)
        if (c < '0' || c > '9') return {};
    return str;
}
} // namespace

DataFolderLock::~DataFolderLock()
{
    Release();
}

DataFolderLock::eOutcome DataFolderLock::Acquire(const std::string& strDataDir, std::string& strWhy)
{
    Release();
    const std::string strPath = JoinPath(strDataDir, kFileName);
    // Close-on-exec: a program the game starts must not inherit the folder.
    const int nFd = open(strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (nFd < 0)
    {
        strWhy = "the lock file " + strPath + " cannot be opened (" + std::strerror(errno) + ")";
        return eOutcome::eUnlocked;
    }
    if (flock(nFd, LOCK_EX | LOCK_NB) != 0)
    {
        const int nError = errno;
        if (nError == EWOULDBLOCK)
        {
            const std::string strHolder = ReadHolder(nFd);
            close(nFd);
            strWhy = "the game is already running on the save folder " + strDataDir +
                     (strHolder.empty() ? "" : " (process " + strHolder + ")") +
                     "; close it first, or start this one with another --data-dir";
            return eOutcome::eBusy;
        }
        close(nFd);
        strWhy = "the save folder " + strDataDir + " cannot be locked (" + std::strerror(nError) + ")";
        return eOutcome::eUnlocked;
    }
    const std::string strPid = std::to_string(static_cast<long>(getpid())) + "\n";
    // Should this fail, only a refusal's line misses the holder's number; the lock holds either way.
    if (ftruncate(nFd, 0) == 0) (void)!pwrite(nFd, strPid.data(), strPid.size(), 0);
    m_nFd = nFd;
    return eOutcome::eHeld;
}

void DataFolderLock::Release()
{
    if (m_nFd < 0) return;
    close(m_nFd); // closing the only descriptor of the open file lets the lock go
    m_nFd = -1;
}
