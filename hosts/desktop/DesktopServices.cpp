/*
 * Answers the game's Java-side calls on a desktop, where there is no Java. Installing the services
 * builds a backend whose handlers share one state object: request counts, leaderboards and whether
 * a rewarded video is playing. Creating it loads that state from a JSON record in the data folder;
 * each handler that changes a count or a board turns the whole state back into text and hands it
 * to a background writer. A video is just a scheduler timer that calls the game's entry point when
 * it ends. A dump writer registered alongside lists the calls the bridge has logged.
 */
#include "hosts/desktop/DesktopServices.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/Application.h"
#include "hosts/common/AutomationHooks.h"
#include "engine/platform/JavaBridge.h"
#include "engine/store/FileUtils.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr const char* kTag = "services";
// Together with the state's address this names the video timer, so Schedule and Unschedule must
// both pass it.
constexpr const char* kVideoTimerKey = "desktop_services_video";

// Writes the records behind the game: the main thread hands over the newest text of a file, and a thread of the
// services' own writes it whole (a temporary file, fsync, rename), so no rating or leaderboard call waits for the
// disk in the middle of a frame. A text overtaken by a newer one of the same file before its turn is never written.
// One for the process: services installed after others read the file only once those have written it.
class RecordWriter
{
public:
    static RecordWriter& GetInstance()
    {
        // Built on the first call and destroyed at process exit, where the destructor still writes
        // what is pending.
        static RecordWriter s_writer;
        return s_writer;
    }

    ~RecordWriter()
    {
        {
            // The lock is released before the join below: Run needs the mutex to see the flag and
            // to finish, so joining while holding it would hang.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
        }
        m_cvWork.notify_one();
        // The thread exists only if some text was handed over; a run that recorded nothing has
        // nothing to join.
        if (m_thread.joinable()) m_thread.join(); // what is pending is written first
    }

    void Put(const std::string& strPath, std::string strText)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Assignment replaces a text still waiting for the same path, so the map holds at most
            // one entry per file however fast the calls come.
            m_mapPending[strPath] = std::move(strText);
            // Once started, the thread stays joinable until the destructor joins it, so it is
            // started a single time. It blocks on the mutex held here until this scope ends.
            if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
        }
        m_cvWork.notify_one();
    }

    // Until every text handed over is on disk (or its write has failed, which FileUtils has logged).
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // An empty map is not enough: Run takes an entry out before writing it, and the busy flag
        // covers that gap. With no thread started, both conditions already hold and this returns
        // at once.
        m_cvIdle.wait(lock, [this] { return m_mapPending.empty() && !m_bBusy; });
    }

private:
    RecordWriter() = default;

    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            // The condition is tested before sleeping, so a text put in before the thread got here
            // is not missed, and a spurious wake-up goes back to sleep.
            m_cvWork.wait(lock, [this] { return m_bStop || !m_mapPending.empty(); });
            // A stop request alone does not end the loop: with two files pending at exit, both are
            // written before the map is empty and the thread leaves.
            if (m_mapPending.empty()) break; // stopping, and nothing is left
            // Taking the node out gives this thread its own path and text. If A is being written
            // while B and then C arrive for the same path, C replaces B in the map and the disk
            // gets A, then C.
            auto node = m_mapPending.extract(m_mapPending.begin());
            // Set while the mutex is still held, so Wait can never see an empty map and an idle
            // writer while a write is about to begin.
            m_bBusy = true;
            // The disk work runs without the mutex; otherwise Put would block the calling thread
            // for the length of the write.
            lock.unlock();
            FileUtils::GetInstance().WriteStringToFile(node.mapped(), node.key());
            lock.lock();
            m_bBusy = false;
            m_cvIdle.notify_all();
        }
        m_cvIdle.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_cvWork, m_cvIdle;
    std::map<std::string, std::string> m_mapPending; // path: the newest text not yet written
    bool m_bBusy = false;
    bool m_bStop = false;
    std::thread m_thread; // started by the first text
};

// What the services remember between runs, and the video in progress.
struct ServicesState
{
    // The zeros are what a board has when its record omits a field.
    struct Board
    {
        int nLast = 0;
        int nBest = 0;
        int nSubmissions = 0;
    };

    std::string strRecordPath;
    // May be empty; the video timer then logs a warning instead of calling it.
    DesktopServices::VideoEntry fnVideoEntry;
    int nRateRequests = 0;
    int nRankRequests = 0;
    std::map<int, Board> mapBoards;
    // Set by PlayVideo and cleared by its timer. It is not part of the saved record, so a new
    // state starts with no video.
    bool bVideoPlaying = false;

    void Load();
    void Save() const;
};

