// P5: the puzzle scene's first build in a fresh process, for the level with the most pieces of the five packs,
// against one 16.7 ms frame. The real layout, pictures and level files of the asset build; every picture already
// unscrambled in the texture cache, as the loading scene leaves them, but the layout files and fonts never read
// before (cold caches). A build is GamePlay::Create() made the running scene plus its first frame: the director's
// tick, the visit into the render queue and the draw submission in an offscreen GLES context, ended by glFinish.
//
//   bench_puzzle [--launches N] [google benchmark flags]
//
// The cold figure needs a fresh process per sample: the benchmark starts itself N times (default 7) with
// --cold-build PACK LEVEL, each child prints the main thread's CPU time of its one build. Before that, two
// Google benchmarks give the warm figures (caches filled by earlier builds):
//   BM_PuzzleSceneBuild            GamePlay::Create() alone;
//   BM_PuzzleSceneBuildFirstFrame  the same, made the running scene, plus its first frame.
// The counter "frames" is the mean CPU time in frames of 16.7 ms; "frames_wall" the wall-clock time, which with a
// software GL driver also holds the rasterizer's threads.
#include "engine/core/Director.h"
#include "engine/render/Renderer.h"
#include "engine/store/FileUtils.h"
#include "engine/store/Random.h"
#include "engine/store/SettingsStore.h"
#include "game/app/ScreenMetrics.h"
#include "game/model/DataManager.h"
#include "game/platform/ImageDecode.h"
#include "game/scenes/GamePlay.h"
#include "bench/BenchFigures.h"
#include "bench/GameBenchSetup.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace
{
constexpr float kDt = 1.0f / 60.0f;
constexpr double kFrameMs = 1000.0 / 60.0;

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

// The shared set-up. With nPack > 0 the level is the given one and nothing of the puzzle scene is built (the
// cold child); otherwise the biggest level is searched and one build made outside the timing, so that the
// layout files and fonts are read once and kept by their caches, as after the first puzzle scene of a session.
Shared& GetShared(int nPack = 0, int nLevel = 0)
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
    Random::Seed(20240601u);
    if (nPack > 0)
    {
        s.nPack = nPack;
        s.nLevel = nLevel;
        return s;
    }
    FindBiggestLevel(s);
    if (s.nPieces == 0) s.strError = "no puzzle level found in the level files";
    data.m_nPack = s.nPack;
    data.m_nLevel = s.nLevel;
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

// The child: one cold build and its first frame; prints "cold build <ms>".
int RunColdBuild(int nPack, int nLevel)
{
    Shared& s = GetShared(nPack, nLevel);
    if (!s.strError.empty())
    {
        std::fprintf(stderr, "%s\n", s.strError.c_str());
        return 1;
    }
    Director& director = Director::GetInstance();
    DataManager& data = DataManager::GetInstance();
    data.m_nPack = nPack;
    data.m_nLevel = nLevel;
    RenderQueue queue;
    const double dCpu0 = ThreadCpuMs();
    director.RunWithScene(GamePlay::Create());
    director.Tick(kDt);
    director.Render(queue);
    s.pRenderer->Draw(queue, director.GetVisibleSize(), director.GetFrameSize());
    glFinish();
    const double dCpuMs = ThreadCpuMs() - dCpu0;
    std::printf("cold build %.3f ms, %d draw calls\n", dCpuMs, s.pRenderer->GetDrawCalls());
    std::fflush(stdout);
    return 0;
}

// Starts this program once with --cold-build and reads its figure; negative on failure.
double LaunchColdBuild(int nPack, int nLevel)
{
    std::string strOut;
    double dMs = -1.0;
    if (!RunSelf({"--cold-build", std::to_string(nPack), std::to_string(nLevel)}, strOut) ||
        std::sscanf(strOut.c_str(), "cold build %lf", &dMs) != 1)
        return -1.0;
    return dMs;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--cold-build") == 0) return RunColdBuild(std::atoi(argv[2]), std::atoi(argv[3]));
    int nLaunches = 7;
    std::vector<char*> vecArgs;
    for (int i = 0; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--launches") == 0 && i + 1 < argc)
            nLaunches = std::max(5, std::atoi(argv[++i]));
        else
            vecArgs.push_back(argv[i]);
    }
    int nArgs = static_cast<int>(vecArgs.size());
    benchmark::Initialize(&nArgs, vecArgs.data());
    if (benchmark::ReportUnrecognizedArguments(nArgs, vecArgs.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    const Shared& s = GetShared();
    if (!s.strError.empty())
    {
        std::printf("no cold figure: %s\n", s.strError.c_str());
        return 1;
    }
    std::vector<double> vecMs;
    for (int i = 0; i < nLaunches; ++i)
    {
        const double dMs = LaunchColdBuild(s.nPack, s.nLevel);
        if (dMs < 0.0)
        {
            std::printf("a cold launch failed\n");
            return 1;
        }
        vecMs.push_back(dMs);
    }
    const auto [itMin, itMax] = std::minmax_element(vecMs.begin(), vecMs.end());
    std::printf("cold build of pack %d level %d (%d pieces): %.2f ms (min %.2f, max %.2f; median of %d fresh "
                "processes)\n",
                s.nPack, s.nLevel, s.nPieces, MedianOf(vecMs), *itMin, *itMax, nLaunches);
    std::printf("ratio cold build / 16.7 ms frame: %.2f (%.2f-%.2f) (target <= 0.5)\n", MedianOf(vecMs) / kFrameMs,
                *itMin / kFrameMs, *itMax / kFrameMs);
    benchmark::Shutdown();
    return 0;
}
