// P1: the CPU time of a drawn frame (the director's tick, the visit into the render queue, the renderer's GL calls,
// glFinish) of three screens, each against a hand-written GLES2 batch that draws the quads captured from the same
// frame's queue:
//   BM_ArcadeMidGame   the arcade scene on a half-filled board with a full tray, the real layout and pictures
//   BM_PuzzlePack5     a puzzle level of the last pack, every piece still in the tray
//   BM_Sprites2000     2,000 turning sprites over 4 textures (the scene turns them in its update)
//
//   bench_render [google benchmark flags]
//
// Each iteration is one engine frame followed by the hand batch drawing that frame's quads, so the two sides
// alternate sample by sample. Times are the main thread's CPU time (what the game loop pays; a software GL
// driver's rasteriser threads are not counted). Per repetition the medians of both sides give the ratio; the
// counters tick_ms, visit_ms and draw_ms split the engine's frame to show where its time goes.
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/store/Random.h"
#include "engine/store/SettingsStore.h"
#include "game/model/DataManager.h"
#include "game/scenes/GamePlay.h"
#include "game/scenes/GamePlaySingle.h"
#include "bench/GameBenchSetup.h"
#include "bench/PairedFrames.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kSprites = 2000;
constexpr int kTextures = 4;
constexpr float kSpriteSide = 40.0f;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kDesignW = 720.0f;
constexpr float kDesignH = 1280.0f;
constexpr int kFramesPerRepetition = 60;
constexpr int kRepetitions = 5;

// Where and how fast sprite i turns; shared by both variants so they draw the same quads.
struct SpriteSpec
{
    float fX, fY, fRotation, fSpin;
};

std::vector<SpriteSpec> MakeSpecs()
{
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> x(20.0f, kDesignW - 20.0f), y(20.0f, kDesignH - 20.0f),
        r(0.0f, 360.0f), s(-90.0f, 90.0f);
    std::vector<SpriteSpec> vec(kSprites);
    for (auto& spec : vec)
        spec = {x(rng), y(rng), r(rng), s(rng)};
    return vec;
}

// Sprite i uses texture i / 500: four runs, so four draw calls are the floor.
int TextureOf(int i) { return i * kTextures / kSprites; }

struct Shared : GameBench
{
    Texture* pTextures[kTextures] = {};
    std::vector<SpriteSpec> vecSpecs;
};

Shared& GetShared()
{
    static Shared s;
    if (s.pGL || !s.strError.empty()) return s;
    if (!StartGameBench(s, {"csb/game_arcade.csb", "csb/game_puzzle.csb", "data/levels_ct.txt"},
                        "pentavo_assets and pentavo_levels targets"))
        return s;
    SettingsStore& store = SettingsStore::GetInstance();
    store.SetIntegerForKey("arcade_tutorial_data", 3);
    store.SetBoolForKey("arcade_tutorial", true);
    store.SetIntegerForKey("puzzle_tutorial_data", 1);
    store.SetBoolForKey("puzzle_tutorial", true);
    DataManager::GetInstance().InitLevelData();
    Random::Seed(20240601u);
    for (int t = 0; t < kTextures; ++t)
    {
        std::vector<uint8_t> vecPixels(64 * 64 * 4);
        for (size_t i = 0; i < vecPixels.size(); i += 4)
        {
            vecPixels[i] = static_cast<uint8_t>(60 * t + (i % 256));
            vecPixels[i + 1] = static_cast<uint8_t>(255 - 50 * t);
            vecPixels[i + 2] = static_cast<uint8_t>(i / 64);
            vecPixels[i + 3] = (i / 4) % 7 == 0 ? 128 : 255;
        }
        Image image;
        image.InitWithRawRGBA(64, 64, std::move(vecPixels));
        s.pTextures[t] = TextureCache::GetInstance().AddImage(image, "bench/texture_" + std::to_string(t));
    }
    s.vecSpecs = MakeSpecs();
    return s;
}

class SpinScene : public Scene
{
public:
    void Update(float fDelta) override
    {
        for (size_t i = 0; i < m_vecSprites.size(); ++i)
        {
            m_vecAngles[i] += m_pSpecs->at(i).fSpin * fDelta;
            m_vecSprites[i]->SetRotation(m_vecAngles[i]);
        }
    }
    void Populate(const std::vector<SpriteSpec>& vecSpecs, Texture* const* pTextures)
    {
        m_pSpecs = &vecSpecs;
        for (int i = 0; i < kSprites; ++i)
        {
            const SpriteSpec& spec = vecSpecs[static_cast<size_t>(i)];
            Sprite* pSprite = AddChild(Sprite::CreateWithTexture(pTextures[TextureOf(i)]));
            pSprite->SetContentSize(Size(kSpriteSide, kSpriteSide));
            pSprite->SetPosition(spec.fX, spec.fY);
            pSprite->SetRotation(spec.fRotation);
            m_vecSprites.push_back(pSprite);
            m_vecAngles.push_back(spec.fRotation);
        }
        ScheduleUpdate();
    }

private:
    const std::vector<SpriteSpec>* m_pSpecs = nullptr;
    std::vector<Sprite*> m_vecSprites;
    std::vector<float> m_vecAngles;
};