// Returns false only for a member that is present but does not fit an int, such as "3", 3.5 or
// 3000000000; rnValue is then left as it was.
bool ReadCount(const rapidjson::Value& object, const char* szName, int& rnValue)
{
    if (!object.HasMember(szName)) return true; // absent: still zero
    const rapidjson::Value& value = object[szName];
    if (!value.IsInt()) return false;
    rnValue = value.GetInt();
    return true;
}

void ServicesState::Load()
{
    RecordWriter::GetInstance().Wait(); // services installed before may still be writing this file
    const std::string strText = FileUtils::GetInstance().GetStringFromFile(strRecordPath);
    if (strText.empty()) return; // nothing recorded yet
    rapidjson::Document doc;
    doc.Parse(strText.c_str(), strText.size());
    const char* szWhy = nullptr;
    if (doc.HasParseError())
        szWhy = rapidjson::GetParseError_En(doc.GetParseError());
    else if (!doc.IsObject())
        szWhy = "not a JSON object";
    // Everything is read into locals and copied to the members only at the end, so a record with
    // one bad entry is dropped whole rather than half loaded.
    int nRate = 0;
    int nRank = 0;
    std::map<int, Board> mapRead;
    if (!szWhy && (!ReadCount(doc, "rateRequests", nRate) || !ReadCount(doc, "rankRequests", nRank)))
        szWhy = "a request count is not an integer";
    if (!szWhy && doc.HasMember("leaderboards"))
    {
        const rapidjson::Value& boards = doc["leaderboards"];
        if (!boards.IsObject()) szWhy = "\"leaderboards\" is not an object";
        for (auto it = boards.IsObject() ? boards.MemberBegin() : boards.MemberEnd();
             !szWhy && it != boards.MemberEnd(); ++it)
        {
            // strtol leaves pEnd at the first character it did not use: "12" ends at the
            // terminator and passes, "12x" stops at the x and is refused. An empty name would also
            // end at the terminator, hence its own test. The range test matters where long is
            // wider than int.
            char* pEnd = nullptr;
            const std::string strName = it->name.GetString();
            const long nBoard = std::strtol(strName.c_str(), &pEnd, 10);
            Board board;
            if (strName.empty() || *pEnd != '\0' || nBoard < INT_MIN || nBoard > INT_MAX || !it->value.IsObject() ||
                !ReadCount(it->value, "last", board.nLast) || !ReadCount(it->value, "best", board.nBest) ||
                !ReadCount(it->value, "submissions", board.nSubmissions))
                szWhy = "a leaderboard entry is malformed";
            else
                mapRead[static_cast<int>(nBoard)] = board;
        }
    }
    if (szWhy)
    {
        // The file itself is not touched here; it stays as it is until the next Save replaces it.
        LOG_WARN(kTag, "%s: %s; starting a new record", strRecordPath.c_str(), szWhy);
        return;
    }
    nRateRequests = nRate;
    nRankRequests = nRank;
    mapBoards = std::move(mapRead);
}

void ServicesState::Save() const
{
    // The text is built in full on the calling thread, so the writer thread gets a string of its
    // own and never reads this state.
    rapidjson::Document doc(rapidjson::kObjectType);
    auto& alloc = doc.GetAllocator();
    doc.AddMember("rateRequests", nRateRequests, alloc);
    doc.AddMember("rankRequests", nRankRequests, alloc);
    rapidjson::Value boards(rapidjson::kObjectType);
    for (const auto& [nBoard, board] : mapBoards)
    {
        // AddMember moves its value, so entry is left null after being added and a fresh one is
        // made for each board.
        rapidjson::Value entry(rapidjson::kObjectType);
        entry.AddMember("last", board.nLast, alloc);
        entry.AddMember("best", board.nBest, alloc);
        entry.AddMember("submissions", board.nSubmissions, alloc);
        boards.AddMember(rapidjson::Value(std::to_string(nBoard).c_str(), alloc), entry, alloc);
    }
    doc.AddMember("leaderboards", boards, alloc);
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    // A failed write is logged by FileUtils; the counts stay in memory for this run.
    RecordWriter::GetInstance().Put(strRecordPath, std::string(buffer.GetString(), buffer.GetSize()) + "\n");
}

// The services' backend: its video timer must not outlive it.
class DesktopServicesBackend : public NativeBackend
{
public:
    explicit DesktopServicesBackend(std::shared_ptr<ServicesState> pState) : m_pState(std::move(pState)) {}
    ~DesktopServicesBackend() override
    {
        // The scheduler was given the state's raw address as the timer's target, so the timer has
        // to go before the state can. The Director may already be gone at shutdown, and its
        // scheduler with it.
        if (Director::IsAlive()) Director::GetInstance().GetScheduler().Unschedule(m_pState.get(), kVideoTimerKey);
        RecordWriter::GetInstance().Wait(); // what these services kept is on disk once they are gone
    }
    std::string GetName() const override { return "desktop"; }

private:
    std::shared_ptr<ServicesState> m_pState;
};

