#pragma once
// File lookup and whole-file reads and writes.
//
// Lookup of a name: an absolute path is taken as it is; a relative one is tried under the default root first, then
// under each added search path in the order they were added (a relative search path is joined onto the default
// root, an absolute one is used as it is). The first regular file that exists wins; nothing found gives "".
//
// Threads: every read (lookup, IsFileExist, GetStringFromFile, GetDataFromFile, GetWritablePath) may be called
// from any thread, the texture loader's included. Changing the root or the search paths is meant for start-up on
// the main thread; it is safe but a lookup running at the same moment sees either the old or the new list.
// Writes are atomic (a temporary file beside the target, then a rename) and may be called from any thread.
//
// Files on their way: a host whose tree arrives while the game runs (the browser page streams it in) announces
// the files still coming by full path, before the game starts, and reports each as delivered: handed over with
// its bytes (kept in memory and served from there to every lookup and read, the disk never asked), or given up. A
// lookup that meets an announced file waits until it is delivered, on every thread but the one that announced
// them: that thread delivers them, so it never waits (a browser's page thread must not block); there a file still
// on its way is absent, with one log line naming it the first time. A browser's worker threads reach the file
// system only through the page's thread, which is busy with the game: the loader reads from memory instead.
//
// A mounted source (SetFileSource): every path under its mount prefix ("assets:/" for a phone's packaged assets)
// is looked up and read through the source, never on the disk. Such a path counts as absolute, so a full path
// that a lookup returned can be looked up and read again. Point the default root at the mount to take every
// asset from it; writes and the data directory stay on the disk.

#include "engine/store/FileSource.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

class FileUtils
{
public:
    static FileUtils& GetInstance();

    // The root every relative name and relative search path starts from. Stored with a trailing '/'.
    // Empty (the start value) means the current working directory.
    void SetDefaultRoot(std::string strRoot);
    std::string GetDefaultRoot() const;

    // Appended after the paths already there; a path already in the list is not added twice.
    void AddSearchPath(std::string strPath);
    // The search paths as resolved directories (each with a trailing '/'), default root first.
    std::vector<std::string> GetSearchPaths() const;
    // Drops every added search path (the default root stays). Tests use it between cases.
    void ClearSearchPaths();

    // Full path of the first existing file for strName, or "" when there is none. Never throws.
    std::string FullPathForFilename(const std::string& strName) const;
    // The same lookup, but it never waits and never logs: "" while a file it would look at is still on its way
    // (for checks that a later read repeats, like the texture cache's "already loaded?").
    std::string FullPathIfDelivered(const std::string& strName) const;
    bool IsFileExist(const std::string& strName) const;
    bool IsDirectoryExist(const std::string& strPath) const;

    // Whole file through the lookup above; an absent or unreadable file gives an empty result.
    std::string GetStringFromFile(const std::string& strName) const;
    std::vector<uint8_t> GetDataFromFile(const std::string& strName) const;

    // strFullPath is used as given (no lookup). The parent directory must exist. Returns false, with one log line
    // naming the file, when the file could not be written; the old content is then untouched.
    bool WriteStringToFile(const std::string& strContent, const std::string& strFullPath) const;
    bool WriteDataToFile(const std::vector<uint8_t>& vecData, const std::string& strFullPath) const;

    // The tree under strRoot arrives by delivery: vecFullPaths are still on their way, every other file under it
    // is delivered already or does not exist (the disk under strRoot is not asked again). The calling thread
    // becomes the one that delivers them. vecLatePaths (among them) come last and are not waited for: the game
    // copes with them arriving later (the music loops), so GetExpectedCount leaves them out.
    void ExpectFiles(const std::string& strRoot, const std::vector<std::string>& vecFullPaths,
                     const std::vector<std::string>& vecLatePaths = {});
    // The file's bytes: from now on strFullPath exists with this content, whatever the disk holds.
    void DeliverFile(const std::string& strFullPath, std::vector<uint8_t> vecData);
    // The file is written to disk, or will not come: lookups of it see the disk as it is from now on.
    void FileDelivered(const std::string& strFullPath);
    // Announced files not delivered yet, the late ones left out.
    size_t GetExpectedCount() const;
    // True while the file that a lookup of strName would find is still on its way. Never waits, never logs.
    bool IsOnItsWay(const std::string& strName) const;

