// How long the puzzle scene takes to build for the level with the most pieces of the five packs: the real layout,
// pictures and level files of the asset build, every picture already unscrambled in the texture cache (as the
// loading scene leaves them). Two measurements:
//   BM_PuzzleSceneBuild            GamePlay::Create(): layout, caption, board, the pieces cut out of the solution
//                                  and laid out apart in the tray (with its margin fallbacks), listeners;
//   BM_PuzzleSceneBuildFirstFrame  the same, made the running scene, plus its first frame: the director's tick,
//                                  the visit into the render queue and the draw submission in an offscreen GLES
//                                  context, ended by glFinish.
// The counter "frames" is the main thread's mean CPU time (what the game loop pays) in frames of 16.7 ms;
// "frames_wall" the wall-clock time, which with a software GL driver also holds the rasterizer's threads. The
// target is to stay within one frame.
//
//   bench_puzzle [google benchmark flags]
#include "engine/core/Director.h"
#include "engine/render/Renderer.h"
#include "engine/store/FileUtils.h"
#include "engine/store/Random.h"
#include "engine/store/SettingsStore.h"
#include "game/app/ScreenMetrics.h"
#include "game/model/DataManager.h"
#include "game/platform/ImageDecode.h"
#include "game/scenes/GamePlay.h"
#include "bench/GameBenchSetup.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace
{
constexpr float kDt = 1.0f / 60.0f;
constexpr double kFrameMs = 1000.0 / 60.0;

// The main thread's CPU time in milliseconds.
double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1.0e6;
}

struct Shared : GameBench
{
    int nPack = 0;
    int nLevel = 0;
    int nPieces = 0;
    int nCells = 0;
};

// The level with the most pieces (ties: the most cells), read through the data model's own map reader.
void FindBiggestLevel(Shared& s)
{
    DataManager& data = DataManager::GetInstance();
    for (int nPack = 1; nPack <= static_cast<int>(data.m_vecLevelCt.size()); ++nPack)
        for (int nLevel = 1; nLevel <= data.m_vecLevelCt[static_cast<size_t>(nPack - 1)]; ++nLevel)
        {
            data.m_nPack = nPack;
            data.m_nLevel = nLevel;
            data.InitSceneData();
            data.InitMapData();
            std::set<std::string> setCodes;
            int nCells = 0;
            for (const auto& vecRow : data.m_vecMapRows)
                for (const std::string& strCode : vecRow)
                    if (strCode != "-1" && strCode != "0")
                    {
                        setCodes.insert(strCode);
                        ++nCells;
                    }
            const int nPieces = static_cast<int>(setCodes.size());
            if (nPieces > s.nPieces || (nPieces == s.nPieces && nCells > s.nCells))
            {
                s.nPack = nPack;
                s.nLevel = nLevel;
                s.nPieces = nPieces;
                s.nCells = nCells;
            }
        }
}

Shared& GetShared()
{
    static Shared s;
    if (s.pGL || !s.strError.empty()) return s;
    if (!StartGameBench(s, {"csb/game_puzzle.csb", "data/levels_ct.txt"}, "pentavo_assets and pentavo_levels targets"))
        return s;
    // No tutorial: the scene every later visit builds.
    SettingsStore& store = SettingsStore::GetInstance();
    store.SetIntegerForKey("puzzle_tutorial_data", 1);
    store.SetBoolForKey("puzzle_tutorial", true);
    Director& director = Director::GetInstance();
    DataManager& data = DataManager::GetInstance();
    data.InitLevelData();
    data.m_nGameMode = kGameModePuzzle;
    FindBiggestLevel(s);
    if (s.nPieces == 0) s.strError = "no puzzle level found in the level files";
    data.m_nPack = s.nPack;
    data.m_nLevel = s.nLevel;
    Random::Seed(20240601u);
    // One build outside the timing: the layout files and fonts are read once and kept by their caches, as after
    // the first puzzle scene of a session.
    director.RunWithScene(GamePlay::Create());
    director.Tick(kDt);
    return s;
}

void Report(benchmark::State& state, const Shared& s, double dCpuMs, double dWallMs, int nBuilds)
{
    state.counters["pack"] = s.nPack;
    state.counters["level"] = s.nLevel;
    state.counters["pieces"] = s.nPieces;
    state.counters["cells"] = s.nCells;
    state.counters["tray_margin"] = DataManager::GetInstance().m_nButtomMargin;
    state.counters["frames"] = nBuilds > 0 ? dCpuMs / nBuilds / kFrameMs : 0.0;
    state.counters["frames_wall"] = nBuilds > 0 ? dWallMs / nBuilds / kFrameMs : 0.0;
}

void BM_PuzzleSceneBuild(benchmark::State& state)
{
    Shared& s = GetShared();
    if (!s.strError.empty())
    {
        state.SkipWithError(s.strError.c_str());
        return;
    }
    DataManager& data = DataManager::GetInstance();
    double dCpuMs = 0.0;
    double dWallMs = 0.0;
    int nBuilds = 0;
    for (auto _ : state)
    {
        data.m_nPack = s.nPack;
        data.m_nLevel = s.nLevel;
        const double dCpu0 = ThreadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        std::unique_ptr<GamePlay> pScene = GamePlay::Create();
        const auto t1 = std::chrono::steady_clock::now();
        dCpuMs += ThreadCpuMs() - dCpu0;
        benchmark::DoNotOptimize(pScene.get());
        dWallMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        ++nBuilds;
        state.PauseTiming();
        pScene.reset(); // also lets the data model forget this scene's board
        Director::GetInstance().Tick(kDt);
        state.ResumeTiming();
    }
    Report(state, s, dCpuMs, dWallMs, nBuilds);
}
BENCHMARK(BM_PuzzleSceneBuild)->Unit(benchmark::kMillisecond);

void BM_PuzzleSceneBuildFirstFrame(benchmark::State& state)
{
    Shared& s = GetShared();
    if (!s.strError.empty())
    {
        state.SkipWithError(s.strError.c_str());
        return;
    }
    Director& director = Director::GetInstance();
    DataManager& data = DataManager::GetInstance();
    RenderQueue queue;
    double dCpuMs = 0.0;
    double dWallMs = 0.0;
    int nBuilds = 0;
    int nDrawCalls = 0;
    for (auto _ : state)
    {
        data.m_nPack = s.nPack;
        data.m_nLevel = s.nLevel;
        const double dCpu0 = ThreadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        director.ReplaceScene(GamePlay::Create());
        director.Tick(kDt);
        director.Render(queue);
        s.pRenderer->Draw(queue, director.GetVisibleSize(), director.GetFrameSize());
        glFinish();
        const auto t1 = std::chrono::steady_clock::now();
        dCpuMs += ThreadCpuMs() - dCpu0;
        dWallMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        ++nBuilds;
        nDrawCalls = std::max(nDrawCalls, s.pRenderer->GetDrawCalls());
    }
    Report(state, s, dCpuMs, dWallMs, nBuilds);
    state.counters["draw_calls"] = nDrawCalls;
}
BENCHMARK(BM_PuzzleSceneBuildFirstFrame)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