void PlayVideo(const std::shared_ptr<ServicesState>& pState)
{
    // One video at a time: a second request neither restarts the running timer nor earns a second
    // report.
    if (pState->bVideoPlaying)
    {
        LOG_INFO(kTag, "a video is already playing; request ignored");
        return;
    }
    pState->bVideoPlaying = true;
    LOG_INFO(kTag, "rewarded video playing (%.1f s)", static_cast<double>(DesktopServices::kVideoSeconds));
    // The timer holds only a weak link: a backend that is replaced meanwhile takes its video with it.
    std::weak_ptr<ServicesState> pWeak = pState;
    Director::GetInstance().GetScheduler().Schedule(
        [pWeak](float)
        {
            std::shared_ptr<ServicesState> p = pWeak.lock();
            if (!p) return;
            // Cleared before the entry point is called, so a game that asks for another video from
            // inside that call gets it.
            p->bVideoPlaying = false;
            LOG_INFO(kTag, "rewarded video watched to the end");
            if (p->fnVideoEntry)
                p->fnVideoEntry();
            else
                LOG_WARN(kTag, "no video entry point to report the watched video to");
        },
        pState.get(), nullptr, 0.0f, 0, DesktopServices::kVideoSeconds, kVideoTimerKey);
}

double RoundForDump(float f)
{
    // Widening a float shows its binary error: 0.1f becomes 0.10000000149. Times 100000, rounded
    // to 10000 and divided again, it is dumped as 0.1.
    return std::round(static_cast<double>(f) * 100000.0) / 100000.0;
}

// "services": every call made to the Java side so far, in order.
void WriteServicesDump(rapidjson::Value& root, rapidjson::Document::AllocatorType& alloc)
{
    rapidjson::Value calls(rapidjson::kArrayType);
    for (const JavaCall& call : JavaBridge::GetInstance().GetCallLog())
    {
        rapidjson::Value entry(rapidjson::kObjectType);
        entry.AddMember("method", rapidjson::Value(call.m_strMethod.c_str(), alloc), alloc);
        rapidjson::Value args(rapidjson::kArrayType);
        for (const JavaArg& arg : call.m_vecArgs)
        {
            // The list keeps the order of the call's arguments; integers go in unrounded.
            if (arg.IsInt())
                args.PushBack(arg.m_nValue, alloc);
            else
                args.PushBack(RoundForDump(arg.m_fValue), alloc);
        }
        entry.AddMember("args", args, alloc);
        entry.AddMember("signature", rapidjson::Value(call.m_strSignature.c_str(), alloc), alloc);
        // Written only for calls to another class, which keeps the usual entries short.
        if (call.m_strClass != DesktopServices::kClass)
            entry.AddMember("class", rapidjson::Value(call.m_strClass.c_str(), alloc), alloc);
        entry.AddMember("found", call.m_bFound, alloc);
        entry.AddMember("result", call.m_nResult, alloc);
        calls.PushBack(entry, alloc);
    }
    // AddMember does not look for an existing name and would leave two "services" members, so a
    // present one is overwritten.
    if (root.HasMember("services"))
        root["services"] = calls;
    else
        root.AddMember("services", calls, alloc);
}
} // namespace

// "/data" and "/data/" give the same path. An empty folder gets no slash, which would point at the
// file system root; the record is then relative to the working directory.
std::string DesktopServices::GetRecordPath(const std::string& strDataDir)
{
    std::string strPath = strDataDir;
    if (!strPath.empty() && strPath.back() != '/') strPath += '/';
    return strPath + kRecordFile;
}

