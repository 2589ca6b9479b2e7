// Main-thread CPU time of every frame of the biggest arcade line clearing with the ribbons on screen, the drop
// frame included, against a hand-written GLES2 batch drawing that same frame's quads. The real layout and pictures
// of the asset build; a board one cell short of completing every line, the ribbon bursts of a new record thrown
// over it, and the last cell dropped so that all 61 cells fly off.
//
//   bench_arcade [google benchmark flags]
//
// The drop frame starts as the finger leaves the screen: the release (the drop, the save, the clearing starting),
// then the director's tick, the visit into the render queue and the draw submission in an offscreen GLES context,
// ended by glFinish. The 48 frames of the 0.8 s flight follow. After each engine frame the hand batch draws the
// quads captured from that frame's queue, so both sides see the same machine. One iteration is one clearing;
// between clearings the board is filled again, outside the timing.
//
// Per repetition, each frame of the clearing gets the median over the repetition's clearings; the figures are:
//   worst      the slowest of those frames, against the hand batch on the same frame (target <= 1.3x)
//   p99        the 99th percentile of every single frame against the hand batch's (noise included)
//   drop       the drop frame against the median flight frame (target <= 1.3x)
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
#include "bench/PairedFrames.h"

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
    SaveArcadeBoard([](int r, int c) { return !(r == 4 && c == 4); }, 120, 100000);
}

// Where the drop frame begins: the release of the finger, and where its handling ended.
double g_dReleaseMs = 0.0;
double g_dReleasedMs = 0.0;

void Touch(eTouch ePhase, Vec2 v2World)
{
    if (ePhase == eTouchEnded) g_dReleaseMs = ThreadCpuMs();
    Director::GetInstance().DispatchTouch(0,
                                          ePhase == eTouchBegan   ? eTouchPhaseBegan
                                          : ePhase == eTouchMoved ? eTouchPhaseMoved
                                                                  : eTouchPhaseEnded,
                                          v2World);
    if (ePhase == eTouchEnded) g_dReleasedMs = ThreadCpuMs();
}

// A new arcade scene on the full board, the ribbons thrown over it and the last cell dragged onto its place and
// released: the release is the start of the drop frame (g_dReleaseMs). False when the drop was refused (the
// assets' shapes or board changed).
bool DropLastCell()
{
    SaveFullBoard();
    Director& director = Director::GetInstance();
    director.ReplaceScene(GamePlaySingle::Create());
    director.Tick(kDt);
    UIManager::GetInstance().PlayParticle(director.GetRunningScene());
    const ArcadeDropResult drop = DropArcadePiece(0, 4, 4, &Touch,
                                                  [&director](int nFrames)
                                                  {
                                                      for (int i = 0; i < nFrames; ++i)
                                                          director.Tick(kDt);
                                                  });
    return drop.bAccepted && DataManager::GetInstance().m_nScore > 120;
}