// Half the board filled in a fixed pattern, three pieces in the tray: a game in its middle.
void SaveMidGameBoard()
{
    SaveArcadeBoard([](int r, int c) { return (r * 7 + c * 3) % 5 < 2; }, 1200, 5000);
}

// Runs kFramesPerRepetition paired samples of the running scene and reports the repetition's medians.
void RunPairedFrames(benchmark::State& state, Shared& shared)
{
    Director& director = Director::GetInstance();
    for (int i = 0; i < 10; ++i) // past the scene's entrance
        director.Tick(kDt);
    HandBatch hand;
    RenderQueue queue;
    std::vector<double> vecEngine, vecHand, vecTick, vecVisit, vecDraw;
    for (auto _ : state)
    {
        const double t0 = ThreadCpuMs();
        director.Tick(kDt);
        const double t1 = ThreadCpuMs();
        director.Render(queue);
        const double t2 = ThreadCpuMs();
        shared.pRenderer->Draw(queue, director.GetVisibleSize(), director.GetFrameSize());
        glFinish();
        const double t3 = ThreadCpuMs();
        hand.Capture(queue);
        const double h0 = ThreadCpuMs();
        hand.Draw(director.GetVisibleSize(), director.GetFrameSize());
        const double h1 = ThreadCpuMs();
        vecEngine.push_back(t3 - t0);
        vecTick.push_back(t1 - t0);
        vecVisit.push_back(t2 - t1);
        vecDraw.push_back(t3 - t2);
        vecHand.push_back(h1 - h0);
        state.SetIterationTime((t3 - t0) / 1000.0);
    }
    state.counters["engine_ms"] = MedianOf(vecEngine);
    state.counters["hand_ms"] = MedianOf(vecHand);
    state.counters["ratio"] = MedianOf(vecEngine) / MedianOf(vecHand);
    state.counters["tick_ms"] = MedianOf(vecTick);
    state.counters["visit_ms"] = MedianOf(vecVisit);
    state.counters["draw_ms"] = MedianOf(vecDraw);
    state.counters["quads"] = static_cast<double>(hand.GetQuadCount());
    state.counters["draw_calls"] = shared.pRenderer->GetDrawCalls();
    state.counters["hand_draw_calls"] = hand.GetDrawCalls();
}

void RunScreen(benchmark::State& state, const std::function<void(Shared&)>& fnStart)
{
    Shared& shared = GetShared();
    if (!shared.strError.empty())
    {
        state.SkipWithError(shared.strError.c_str());
        return;
    }
    fnStart(shared);
    RunPairedFrames(state, shared);
    Director::GetInstance().Reset();
    Director::GetInstance().SetFrameSize(kGameBenchFrameW, kGameBenchFrameH);
    InitView();
}

void BM_ArcadeMidGame(benchmark::State& state)
{
    RunScreen(state,
              [](Shared&)
              {
                  SaveMidGameBoard();
                  DataManager::GetInstance().m_nGameMode = kGameModeArcade;
                  Director::GetInstance().RunWithScene(GamePlaySingle::Create());
              });
}

void BM_PuzzlePack5(benchmark::State& state)
{
    RunScreen(state,
              [](Shared&)
              {
                  DataManager& data = DataManager::GetInstance();
                  data.m_nGameMode = kGameModePuzzle;
                  data.m_nPack = static_cast<int>(data.m_vecLevelCt.size());
                  data.m_nLevel = std::max(1, data.m_vecLevelCt.back() / 2);
                  Director::GetInstance().RunWithScene(GamePlay::Create());
              });
}

void BM_Sprites2000(benchmark::State& state)
{
    RunScreen(state,
              [](Shared& shared)
              {
                  Director& director = Director::GetInstance();
                  director.SetDesignResolutionSize(kDesignW, kDesignH, eResolutionPolicyFixedWidth);
                  auto pScene = std::make_unique<SpinScene>();
                  pScene->Init();
                  pScene->Populate(shared.vecSpecs, shared.pTextures);
                  director.RunWithScene(std::move(pScene));
              });
}

#define PAIRED(fn)                                                                                                     \
    BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kFramesPerRepetition)->Repetitions(     \
        kRepetitions)
PAIRED(BM_ArcadeMidGame);
PAIRED(BM_PuzzlePack5);
PAIRED(BM_Sprites2000);
} // namespace

int main(int argc, char** argv)
{
    std::vector<FigureReporter::Figure> vecFigures;
    const char* aScreens[3][2] = {{"BM_ArcadeMidGame", "arcade"}, {"BM_PuzzlePack5", "puzzle"},
                                  {"BM_Sprites2000", "sprites"}};
    for (const auto& screen : aScreens)
        for (const char* szCounter : {"engine_ms", "tick_ms", "visit_ms", "draw_ms", "hand_ms"})
            vecFigures.push_back({screen[0], szCounter, std::string(screen[1]) + " " + szCounter, "ms"});
    FigureReporter reporter(vecFigures, "");
    reporter.SetLastLine(
        [&aScreens](const FigureReporter& r)
        {
            std::string strLine = "ratio engine/hand:";
            for (const auto& screen : aScreens)
                strLine += std::string(" ") + screen[1] + " " + FormatSpread(r.Get(screen[0], "ratio")) + ";";
            return strLine + " target <= 1.2";
        });
    return RunWithFigures(argc, argv, reporter);
}