std::unique_ptr<NativeBackend> DesktopServices::CreateBackend(const std::string& strDataDir, VideoEntry fnVideoEntry)
{
    auto pState = std::make_shared<ServicesState>();
    pState->strRecordPath = GetRecordPath(strDataDir);
    pState->fnVideoEntry = std::move(fnVideoEntry);
    pState->Load();

    auto pBackend = std::make_unique<DesktopServicesBackend>(pState);
    // Refers to the object, not to the unique_ptr, so it stays valid when pBackend is returned;
    // the lambda below uses it only within this function.
    NativeBackend& backend = *pBackend;
    // Registers a handler that ignores its arguments and answers 0, for void signatures too. The
    // signature is passed with the name because on_ShowNativeAd is listed with two of them.
    auto accept = [&backend](const char* szMethod, const char* szSignature)
    { backend.Register(kClass, szMethod, szSignature, [](const std::vector<JavaArg>&) { return 0; }); };

    // Adverts, analytics and dialog moments: nothing to show on a desktop. The queries among them answer 0: no
    // icon, native, gift or more-games advert and no offer is ever ready.
    for (const auto& [szMethod, szSignature] : std::vector<std::pair<const char*, const char*>>{
             {"on_FullScreen", "()V"},
             {"ShowBanner", "()V"},
             {"HideBanner", "()V"},
             {"on_ShowIcon", "(FFFF)V"},
             {"on_HideIconAd", "()V"},
             {"on_ShowNativeAd", "(FFF)V"},
             {"on_ShowNativeAd", "(FFFI)V"},
             {"on_HideNativeAd", "()V"},
             {"ShowGiftAd", "()V"},
             {"ShowMoreAd", "()V"},
             {"HasOffer", "()I"},
             {"ShowOffer", "()V"},
             {"RunGameStart", "(I)V"},
             {"SetUmengWin", "(II)I"},
             {"SetLevel", "(I)V"},
             {"on_ShowPauseDlgAd0", "()V"},
             {"on_ShowPauseDlgAd1", "()V"},
             {"on_ShowWinDlgAd0", "()V"},
             {"on_ShowWinDlgAd1", "()V"},
             {"on_ShowFailDlgAd0", "()V"},
             {"on_ShowFailDlgAd1", "()V"},
             {"hasIcon", "()I"},
             {"hasNative", "(I)I"},
             {"hasGif", "()I"},
             {"hasMore", "()I"},
             {"SetHomeShowInterstitial", "(I)V"},
         })
        accept(szMethod, szSignature);

    // Answers 1 even while a video is playing; PlayVideo is what turns down the overlapping
    // request.
    backend.Register(kClass, "hasVideo", "()I", [](const std::vector<JavaArg>&) { return 1; });
    backend.RegisterVoid(kClass, "play_Video", "()V", [pState](const std::vector<JavaArg>&) { PlayVideo(pState); });
    backend.RegisterVoid(kClass, "on_Rate", "()V",
                         [pState](const std::vector<JavaArg>&)
                         {
                             ++pState->nRateRequests;
                             LOG_INFO(kTag, "rating page requested (%d so far)", pState->nRateRequests);
                             pState->Save();
                         });
    backend.RegisterVoid(kClass, "on_Rank", "()V",
                         [pState](const std::vector<JavaArg>&)
                         {
                             ++pState->nRankRequests;
                             LOG_INFO(kTag, "leaderboard requested (%d so far)", pState->nRankRequests);
                             pState->Save();
                         });
    backend.RegisterVoid(kClass, "Set_RankValue", "(II)V",
                         [pState](const std::vector<JavaArg>& vecArgs)
                         {
                             // The "(II)V" signature promises two integers, value first and board
                             // second; they are read without checking the count.
                             const int nValue = vecArgs[0].m_nValue;
                             const int nBoard = vecArgs[1].m_nValue;
                             // bNew tells a first submission from a later one, which the zeros of
                             // a fresh Board cannot.
                             auto [it, bNew] = pState->mapBoards.try_emplace(nBoard);
                             ServicesState::Board& board = it->second;
                             board.nLast = nValue;
                             // The first value is the best even below zero: -5 on a new board
                             // gives best -5, where a maximum with the initial 0 would give 0. A
                             // following -8 sets last to -8 and keeps best at -5.
                             board.nBest = bNew ? nValue : std::max(board.nBest, nValue);
                             ++board.nSubmissions;
                             LOG_INFO(kTag, "leaderboard %d: %d (best %d)", nBoard, nValue, board.nBest);
                             pState->Save();
                         });
    backend.RegisterVoid(kClass, "on_Exit", "()V",
                         [](const std::vector<JavaArg>&)
                         {
                             LOG_INFO(kTag, "exit requested");
                             // Only asks the application to exit, and does nothing more than log
                             // when there is no application.
                             if (Application* pApplication = Application::GetInstance()) pApplication->RequestExit();
                         });
    return pBackend;
}

void DesktopServices::Install(VideoEntry fnVideoEntry)
{
    Install(LaunchOptions::GetInstance().eServiceKind, std::move(fnVideoEntry));
}

// CreateBackend runs before SetBackend, so the record is read while an earlier backend may still
// be installed; the wait in Load covers what that one has handed over.
void DesktopServices::Install(eServices eKind, VideoEntry fnVideoEntry)
{
    JavaBridge& bridge = JavaBridge::GetInstance();
    if (eKind == eServices::eServicesNone)
    {
        // The video entry point is dropped here, since without a backend no video can be played.
        bridge.SetBackend(nullptr);
        LOG_INFO(kTag, "no services: every Java-side call is skipped");
    }
    else
        bridge.SetBackend(CreateBackend(FileUtils::GetInstance().GetWritablePath(), std::move(fnVideoEntry)));
    // Registered for both kinds: the log belongs to the bridge and not to the backend, so a dump
    // has its "services" list even with no services.
    AutomationHooks::GetInstance().AddDumpWriter("services", WriteServicesDump);
}
