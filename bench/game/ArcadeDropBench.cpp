// P3: one accepted arcade drop, from the finger leaving the screen to the store's commit being durable, against a
// bare SQLite transaction writing the same keys (WAL, synchronous=FULL, a prepared statement), on a real disk and
// on tmpfs. The two sides alternate sample by sample in one run, so the shared machine's noise falls on both; each
// repetition gives the median of the pairs' ratios, and the last line the median of those with min-max over the
// repetitions. Beside it, the main thread's share of a drop (the commit now runs on the store's writer thread),
// and DisableMove on a nearly full board with a tray where nothing fits.
//
//   bench_game                                 (PENTAVO_BENCH_DATA_DIR=DIR: the disk side's folder)
#include "engine/action/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/store/FileUtils.h"
#include "engine/store/Random.h"
#include "engine/store/SettingsStore.h"
#include "game/app/ScreenMetrics.h"
#include "game/model/DataManager.h"
#include "tests/unit/game_model/BareArcadeStage.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/statfs.h>
#include <linux/magic.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr float kFrame = 1.0f / 60.0f;

const char* const kBoardSpan[9] = {"2-6", "1-6", "1-7", "0-7", "0-8", "0-7", "1-7", "1-6", "2-6"};

std::string ArcadeFile()
{
    std::string strText;
    for (int r = 0; r < 9; ++r)
    {
        const int nLo = kBoardSpan[r][0] - '0';
        const int nHi = kBoardSpan[r][2] - '0';
        for (int c = 0; c < 9; ++c)
            strText += std::string(c > 0 ? ";" : "") + ((c >= nLo && c <= nHi) ? "1" : "-1");
        strText += r < 8 ? "," : "\n";
    }
    for (const char* szShape : {"1;1,1;1", "1", "1;1", "1;1;1", "1,1", "0;1,1", "0;1,1;1,0;1", "1,1,1", "1;1;1;1"})
        strText += std::string(szShape) + "\n";
    return strText;
}

// PENTAVO_BENCH_DATA_DIR in the environment moves the files (a RAM disk shows what is not the disk's).
std::filesystem::path DataRoot()
{
    const char* szDir = std::getenv("PENTAVO_BENCH_DATA_DIR");
    return std::filesystem::path(szDir != nullptr && *szDir != '\0' ? szDir : PENTAVO_BENCH_DATA_DIR);
}

void SetUpWorld()
{
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    Log::SetLevel(eLogLevel::eLogLevelError);
    std::filesystem::remove_all(DataRoot());
    std::filesystem::create_directories(DataRoot() / "data");
    std::ofstream(DataRoot() / "data/arcade.txt") << ArcadeFile();
    FileUtils::GetInstance().SetDefaultRoot(DataRoot().string());
    SettingsStore::SetDataDir((DataRoot() / "store").string());
    SettingsStore::GetInstance().SetBoolForKey("key_sound", false);
    Director::GetInstance().SetFrameSize(720, 1280);
    InitView();
    BareArcadeStage::AddStandInPictures();
    Random::Seed(5u);
}

struct ArcadeScene : BareArcadeStage
{
    static Vec2 WorldOf(const Node* pNode) { return pNode->GetParent()->ConvertToWorldSpace(pNode->GetPosition()); }

    // Picks a piece up and holds it over a place where it fits; returns the finger's point, or false when the
    // game is over (a new game is started then).
    bool Prepare(Vec2& rv2Up)
    {
        DataManager& data = DataManager::GetInstance();
        if (data.m_bGameOver)
        {
            data.ClearGameState();
            Start();
        }
        for (int nSlot = 0; nSlot < 3; ++nSlot)
        {
            if (data.m_vecMoveBlock[nSlot].first.bDisable)
                continue;
            for (int r = 0; r < 9; ++r)
                for (int c = 0; c < 9; ++c)
                {
                    if (!data.IsFreeTarget(r, c) || !data.TryPlaceSlot(nSlot, r, c))
                        continue;
                    const Vec2 v2Down = GetTray()->ConvertToWorldSpace(data.m_vecMoveBlock[nSlot].first.v2Home);
                    data.TouchEvent(v2Down, eTouchBegan, -1);
                    const Sprite* pFirst = nullptr;
                    for (const auto& vecRow : data.m_vecMoveBlock[nSlot].second)
                        for (const tagBlockMoveData& cell : vecRow)
                            if (cell.IsCell() && pFirst == nullptr)
                                pFirst = cell.pBlock;
                    rv2Up = v2Down + (WorldOf(data.m_vecMapBlock[r][c].pTop) - WorldOf(pFirst));
                    data.TouchEvent(rv2Up, eTouchMoved, -1);
                    return true;
                }
        }
        data.ClearGameState();
        Start();
        return false;
    }
};