void BM_ArcadeLineClearing(benchmark::State& state)
{
    Shared& shared = GetShared();
    if (!shared.strError.empty())
    {
        state.SkipWithError(shared.strError.c_str());
        return;
    }
    Director& director = Director::GetInstance();
    HandBatch hand;
    RenderQueue queue;
    constexpr int kFrames = 1 + kFlightFrames; // the drop frame, then the flight
    std::vector<std::vector<double>> vecEngine(kFrames), vecHand(kFrames);
    std::vector<double> vecAllEngine, vecAllHand;
    // Where the drop frame's time goes: the release's handling, the tick, the visit, the draw submission.
    std::vector<double> vecDropParts[4], vecFlightParts[3];
    int nDrawCalls = 0;
    int nMinRibbons = 3; // ribbon bursts still on screen half-way through each flight
    for (auto _ : state)
    {
        if (!DropLastCell())
        {
            state.SkipWithError("the drop on the last free cell was refused");
            break;
        }
        double dClearingMs = 0.0;
        for (int f = 0; f < kFrames; ++f)
        {
            const double dStart = f == 0 ? g_dReleaseMs : ThreadCpuMs();
            const double t0 = ThreadCpuMs();
            director.Tick(kDt);
            const double t1 = ThreadCpuMs();
            director.Render(queue);
            const double t2 = ThreadCpuMs();
            shared.pRenderer->Draw(queue, director.GetVisibleSize(), director.GetFrameSize());
            glFinish();
            const double t3 = ThreadCpuMs();
            const double dEngine = t3 - dStart;
            if (f == 0)
            {
                vecDropParts[0].push_back(g_dReleasedMs - g_dReleaseMs);
                vecDropParts[1].push_back(t1 - t0);
                vecDropParts[2].push_back(t2 - t1);
                vecDropParts[3].push_back(t3 - t2);
            }
            else
            {
                vecFlightParts[0].push_back(t1 - t0);
                vecFlightParts[1].push_back(t2 - t1);
                vecFlightParts[2].push_back(t3 - t2);
            }
            hand.Capture(queue);
            const double dHandStart = ThreadCpuMs();
            hand.Draw(director.GetVisibleSize(), director.GetFrameSize());
            const double dHand = ThreadCpuMs() - dHandStart;
            vecEngine[f].push_back(dEngine);
            vecHand[f].push_back(dHand);
            vecAllEngine.push_back(dEngine);
            vecAllHand.push_back(dHand);
            dClearingMs += dEngine;
            nDrawCalls = std::max(nDrawCalls, shared.pRenderer->GetDrawCalls());
            if (f == kFrames / 2)
            {
                int nRibbons = 0;
                for (Node* pChild : director.GetRunningScene()->GetChildren())
                    nRibbons += dynamic_cast<ParticleSystem*>(pChild) != nullptr ? 1 : 0;
                nMinRibbons = std::min(nMinRibbons, nRibbons);
            }
        }
        state.SetIterationTime(dClearingMs / 1000.0);
    }
    if (vecAllEngine.empty()) return;
    std::vector<double> vecFrameEngine(kFrames), vecFrameHand(kFrames);
    for (int f = 0; f < kFrames; ++f)
    {
        vecFrameEngine[f] = MedianOf(vecEngine[f]);
        vecFrameHand[f] = MedianOf(vecHand[f]);
    }
    const int nWorst = static_cast<int>(std::max_element(vecFrameEngine.begin(), vecFrameEngine.end()) -
                                        vecFrameEngine.begin());
    const double dFlight = MedianOf(std::vector<double>(vecFrameEngine.begin() + 1, vecFrameEngine.end()));
    state.counters["worst_ms"] = vecFrameEngine[nWorst];
    state.counters["worst_frame"] = nWorst;
    state.counters["worst_hand_ms"] = vecFrameHand[nWorst];
    state.counters["worst_ratio"] = vecFrameEngine[nWorst] / vecFrameHand[nWorst];
    state.counters["p99_ms"] = QuantileOf(vecAllEngine, 0.99);
    state.counters["p99_hand_ms"] = QuantileOf(vecAllHand, 0.99);
    state.counters["p99_ratio"] = QuantileOf(vecAllEngine, 0.99) / QuantileOf(vecAllHand, 0.99);
    state.counters["drop_ms"] = vecFrameEngine[0];
    state.counters["drop_hand_ms"] = vecFrameHand[0];
    state.counters["flight_ms"] = dFlight;
    state.counters["drop_ratio"] = vecFrameEngine[0] / dFlight;
    state.counters["drop_release_ms"] = MedianOf(vecDropParts[0]);
    state.counters["drop_tick_ms"] = MedianOf(vecDropParts[1]);
    state.counters["drop_visit_ms"] = MedianOf(vecDropParts[2]);
    state.counters["drop_draw_ms"] = MedianOf(vecDropParts[3]);
    state.counters["flight_tick_ms"] = MedianOf(vecFlightParts[0]);
    state.counters["flight_visit_ms"] = MedianOf(vecFlightParts[1]);
    state.counters["flight_draw_ms"] = MedianOf(vecFlightParts[2]);
    state.counters["max_draw_calls"] = nDrawCalls;
    state.counters["ribbon_bursts"] = nMinRibbons;
}
BENCHMARK(BM_ArcadeLineClearing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6)->Repetitions(5);
} // namespace

int main(int argc, char** argv)
{
    const std::string strName = "BM_ArcadeLineClearing";
    FigureReporter reporter({{strName, "worst_ms", "worst frame (median clearing), engine", "ms"},
                             {strName, "worst_hand_ms", "worst frame, hand batch", "ms"},
                             {strName, "p99_ms", "p99 of all frames, engine", "ms"},
                             {strName, "p99_hand_ms", "p99 of all frames, hand batch", "ms"},
                             {strName, "drop_ms", "drop frame, engine", "ms"},
                             {strName, "drop_hand_ms", "drop frame, hand batch", "ms"},
                             {strName, "flight_ms", "median flight frame, engine", "ms"},
                             {strName, "drop_release_ms", "drop frame: the release's handling", "ms"},
                             {strName, "drop_tick_ms", "drop frame: tick", "ms"},
                             {strName, "drop_visit_ms", "drop frame: visit", "ms"},
                             {strName, "drop_draw_ms", "drop frame: draw submission", "ms"},
                             {strName, "flight_tick_ms", "flight frame: tick", "ms"},
                             {strName, "flight_visit_ms", "flight frame: visit", "ms"},
                             {strName, "flight_draw_ms", "flight frame: draw submission", "ms"}},
                            "");
    reporter.SetLastLine(
        [&strName](const FigureReporter& r)
        {
            return "ratio worst/hand " + FormatSpread(r.Get(strName, "worst_ratio")) + ", p99/hand " +
                   FormatSpread(r.Get(strName, "p99_ratio")) + " (target <= 1.3); drop/flight " +
                   FormatSpread(r.Get(strName, "drop_ratio")) + " (target <= 1.3)";
        });
    return RunWithFigures(argc, argv, reporter);
}
