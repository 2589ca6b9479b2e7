#pragma once
// The player's data directory in the browser: the game writes to /data in memory, and every file there reaches the
// page's IndexedDB store whole (pentavo-page.js keeps one record per file and writes them back before main).
//
// settings.db is copied on the store's writer thread the moment each commit is durable, before the next
// transaction can begin: a copy taken at any other moment could catch the file half-way through a transaction (its
// pages and journal change over several calls), and a reload would then find a damaged store. Every other file
// (the services' record) is written whole by the main thread, so the main thread's copy is always complete.
//
// A tab closed in the few milliseconds between a commit and the page's IndexedDB write loses that last commit,
// never more, and never leaves a broken file.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class WebSaves
{
public:
    // Before the game launches: listens to the store's commits and notes what /data already holds (the page just
    // wrote it from IndexedDB, so none of it is handed back).
    void Install();
    // Main thread, once a frame and when the tab hides: hands the page every file that changed since.
    void Pump();
    // A commit the page does not have yet: handed to the store's writer and not answered, or answered and not
    // pumped. A loop that sleeps through a still screen must come back for it soon, or a tab closed during the
    // sleep would lose the player's last action.
    bool HasWork();

private:
    struct Snapshot
    {
        uint64_t nSequence = 0;
        std::vector<uint8_t> vecBytes;
        bool bPending = false;
    };
    void OnCommit(uint64_t nSequence, bool bDurable);
    // Files other than the database and its journal: name -> size, change time and inode when last handed over.
    std::map<std::string, std::string> ScanOthers() const;

    std::mutex m_mutex;
    Snapshot m_snapshot;      // under m_mutex: the newest durable copy of settings.db
    uint64_t m_nAnswered = 0; // under m_mutex: the newest commit the writer reported durable
    std::map<std::string, std::string> m_mapOthers;
};