    // Mounts pSource under strMount (a prefix such as "assets:/"; a '/' is added when missing), replacing any
    // source mounted before; nullptr unmounts. Meant for start-up, before the first lookup.
    void SetFileSource(std::shared_ptr<FileSource> pSource, std::string strMount);
    // The mount prefix with its trailing '/', or "" without a source.
    std::string GetFileSourceMount() const;

    // mkdir -p. True when the directory exists afterwards.
    bool CreateDirectories(const std::string& strPath) const;

    // The data directory (settings, logs of the desktop services), with a trailing '/'. Until SetWritablePath is
    // called it is DefaultDataDir(). It is not created here; SettingsStore creates it when it opens.
    std::string GetWritablePath() const;
    void SetWritablePath(std::string strPath);

    // $XDG_DATA_HOME/pentavo, else $HOME/.local/share/pentavo, else ./pentavo-data.
    static std::string DefaultDataDir();

private:
    FileUtils();

    enum class eLookup
    {
        eWait, // wait for a file on its way (or, on the delivering thread, log it and give up)
        eQuiet // give up at once, without a line
    };
    std::string Lookup(const std::string& strName, eLookup eMode) const;
    // Where a lookup of strName looks, in order.
    std::vector<std::string> Candidates(const std::string& strName) const;
    void CountExpected(); // under m_mutexExpected
    // True when strPath may be looked at now: not on its way, or waited for until delivered.
    bool AwaitDelivery(const std::string& strPath, eLookup eMode) const;
    // The bytes handed over for strPath (DeliverFile), or nullptr; *pInTree: strPath lies in the delivered tree.
    std::shared_ptr<const std::vector<uint8_t>> Delivered(const std::string& strPath, bool* pInTree = nullptr) const;
    template <class T> bool ReadResolved(const std::string& strPath, T& out) const;
    bool WriteBytes(const void* pData, size_t nSize, const std::string& strFullPath) const;
    std::string ResolveSearchPath(const std::string& strPath) const; // under m_mutex
    bool IsAbsolutePath(const std::string& strPath) const;           // under m_mutex
    // The mounted source and strPath's name inside it, when strPath lies under the mount.
    std::shared_ptr<FileSource> SourceFor(const std::string& strPath, std::string& strName) const;
    bool IsFileAt(const std::string& strPath) const;

    mutable std::shared_mutex m_mutex;
    std::string m_strDefaultRoot;
    std::vector<std::string> m_vecSearchPaths; // as added, unresolved
    std::string m_strWritablePath;
    std::shared_ptr<FileSource> m_pSource;
    std::string m_strSourceMount; // with a trailing '/'; "" without a source

    // Files on their way and files handed over, under m_mutexExpected (never held while the disk is looked at: a
    // browser's worker threads read the file system through the page thread, which takes this lock to deliver).
    mutable std::mutex m_mutexExpected;
    mutable std::condition_variable m_cvDelivered;
    std::set<std::string> m_setExpected;
    std::set<std::string> m_setLate;           // expected, and not counted by GetExpectedCount
    mutable std::set<std::string> m_setWarned; // expected files already logged as read too early
    std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> m_mapDelivered;
    std::string m_strDeliveredRoot; // with a trailing '/'; "" until ExpectFiles
    std::thread::id m_idDeliverer;
    std::atomic<size_t> m_nExpected{0};     // every file on its way
    std::atomic<size_t> m_nAwaited{0};      // ... but the late ones
    std::atomic<bool> m_bDelivering{false}; // a tree or a file has been announced or handed over
};
