// CPU time per frame of the arcade scene during a line clearing with the ribbons on screen: the real layout and
// pictures of the asset build, a board one cell short of completing every line, the last cell dropped so that
// all 61 cells fly off, and the three ribbon bursts of a new record over it. A frame is the director's tick
// (actions, particles), the visit into the render queue and the renderer's draw submission in an offscreen GLES
// context, ended by glFinish so that no work is queued for later.
//
//   bench_arcade [google benchmark flags]
//
// The flight lasts 0.8 s (48 frames); then the board is filled again and the next clearing starts, outside the
// timed part. Times are the main thread's CPU time (what the game loop pays); the target is a tenth
// of the 16.7 ms frame.
#include "engine/core/Director.h"
#include "engine/core/Event.h"
#include "engine/core/Sprite.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "engine/store/Random.h"
#include "engine/store/SettingsStore.h"
#include "hosts/common/GameAutomation.h"
#include "game/app/ScreenMetrics.h"
#include "game/model/DataManager.h"
#include "game/platform/ImageDecode.h"
#include "game/scenes/GamePlaySingle.h"
#include "game/ui/UIManager.h"
#include "bench/GameBenchSetup.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr float kDt = 1.0f / 60.0f;
// The fly-off lasts 0.8 s.
constexpr int kFlightFrames = 48;
constexpr int kSpan[9][2] = {{2, 6}, {1, 6}, {1, 7}, {0, 7}, {0, 8}, {0, 7}, {1, 7}, {1, 6}, {2, 6}};

using Shared = GameBench;

Shared& GetShared()
{
    static Shared s;
    if (s.pGL || !s.strError.empty()) return s;
    if (!StartGameBench(s, {"csb/game_arcade.csb"}, "pentavo_assets target")) return s;
    SettingsStore& store = SettingsStore::GetInstance();
    store.SetIntegerForKey("arcade_tutorial_data", 3);
    store.SetBoolForKey("arcade_tutorial", true);
    DataManager& data = DataManager::GetInstance();
    data.InitLevelData();
    data.m_nGameMode = kGameModeArcade;
    data.m_fnCreateArcadeScene = []() -> std::unique_ptr<Scene> { return GamePlaySingle::Create(); };
    Random::Seed(20240601u);
    return s;
}

// A saved board with every playable cell but the centre taken, and a single cell in the first tray slot.
void SaveFullBoard()
{
    SettingsStore& store = SettingsStore::GetInstance();
    SettingsStore::Batch batch;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
        {
            const bool bCell = c >= kSpan[r][0] && c <= kSpan[r][1] && !(r == 4 && c == 4);
            store.SetIntegerForKey(DataManager::MapKey(r, c), bCell ? (r * 3 + c) % 10 : -1);
        }
    const int aTray[3][2] = {{2, 1}, {3, 0}, {5, 7}};
    for (int i = 0; i < 3; ++i)
    {
        store.SetIntegerForKey(DataManager::MovePathKey(i), aTray[i][0]);
        store.SetIntegerForKey(DataManager::MoveDataKey(i), aTray[i][1]);
    }
    store.SetIntegerForKey("score_current", 120);
    store.SetIntegerForKey("score_high", 100000);
}

void Touch(eTouch ePhase, Vec2 v2World)
{
    Director::GetInstance().DispatchTouch(0,
                                          ePhase == eTouchBegan   ? eTouchPhaseBegan
                                          : ePhase == eTouchMoved ? eTouchPhaseMoved
                                                                  : eTouchPhaseEnded,
                                          v2World);
}

// A new arcade scene on the full board, the last cell dropped and the ribbons thrown over it. False when the drop
// was refused (the assets' shapes or board changed).
bool StartClearing()
{
    SaveFullBoard();
    Director& director = Director::GetInstance();
    director.ReplaceScene(GamePlaySingle::Create());
    director.Tick(kDt);
    const ArcadeDropResult drop = DropArcadePiece(0, 4, 4, &Touch,
                                                  [&director](int nFrames)
                                                  {
                                                      for (int i = 0; i < nFrames; ++i)
                                                          director.Tick(kDt);
                                                  });
    UIManager::GetInstance().PlayParticle(director.GetRunningScene());
    return drop.bAccepted && DataManager::GetInstance().m_nScore > 120;
}

void BM_ArcadeLineClearingWithRibbons(benchmark::State& state)
{
    Shared& shared = GetShared();
    if (!shared.strError.empty())
    {
        state.SkipWithError(shared.strError.c_str());
        return;
    }
    Director& director = Director::GetInstance();
    RenderQueue queue;
    int nDrawCalls = 0;
    int nFlightFrames = 0;
    int nMinRibbons = 3; // ribbon bursts still on screen half-way through each flight
    bool bOk = StartClearing();
    for (auto _ : state)
    {
        if (!bOk)
        {
            state.SkipWithError("the drop on the last free cell was refused");
            break;
        }
        director.Tick(kDt);
        director.Render(queue);
        shared.pRenderer->Draw(queue, director.GetVisibleSize(), director.GetFrameSize());
        glFinish();
        nDrawCalls = std::max(nDrawCalls, shared.pRenderer->GetDrawCalls());
        if (nFlightFrames % kFlightFrames == kFlightFrames / 2)
        {
            state.PauseTiming();
            int nRibbons = 0;
            for (Node* pChild : director.GetRunningScene()->GetChildren())
                nRibbons += dynamic_cast<ParticleSystem*>(pChild) != nullptr ? 1 : 0;
            nMinRibbons = std::min(nMinRibbons, nRibbons);
            state.ResumeTiming();
        }
        if (++nFlightFrames % kFlightFrames == 0)
        {
            state.PauseTiming();
            bOk = StartClearing();
            state.ResumeTiming();
        }
    }
    state.counters["max_draw_calls"] = nDrawCalls;
    state.counters["ribbon_bursts"] = nMinRibbons;
}
BENCHMARK(BM_ArcadeLineClearingWithRibbons)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
