#pragma once
// What the game benchmarks share: an offscreen GLES context with the renderer, the asset build as the asset root,
// a fresh settings store with sound and music off, the director at 720x1280, and every picture of the build
// unscrambled in the texture cache, as the loading scene leaves them. Needs PENTAVO_BENCH_RES_DIR and
// PENTAVO_BENCH_DATA_DIR from the benchmark's CMakeLists.

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "engine/store/SettingsStore.h"
#include "game/app/ScreenMetrics.h"
#include "game/model/DataManager.h"
#include "game/platform/ImageDecode.h"
#include "tests/render/OffscreenGL.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct GameBench
{
    std::unique_ptr<OffscreenGL> pGL;
    std::unique_ptr<Renderer> pRenderer;
    std::string strError;
};

// The orderly end the host has at the end of main: scenes first (their sprites hold textures), then the renderer
// and the textures while the context lives, then the context. A benchmark's GameBench is a static made before the
// director, the texture cache and the game's singletons, so its own destructor would run after theirs; this runs
// from atexit, registered once they all exist, and so before any of them is destroyed.
inline GameBench*& RunningGameBench()
{
    static GameBench* s_pBench = nullptr;
    return s_pBench;
}

inline void StopGameBench()
{
    GameBench* pBench = RunningGameBench();
    if (pBench == nullptr) return;
    RunningGameBench() = nullptr;
    Director::GetInstance().Reset();
    if (pBench->pRenderer) pBench->pRenderer->Shutdown();
    pBench->pRenderer.reset();
    TextureCache::GetInstance().RemoveAllTextures();
    pBench->pGL.reset();
}

constexpr int kGameBenchFrameW = 720;
constexpr int kGameBenchFrameH = 1280;

// False (with bench.strError saying why) when a file of vecRequired (relative to the built "res" folder) is
// missing or no GL context can be had; strTargets names the build targets that make the files.
inline bool StartGameBench(GameBench& bench, const std::vector<std::string>& vecRequired, const std::string& strTargets)
{
    const std::filesystem::path pathRes = std::filesystem::path(PENTAVO_BENCH_RES_DIR) / "res";
    for (const std::string& strFile : vecRequired)
        if (!std::filesystem::exists(pathRes / strFile))
        {
            bench.strError = "no asset build at " + pathRes.string() + " (build the " + strTargets + ")";
            return false;
        }
    bench.pGL = std::make_unique<OffscreenGL>(kGameBenchFrameW, kGameBenchFrameH);
    if (!bench.pGL->IsReady())
    {
        bench.strError = bench.pGL->GetError();
        return false;
    }
    bench.pRenderer = std::make_unique<Renderer>();
    bench.pRenderer->Init();

    FileUtils& files = FileUtils::GetInstance();
    files.SetDefaultRoot(PENTAVO_BENCH_RES_DIR);
    files.AddSearchPath("res");
    TextureCache::GetInstance().LoadContentScaleFile(TextureCache::kContentScaleFile);
    std::filesystem::remove_all(PENTAVO_BENCH_DATA_DIR);
    std::filesystem::create_directories(PENTAVO_BENCH_DATA_DIR);
    SettingsStore::SetDataDir(PENTAVO_BENCH_DATA_DIR);
    SettingsStore& store = SettingsStore::GetInstance();
    store.SetBoolForKey("key_sound", false);
    store.SetBoolForKey("key_music", false);

    Director::GetInstance().SetFrameSize(kGameBenchFrameW, kGameBenchFrameH);
    InitView();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pathRes))
    {
        const std::string strExt = entry.path().extension().string();
        const bool bFontPage = entry.path().parent_path().filename() == "fonts"; // read by the fonts, unscrambled
        if (entry.is_regular_file() && !bFontPage && (strExt == ".png" || strExt == ".jpg"))
            of_get_texture_decode(std::filesystem::relative(entry.path(), PENTAVO_BENCH_RES_DIR).string());
    }
    RunningGameBench() = &bench;
    std::atexit(&StopGameBench);
    return true;
}

// Saves an arcade board for the next arcade scene to resume: the playable cells for which fnFilled(row, col) holds
// taken (colours in a fixed pattern), the first tray slot a single cell, two more pieces, and the scores.
template <typename FnFilled>
void SaveArcadeBoard(FnFilled fnFilled, int nScore, int nHighScore)
{
    constexpr int kSpan[9][2] = {{2, 6}, {1, 6}, {1, 7}, {0, 7}, {0, 8}, {0, 7}, {1, 7}, {1, 6}, {2, 6}};
    SettingsStore& store = SettingsStore::GetInstance();
    SettingsStore::Batch batch;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
        {
            const bool bCell = c >= kSpan[r][0] && c <= kSpan[r][1] && fnFilled(r, c);
            store.SetIntegerForKey(DataManager::MapKey(r, c), bCell ? (r * 3 + c) % 10 : -1);
        }
    const int aTray[3][2] = {{2, 1}, {3, 0}, {5, 7}};
    for (int i = 0; i < 3; ++i)
    {
        store.SetIntegerForKey(DataManager::MovePathKey(i), aTray[i][0]);
        store.SetIntegerForKey(DataManager::MoveDataKey(i), aTray[i][1]);
    }
    store.SetIntegerForKey("score_current", nScore);
    store.SetIntegerForKey("score_high", nHighScore);
}