double Seconds(std::chrono::steady_clock::time_point t0, std::chrono::steady_clock::time_point t1)
{
    return std::chrono::duration<double>(t1 - t0).count();
}

double Median(std::vector<double> vec)
{
    std::sort(vec.begin(), vec.end());
    return vec.empty() ? 0.0 : vec[vec.size() / 2];
}

// The bare side: its own file next to the store's, the same table and statement the store uses.
class BareStore
{
public:
    explicit BareStore(const std::filesystem::path& pathDir)
    {
        std::filesystem::create_directories(pathDir);
        const std::filesystem::path path = pathDir / "settings.db";
        std::filesystem::remove(path);
        sqlite3_open(path.c_str(), &m_pDb);
        sqlite3_exec(m_pDb, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(m_pDb, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_exec(m_pDb, "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v3(m_pDb,
                           "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                           -1, SQLITE_PREPARE_PERSISTENT, &m_pSet, nullptr);
    }
    ~BareStore()
    {
        sqlite3_finalize(m_pSet);
        sqlite3_close(m_pDb);
    }

    // One durable transaction writing every key; returns its seconds.
    double Commit(const std::vector<std::string>& vecKeys)
    {
        ++m_nRound;
        const auto t0 = std::chrono::steady_clock::now();
        sqlite3_exec(m_pDb, "BEGIN", nullptr, nullptr, nullptr);
        for (size_t i = 0; i < vecKeys.size(); ++i)
        {
            sqlite3_bind_text(m_pSet, 1, vecKeys[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(m_pSet, 2, static_cast<int>((i + m_nRound) % 11) - 1);
            sqlite3_step(m_pSet);
            sqlite3_reset(m_pSet);
        }
        sqlite3_exec(m_pDb, "COMMIT", nullptr, nullptr, nullptr);
        return Seconds(t0, std::chrono::steady_clock::now());
    }

private:
    sqlite3* m_pDb = nullptr;
    sqlite3_stmt* m_pSet = nullptr;
    int m_nRound = 0;
};

// When the writer thread began and finished the drop's transaction (set by the store's commit listener).
struct WriterClock
{
    std::mutex mutex;
    std::chrono::steady_clock::time_point tBegin, tDurable;
};
WriterClock g_writerClock;

struct DropSample
{
    double dToWriter = 0.0;   // release to the writer beginning the transaction
    double dCommit = 0.0;     // the writer's transaction, begin to durable
    double dDurable = 0.0;    // release to the commit on disk
    double dMainThread = 0.0; // release to the end of the touch handler
    std::vector<std::string> vecKeys; // what the drop's transaction wrote
};

DropSample MeasureDrop(ArcadeScene& scene)
{
    SettingsStore& store = SettingsStore::GetInstance();
    Vec2 v2Up;
    while (!scene.Prepare(v2Up))
    {
    }
    store.Flush(); // the writer is idle when the finger leaves
    DataManager& data = DataManager::GetInstance();
    const int nHighBefore = store.GetIntegerForKey("score_high", 0);
    const auto t0 = std::chrono::steady_clock::now();
    data.TouchEvent(v2Up, eTouchEnded, -1);
    const auto t1 = std::chrono::steady_clock::now();
    store.Flush();
    const auto t2 = std::chrono::steady_clock::now();

    DropSample sample;
    sample.dMainThread = Seconds(t0, t1);
    sample.dDurable = Seconds(t0, t2);
    {
        std::lock_guard<std::mutex> lock(g_writerClock.mutex);
        sample.dToWriter = Seconds(t0, g_writerClock.tBegin);
        sample.dCommit = Seconds(g_writerClock.tBegin, g_writerClock.tDurable);
    }
    // The drop's transaction: the board, the tray, the score, and the best score when it was beaten.
    for (size_t r = 0; r < data.m_vecMapBlock.size(); ++r)
        for (size_t c = 0; c < data.m_vecMapBlock[r].size(); ++c)
            sample.vecKeys.push_back(DataManager::MapKey(static_cast<int>(r), static_cast<int>(c)));
    for (int i = 0; i < data.m_nButtomCt; ++i)
    {
        sample.vecKeys.push_back(DataManager::MovePathKey(i));
        sample.vecKeys.push_back(DataManager::MoveDataKey(i));
    }
    sample.vecKeys.push_back("score_current");
    if (store.GetIntegerForKey("score_high", 0) != nHighBefore)
        sample.vecKeys.push_back("score_high");
    ArcadeScene::Settle();
    store.Flush();
    return sample;
}

bool IsTmpfs(const std::filesystem::path& path)
{
    struct statfs st;
    return ::statfs(path.c_str(), &st) == 0 && st.f_type == TMPFS_MAGIC;
}

struct Figure
{
    std::string strWhere;
    std::vector<double> vecRatios; // per repetition: median drop / median bare
    std::vector<double> vecMainUs, vecDurableUs, vecBareUs, vecToWriterUs, vecCommitUs; // per repetition, medians
};

constexpr int kRepetitions = 7;
constexpr int kPairs = 60;

Figure MeasureOn(const std::filesystem::path& pathRoot, const std::string& strName)
{
    std::filesystem::create_directories(pathRoot / "data");
    std::ofstream(pathRoot / "data/arcade.txt") << ArcadeFile();
    FileUtils::GetInstance().SetDefaultRoot(pathRoot.string());
    SettingsStore::SetDataDir((pathRoot / "store").string());
    SettingsStore::GetInstance().SetBoolForKey("key_sound", false);
    BareStore bare(pathRoot / "bare");
    SettingsStore::GetInstance().SetCommitListener(
        [](uint64_t, bool bDurable)
        {
            std::lock_guard<std::mutex> lock(g_writerClock.mutex);
            (bDurable ? g_writerClock.tDurable : g_writerClock.tBegin) = std::chrono::steady_clock::now();
        });
    ArcadeScene scene;
    DataManager::GetInstance().ClearGameState();
    scene.Start();

    Figure figure;
    figure.strWhere = strName + " (" + pathRoot.string() + (IsTmpfs(pathRoot) ? ", tmpfs" : ", not tmpfs") + ")";
    for (int nRep = 0; nRep < kRepetitions; ++nRep)
    {
        std::vector<double> vecDrop, vecBare, vecMain, vecToWriter, vecCommit;
        std::vector<std::string> vecKeys = MeasureDrop(scene).vecKeys; // warm-up; its keys for the first pair
        for (int i = 0; i < kPairs; ++i)
        {
            // Which side goes first alternates too, so neither always runs right after the other's fsync. The
            // bare side writes the keys of the drop beside it (the best score only when that drop beat it).
            if (i % 2 == 1)
                vecBare.push_back(bare.Commit(vecKeys));
            const DropSample drop = MeasureDrop(scene);
            vecDrop.push_back(drop.dDurable);
            vecMain.push_back(drop.dMainThread);
            vecToWriter.push_back(drop.dToWriter);
            vecCommit.push_back(drop.dCommit);
            vecKeys = drop.vecKeys;
            if (i % 2 == 0)
                vecBare.push_back(bare.Commit(vecKeys));
        }
        // The disk's fsync time jumps between regimes on a shared machine; a pair shares its regime, so the
        // repetition's figure is the median of the pairs' ratios.
        std::vector<double> vecPairRatios;
        for (size_t i = 0; i < vecDrop.size() && i < vecBare.size(); ++i)
            vecPairRatios.push_back(vecDrop[i] / vecBare[i]);
        const double dDrop = Median(vecDrop), dBare = Median(vecBare);
        figure.vecRatios.push_back(Median(vecPairRatios));
        figure.vecMainUs.push_back(Median(vecMain) * 1e6);
        figure.vecDurableUs.push_back(dDrop * 1e6);
        figure.vecBareUs.push_back(dBare * 1e6);
        figure.vecToWriterUs.push_back(Median(vecToWriter) * 1e6);
        figure.vecCommitUs.push_back(Median(vecCommit) * 1e6);
        std::printf("  %s, repetition %d: drop to durable %.0f us, bare transaction %.0f us, ratio %.3f; main "
                    "thread %.0f us\n",
                    strName.c_str(), nRep + 1, dDrop * 1e6, dBare * 1e6, figure.vecRatios.back(),
                    Median(vecMain) * 1e6);
    }
    DataManager::GetInstance().InitSceneData();
    Director::GetInstance().Reset();
    SettingsStore::GetInstance().SetCommitListener(nullptr);
    SettingsStore::GetInstance().Close();
    return figure;
}

std::string MedianRange(const std::vector<double>& vec, const char* szFormat)
{
    std::vector<double> v = vec;
    std::sort(v.begin(), v.end());
    char sz[128];
    const std::string strFmt = std::string(szFormat) + " (" + szFormat + "-" + szFormat + ")";
    std::snprintf(sz, sizeof(sz), strFmt.c_str(), Median(v), v.front(), v.back());
    return sz;
}

// Everything full but a scattered few cells, none of them next to another, and a tray of three pieces of four
// cells: the search visits every free cell with every piece and finds nothing (the most work DisableMove ever does
// on this board), in every repetition.
void BM_DisableMoveNothingFits(benchmark::State& state)
{
    SetUpWorld();
    ArcadeScene scene;
    DataManager& data = DataManager::GetInstance();
    data.ClearGameState();
    scene.Start();
    int nFree = 0;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
        {
            tagBlockData& cell = data.m_vecMapBlock[r][c];
            if (!cell.IsPlayable())
                continue;
            if (r % 2 == 0 && c % 3 == 0)
            {
                ++nFree;
                continue;
            }
            std::unique_ptr<Sprite> pSprite = Sprite::Create(data.m_strArcadeBlockImg[1]);
            pSprite->SetPosition(cell.pTop->GetPosition());
            cell.pFill = scene.GetBoard()->AddChild(std::move(pSprite), 4);
            cell.bFilled = true;
            cell.nColor = 1;
        }
    const int aShapes[3] = {0, 6, 8}; // "1;1,1;1", "0;1,1;1,0;1", "1;1;1;1"
    for (int nSlot = 0; nSlot < 3; ++nSlot)
        BareArcadeStage::SetSlot(nSlot, aShapes[nSlot], nSlot + 2);
    bool bOver = false;
    for (auto _ : state)
    {
        bOver = data.DisableMove();
        benchmark::DoNotOptimize(bOver);
    }
    if (!bOver)
        state.SkipWithError("a piece fits: not the worst case");
    state.counters["free_cells"] = nFree;
    state.counters["game_over"] = bOver ? 1 : 0;
    data.InitSceneData();
    Director::GetInstance().Reset();
}
BENCHMARK(BM_DisableMoveNothingFits)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    SetUpWorld();
    const std::filesystem::path pathShm =
        std::filesystem::path("/dev/shm") / ("pentavo-bench-game-" + std::to_string(::getpid()));
    std::printf("P3: %d repetitions of %d alternating pairs on each side\n", kRepetitions, kPairs);
    const Figure disk = MeasureOn(DataRoot() / "p3", "disk");
    const Figure ram = MeasureOn(pathShm, "tmpfs");
    std::filesystem::remove_all(pathShm);
    for (const Figure* pFigure : {&disk, &ram})
    {
        std::printf("%s: drop to durable %s us (release to the writer's begin %s, its transaction %s), bare "
                    "transaction %s us; main thread per drop %s us\n",
                    pFigure->strWhere.c_str(), MedianRange(pFigure->vecDurableUs, "%.0f").c_str(),
                    MedianRange(pFigure->vecToWriterUs, "%.0f").c_str(),
                    MedianRange(pFigure->vecCommitUs, "%.0f").c_str(), MedianRange(pFigure->vecBareUs, "%.0f").c_str(),
                    MedianRange(pFigure->vecMainUs, "%.0f").c_str());
    }
    std::printf("P3 accepted drop, release to durable commit / bare SQLite transaction of the same keys: disk %s, "
                "tmpfs %s (median, min-max of %d repetitions); target <= 1.2 on both\n",
                MedianRange(disk.vecRatios, "%.2f").c_str(), MedianRange(ram.vecRatios, "%.2f").c_str(),
                kRepetitions);
    return 0;
}
