#pragma once
// One game per save folder: the first game on a data folder holds an exclusive lock on <data dir>/pentavo.lock
// (flock) for as long as it runs; a second game on the same folder is refused before it opens the store, so two
// games can never mix their saves. The lock belongs to the open file, so it goes with the process however the
// process ends: a killed game never blocks the next start, and no stale file has to be cleaned up.
//
// The file also names the holder's process id, for the refusal's line.

#include <string>

class DataFolderLock
{
public:
    enum class eOutcome
    {
        eHeld,     // this process holds the folder
        eBusy,     // another process holds it
        eUnlocked, // the lock file cannot be made or locked (a read-only folder, a file system without locks):
                   // the game runs as before, said in strWhy
    };

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Takes the lock of strDataDir (which must exist) without waiting. eBusy: strWhy is the line for the player.
    eOutcome Acquire(const std::string& strDataDir, std::string& strWhy);
    // Lets the folder go (the destructor does it too).
    void Release();
    bool IsHeld() const { return m_nFd >= 0; }

    static constexpr const char* kFileName = "pentavo.lock";

private:
    int m_nFd = -1;
};
