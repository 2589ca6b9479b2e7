// P7: the peak resident memory of a session that visits every scene and dialog, against the decoded bytes of every
// picture it loaded plus 30 MB (the code, the GL driver and the heap a session needs besides its pictures).
//
//   bench_memory [--launches N]
//
// Each sample is a fresh process (the benchmark starts itself with --one-session, N times, default 5): the game
// launched through the embedding as a host does it (the loading scene preloads every picture, then the menu),
// into an offscreen GLES context, then the pack and level selection, a puzzle level and the arcade, and every
// dialog over the scene it belongs to, each drawn (and finished, as a presented frame) for a number of frames.
// The child prints its peak RSS (getrusage) and the texture cache's decoded bytes; both sides come from the same
// process.
#include "bench/BenchFigures.h"
#include "engine/core/Director.h"
#include "engine/platform/Embedding.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "engine/store/SettingsStore.h"
#include "game/app/AppDelegate.h"
#include "game/model/DataManager.h"
#include "game/scenes/GamePlay.h"
#include "game/scenes/GamePlaySingle.h"
#include "game/scenes/HelloWorld.h"
#include "game/scenes/SelectLevel.h"
#include "game/scenes/SelectPack.h"
#include "game/ui/UIManager.h"
#include "tests/render/OffscreenGL.h"

#include <GLES2/gl2.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kFrameW = 720;
constexpr int kFrameH = 1280;
constexpr double kMarginBytes = 30.0 * 1024 * 1024;

int RunSession()
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    OffscreenGL gl(kFrameW, kFrameH);
    if (!gl.IsReady())
    {
        std::fprintf(stderr, "%s\n", gl.GetError().c_str());
        return 1;
    }
    FileUtils::GetInstance().SetDefaultRoot(PENTAVO_BENCH_RES_DIR);
    const std::string strData = std::string(PENTAVO_BENCH_DATA_DIR) + "/" + std::to_string(getpid());
    std::filesystem::remove_all(strData);
    std::filesystem::create_directories(strData);
    SettingsStore::SetDataDir(strData);
    int nScenes = 0, nDialogs = 0;
    {
        Embedding embedding(CreateGameApplication());
        if (!embedding.SurfaceChanged(kFrameW, kFrameH, 1.0f) || !embedding.SurfaceCreated())
        {
            std::fprintf(stderr, "the game did not launch\n");
            return 1;
        }
        auto fnFrames = [&embedding](int nFrames)
        {
            for (int i = 0; i < nFrames; ++i)
            {
                embedding.FinishLoading();
                // Presented as a host's buffer swap does, which waits for the display: without it the CPU runs
                // frames ahead of a software rasteriser and the driver holds every queued frame's memory.
                if (embedding.Frame(1.0f / 60.0f)) glFinish();
            }
        };
        Director& director = Director::GetInstance();
        fnFrames(240); // the loading scene, its wait and the menu's entrance
        DataManager& data = DataManager::GetInstance();
        UIManager& ui = UIManager::GetInstance();
        auto fnDialogs = [&](std::initializer_list<eUIType> types)
        {
            for (eUIType eType : types)
            {
                ui.ShowUI(director.GetRunningScene(), eType, false);
                fnFrames(30);
                ui.HideUI(eType, false);
                fnFrames(10);
                ++nDialogs;
            }
        };
        fnDialogs({eUIGift, eUIRate});
        const std::vector<std::function<void()>> vecScenes = {
            [&] { director.ReplaceScene(SelectPack::Create()); },
            [&]
            {
                data.m_nPack = 1;
                director.ReplaceScene(SelectLevel::Create());
            },
            [&]
            {
                data.m_nGameMode = kGameModePuzzle;
                data.m_nPack = static_cast<int>(data.m_vecLevelCt.size());
                data.m_nLevel = 1;
                director.ReplaceScene(GamePlay::Create());
                fnFrames(60);
                fnDialogs({eUIPause, eUIHint, eUIVideoReward, eUIComplete});
            },
            [&]
            {
                data.m_nGameMode = kGameModeArcade;
                director.ReplaceScene(GamePlaySingle::Create());
                fnFrames(60);
                fnDialogs({eUIPause, eUISettle, eUIGameOver});
            },
            [&] { director.ReplaceScene(HelloWorld::Create()); },
        };
        for (const auto& fnScene : vecScenes)
        {
            fnScene();
            fnFrames(60);
            ++nScenes;
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("peak %ld kB, decoded %zu bytes in %zu pictures, %d scenes, %d dialogs\n", usage.ru_maxrss,
                    TextureCache::GetInstance().GetDecodedBytes(), TextureCache::GetInstance().GetTextureCount(),
                    nScenes + 2, nDialogs);
        std::fflush(stdout);
        embedding.Destroy();
    }
    std::filesystem::remove_all(strData);
    return 0;
}

bool LaunchSession(double& dPeakBytes, double& dDecodedBytes)
{
    std::string strOut;
    const bool bOk = RunSelf({"--one-session"}, strOut);
    long nPeakKb = 0;
    std::size_t nDecoded = 0;
    const std::size_t nAt = strOut.find("peak ");
    if (!bOk || nAt == std::string::npos ||
        std::sscanf(strOut.c_str() + nAt, "peak %ld kB, decoded %zu", &nPeakKb, &nDecoded) != 2)
    {
        std::fprintf(stderr, "a session failed: %s\n", strOut.c_str());
        return false;
    }
    std::printf("%s", strOut.c_str() + nAt);
    dPeakBytes = static_cast<double>(nPeakKb) * 1024.0;
    dDecodedBytes = static_cast<double>(nDecoded);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--one-session") == 0) return RunSession();
    int nLaunches = 5;
    if (argc == 3 && std::strcmp(argv[1], "--launches") == 0) nLaunches = std::max(5, std::atoi(argv[2]));
    std::vector<double> vecPeak, vecBudget, vecRatio;
    for (int i = 0; i < nLaunches; ++i)
    {
        double dPeak = 0.0, dDecoded = 0.0;
        if (!LaunchSession(dPeak, dDecoded)) return 1;
        vecPeak.push_back(dPeak / 1048576.0);
        vecBudget.push_back((dDecoded + kMarginBytes) / 1048576.0);
        vecRatio.push_back(dPeak / (dDecoded + kMarginBytes));
    }
    auto fnSpread = [](const std::vector<double>& vec)
    {
        const auto [itMin, itMax] = std::minmax_element(vec.begin(), vec.end());
        char sz[96];
        std::snprintf(sz, sizeof(sz), "%.2f (%.2f-%.2f)", MedianOf(vec), *itMin, *itMax);
        return std::string(sz);
    };
    std::printf("peak RSS %s MB; decoded pictures + 30 MB %s MB (%d fresh processes)\n", fnSpread(vecPeak).c_str(),
                fnSpread(vecBudget).c_str(), nLaunches);
    std::printf("ratio peak RSS / (decoded pictures + 30 MB): %s (target <= 2)\n", fnSpread(vecRatio).c_str());
    return 0;
}
