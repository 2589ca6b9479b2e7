// The cost of one accepted arcade drop, from the finger leaving the screen to the end of the game-over test,
// with the save going to settings.db on disk; beside it, a bare SQLite transaction writing the same 87 keys with
// the store's own settings (WAL, synchronous=FULL), so the two can be compared in one run. And DisableMove alone
// on a nearly full board.
//
//   bench_game [--benchmark_filter=...]        (PENTAVO_BENCH_DATA_DIR=/dev/shm/x: the same without the disk)
// Each drop benchmark reports median_us and p99_us over its samples.

#include "engine/action/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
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
#include <string>
#include <vector>

namespace
{
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kSamples = 400;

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

void AddPicture(const std::string& strKey)
{
    Image image;
    image.InitWithRawRGBA(80, 70, std::vector<uint8_t>(80 * 70 * 4, 200));
    TextureCache::GetInstance().AddImage(image, strKey);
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
    for (const char* szName : {"block/block_bg.png", "block/block_bg_1.png", "block/block_bg_2.png",
                               "block/block_bg_3.png", "block/block_fixed.png"})
        AddPicture(szName);
    for (int i = 1; i <= 10; ++i)
        AddPicture("block/arcade/block_" + std::to_string(i) + ".png");
    DataManager::GetInstance().CreateShaderStates();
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

void ReportSamples(benchmark::State& state, std::vector<double>& vecMicros)
{
    std::sort(vecMicros.begin(), vecMicros.end());
    if (vecMicros.empty())
        return;
    state.counters["median_us"] = vecMicros[vecMicros.size() / 2];
    state.counters["p99_us"] = vecMicros[std::min(vecMicros.size() - 1, vecMicros.size() * 99 / 100)];
    state.counters["max_us"] = vecMicros.back();
}

void BM_AcceptedDropChain(benchmark::State& state)
{
    SetUpWorld();
    ArcadeScene scene;
    DataManager::GetInstance().ClearGameState();
    scene.Start();
    std::vector<double> vecMicros;
    int nLines = 0;
    for (auto _ : state)
    {
        Vec2 v2Up;
        while (!scene.Prepare(v2Up))
        {
        }
        DataManager& data = DataManager::GetInstance();
        const int nScoreBefore = data.m_nScore;
        int nCells = 0;
        for (const auto& vecRow : data.m_vecMoveBlock[data.m_nMoveIndex].second)
            for (const tagBlockMoveData& cell : vecRow)
                nCells += cell.IsCell() ? 1 : 0;
        const auto t0 = std::chrono::steady_clock::now();
        data.TouchEvent(v2Up, eTouchEnded, -1);
        const auto t1 = std::chrono::steady_clock::now();
        const double dSeconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(dSeconds);
        vecMicros.push_back(dSeconds * 1e6);
        nLines += data.m_nScore - nScoreBefore > nCells ? 1 : 0;
        ArcadeScene::Settle();
    }
    state.counters["drops_with_lines"] = nLines;
    ReportSamples(state, vecMicros);
}
BENCHMARK(BM_AcceptedDropChain)->UseManualTime()->Iterations(kSamples)->Unit(benchmark::kMicrosecond);

void BM_BareSqliteTransaction87Keys(benchmark::State& state)
{
    SetUpWorld();
    const std::filesystem::path path = DataRoot() / "bare" / "settings.db";
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::remove(path);
    sqlite3* pDb = nullptr;
    sqlite3_open(path.c_str(), &pDb);
    sqlite3_exec(pDb, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(pDb, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_exec(pDb, "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* pSet = nullptr;
    sqlite3_prepare_v3(pDb,
                       "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                       -1, SQLITE_PREPARE_PERSISTENT, &pSet, nullptr);
    std::vector<std::string> vecKeys;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            vecKeys.push_back(DataManager::MapKey(r, c));
    for (int i = 0; i < 3; ++i)
    {
        vecKeys.push_back(DataManager::MovePathKey(i));
        vecKeys.push_back(DataManager::MoveDataKey(i));
    }
    std::vector<double> vecMicros;
    int nRound = 0;
    for (auto _ : state)
    {
        ++nRound;
        const auto t0 = std::chrono::steady_clock::now();
        sqlite3_exec(pDb, "BEGIN", nullptr, nullptr, nullptr);
        for (size_t i = 0; i < vecKeys.size(); ++i)
        {
            sqlite3_bind_text(pSet, 1, vecKeys[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(pSet, 2, static_cast<int>((i + nRound) % 11) - 1);
            sqlite3_step(pSet);
            sqlite3_reset(pSet);
        }
        sqlite3_exec(pDb, "COMMIT", nullptr, nullptr, nullptr);
        const auto t1 = std::chrono::steady_clock::now();
        const double dSeconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(dSeconds);
        vecMicros.push_back(dSeconds * 1e6);
    }
    sqlite3_finalize(pSet);
    sqlite3_close(pDb);
    ReportSamples(state, vecMicros);
}
BENCHMARK(BM_BareSqliteTransaction87Keys)->UseManualTime()->Iterations(kSamples)->Unit(benchmark::kMicrosecond);

// Everything full but a scattered few cells, none of them next to another: the search visits every free cell
// with every piece and finds nothing (the most work DisableMove ever does on this board).
void BM_DisableMoveNearlyFullBoard(benchmark::State& state)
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
    bool bOver = false;
    for (auto _ : state)
    {
        bOver = data.DisableMove();
        benchmark::DoNotOptimize(bOver);
    }
    state.counters["free_cells"] = nFree;
    state.counters["game_over"] = bOver ? 1 : 0;
}
BENCHMARK(BM_DisableMoveNearlyFullBoard)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
