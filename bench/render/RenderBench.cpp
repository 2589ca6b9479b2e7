// CPU time per frame of 2,000 sprites over 4 textures: the engine (scene update, visit, renderer) against a
// minimal hand-written GLES batch that draws the same quads, in the same offscreen context and run.
//
//   bench_render [google benchmark flags]
//   bench_render --benchmark_filter='CpuOnly|UpdateOnly'   (the CPU side alone, no GL)
//
// Times are the main thread's CPU time (what the game loop pays; the rasteriser's own threads are not counted).
// Each frame ends with glFinish in both variants so that neither queues up work for later.
// BM_EngineCpuOnly against BM_HandWrittenUpdateOnly compares the CPU work alone: the engine's scene update,
// visit into the render queue and the queue's execution order, against the hand-written loop that turns each
// sprite and writes its corners. The ratios are printed at the end.
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/action/Actions.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "tests/render/OffscreenGL.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kSprites = 2000;
constexpr int kTextures = 4;
constexpr int kFrameW = 540;
constexpr int kFrameH = 960;
constexpr float kDesignW = 720.0f;
constexpr float kDesignH = 1280.0f;
constexpr float kSpriteSide = 40.0f;
constexpr float kDt = 1.0f / 60.0f;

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

struct Shared
{
    std::unique_ptr<OffscreenGL> pGL;
    std::unique_ptr<Renderer> pRenderer;
    Texture* pTextures[kTextures] = {};
    std::vector<SpriteSpec> vecSpecs;
};

Shared& GetShared()
{
    static Shared s;
    if (!s.pGL)
    {
        s.pGL = std::make_unique<OffscreenGL>(kFrameW, kFrameH);
        if (s.pGL->IsReady())
        {
            s.pRenderer = std::make_unique<Renderer>();
            s.pRenderer->Init();
        }
        // Without GL the textures still have their size, which is all the CPU-only variants need.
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
    }
    return s;
}

// --- The engine --------------------------------------------------------------------------------------------------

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
    void Populate(const Shared& shared, bool bWithActions)
    {
        m_pSpecs = &shared.vecSpecs;
        for (int i = 0; i < kSprites; ++i)
        {
            const SpriteSpec& spec = shared.vecSpecs[static_cast<size_t>(i)];
            Sprite* pSprite = AddChild(Sprite::CreateWithTexture(shared.pTextures[TextureOf(i)]));
            pSprite->SetContentSize(Size(kSpriteSide, kSpriteSide));
            pSprite->SetPosition(spec.fX, spec.fY);
            pSprite->SetRotation(spec.fRotation);
            if (bWithActions)
                pSprite->RunAction(RepeatForever::Create(RotateBy::Create(1.0f, spec.fSpin)));
            else
            {
                m_vecSprites.push_back(pSprite);
                m_vecAngles.push_back(spec.fRotation);
            }
        }
        if (!bWithActions)
            ScheduleUpdate();
    }

private:
    const std::vector<SpriteSpec>* m_pSpecs = nullptr;
    std::vector<Sprite*> m_vecSprites;
    std::vector<float> m_vecAngles;
};

void RunEngine(benchmark::State& state, bool bWithActions)
{
    Shared& shared = GetShared();
    if (!shared.pGL->IsReady())
    {
        state.SkipWithError(shared.pGL->GetError().c_str());
        return;
    }
    Director& director = Director::GetInstance();
    director.Reset();
    director.SetFrameSize(kFrameW, kFrameH);
    director.SetDesignResolutionSize(kDesignW, kDesignH, eResolutionPolicyFixedWidth);
    auto pScene = std::make_unique<SpinScene>();
    pScene->Init();
    pScene->Populate(shared, bWithActions);
    director.RunWithScene(std::move(pScene));

    RenderQueue queue;
    int nDrawCalls = 0;
    for (auto _ : state)
    {
        director.Tick(kDt);
        director.Render(queue);
        shared.pRenderer->Draw(queue, director.GetVisibleSize(), director.GetFrameSize());
        glFinish();
        nDrawCalls = shared.pRenderer->GetDrawCalls();
    }
    state.counters["draw_calls"] = nDrawCalls;
    state.counters["quads"] = shared.pRenderer->GetQuadCount();
    director.Reset();
}

void BM_EngineFrame(benchmark::State& state) { RunEngine(state, false); }
void BM_EngineFrameWithActions(benchmark::State& state) { RunEngine(state, true); }

void StartSpinScene(const Shared& shared)
{
    Director& director = Director::GetInstance();
    director.Reset();
    director.SetFrameSize(kFrameW, kFrameH);
    director.SetDesignResolutionSize(kDesignW, kDesignH, eResolutionPolicyFixedWidth);
    auto pScene = std::make_unique<SpinScene>();
    pScene->Init();
    pScene->Populate(shared, false);
    director.RunWithScene(std::move(pScene));
}

// The scene half alone (update and visit into the queue, no GL), to see where the time goes.
void BM_EngineSceneOnly(benchmark::State& state)
{
    Shared& shared = GetShared();
    StartSpinScene(shared);
    Director& director = Director::GetInstance();
    RenderQueue queue;
    for (auto _ : state)
    {
        director.Tick(kDt);
        director.Render(queue);
        benchmark::DoNotOptimize(queue.GetCommands().data());
    }
    director.Reset();
}

// The engine's whole CPU side short of GL: update, visit into the queue, and the execution order the renderer
// walks. The counterpart of BM_HandWrittenUpdateOnly.
void BM_EngineCpuOnly(benchmark::State& state)
{
    Shared& shared = GetShared();
    StartSpinScene(shared);
    Director& director = Director::GetInstance();
    RenderQueue queue;
    std::vector<uint32_t> vecOrder;
    for (auto _ : state)
    {
        director.Tick(kDt);
        director.Render(queue);
        queue.FlattenOrder(vecOrder);
        benchmark::DoNotOptimize(vecOrder.data());
    }
    state.counters["quads"] = static_cast<double>(vecOrder.size());
    director.Reset();
}

// --- The hand-written batch --------------------------------------------------------------------------------------

const char* const kHandVertex = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform vec2 u_scale;
varying vec2 v_texCoord;
varying vec4 v_color;
void main()
{
    v_texCoord = a_texCoord;
    v_color = a_color;
    gl_Position = vec4(a_position * u_scale - 1.0, 0.0, 1.0);
}
)";
const char* const kHandFragment = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_color;
void main()
{
    gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
}
)";

struct HandVertex
{
    float x, y, u, v;
    uint8_t r, g, b, a;
};

// The game loop a programmer would write by hand: turn each sprite, write its four corners.
void HandUpdate(const std::vector<SpriteSpec>& vecSpecs, std::vector<float>& vecAngles,
                std::vector<HandVertex>& vecVertices)
{
    const float fHalf = kSpriteSide * 0.5f;
    for (size_t i = 0; i < vecSpecs.size(); ++i)
    {
        const SpriteSpec& spec = vecSpecs[i];
        vecAngles[i] += spec.fSpin * kDt;
        // Clockwise on screen with y up.
        const float fRad = -vecAngles[i] * 3.14159265f / 180.0f;
        const float c = std::cos(fRad), s = std::sin(fRad);
        const float cornerX[4] = {-fHalf, fHalf, -fHalf, fHalf};
        const float cornerY[4] = {-fHalf, -fHalf, fHalf, fHalf};
        const float u[4] = {0, 1, 0, 1}, v[4] = {1, 1, 0, 0};
        HandVertex* pV = &vecVertices[i * 4];
        for (int k = 0; k < 4; ++k)
            pV[k] = {spec.fX + c * cornerX[k] - s * cornerY[k], spec.fY + s * cornerX[k] + c * cornerY[k], u[k], v[k],
                     255, 255, 255, 255};
    }
}

// The hand-written loop's CPU part alone, the counterpart of BM_EngineSceneOnly.
void BM_HandWrittenUpdateOnly(benchmark::State& state)
{
    Shared& shared = GetShared();
    std::vector<float> vecAngles;
    for (const auto& spec : shared.vecSpecs)
        vecAngles.push_back(spec.fRotation);
    std::vector<HandVertex> vecVertices(kSprites * 4);
    for (auto _ : state)
    {
        HandUpdate(shared.vecSpecs, vecAngles, vecVertices);
        benchmark::DoNotOptimize(vecVertices.data());
    }
}

GLuint CompileHand(GLenum eType, const char* sz)
{
    GLuint n = glCreateShader(eType);
    glShaderSource(n, 1, &sz, nullptr);
    glCompileShader(n);
    return n;
}

void BM_HandWrittenBatch(benchmark::State& state)
{
    Shared& shared = GetShared();
    if (!shared.pGL->IsReady())
    {
        state.SkipWithError(shared.pGL->GetError().c_str());
        return;
    }
    GLuint nProgram = glCreateProgram();
    GLuint nVs = CompileHand(GL_VERTEX_SHADER, kHandVertex), nFs = CompileHand(GL_FRAGMENT_SHADER, kHandFragment);
    glAttachShader(nProgram, nVs);
    glAttachShader(nProgram, nFs);
    glBindAttribLocation(nProgram, 0, "a_position");
    glBindAttribLocation(nProgram, 1, "a_texCoord");
    glBindAttribLocation(nProgram, 2, "a_color");
    glLinkProgram(nProgram);
    glUseProgram(nProgram);
    const float fVisibleH = kDesignW * kFrameH / kFrameW; // fixed width, as the engine variant
    glUniform2f(glGetUniformLocation(nProgram, "u_scale"), 2.0f / kDesignW, 2.0f / fVisibleH);
    glUniform1i(glGetUniformLocation(nProgram, "u_texture"), 0);

    std::vector<uint16_t> vecIndices(kSprites / kTextures * 6);
    for (int q = 0; q < kSprites / kTextures; ++q)
    {
        const auto n = static_cast<uint16_t>(q * 4);
        const uint16_t quad[6] = {n, static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + 2),
                                  static_cast<uint16_t>(n + 2), static_cast<uint16_t>(n + 1),
                                  static_cast<uint16_t>(n + 3)};
        std::copy(quad, quad + 6, &vecIndices[static_cast<size_t>(q) * 6]);
    }
    GLuint nBuffers[2];
    glGenBuffers(2, nBuffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, nBuffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(vecIndices.size() * 2), vecIndices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, nBuffers[0]);
    for (GLuint a = 0; a < 3; ++a)
        glEnableVertexAttribArray(a);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_STENCIL_TEST);
    glViewport(0, 0, kFrameW, kFrameH);

    std::vector<float> vecAngles;
    for (const auto& spec : shared.vecSpecs)
        vecAngles.push_back(spec.fRotation);
    std::vector<HandVertex> vecVertices(kSprites * 4);
    int nDrawCalls = 0;
    for (auto _ : state)
    {
        HandUpdate(shared.vecSpecs, vecAngles, vecVertices);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vecVertices.size() * sizeof(HandVertex)),
                     vecVertices.data(), GL_STREAM_DRAW);
        nDrawCalls = 0;
        for (int t = 0; t < kTextures; ++t)
        {
            const size_t nOffset = static_cast<size_t>(t) * (kSprites / kTextures) * 4 * sizeof(HandVertex);
            const auto* pBase = reinterpret_cast<const uint8_t*>(nOffset);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(HandVertex), pBase);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(HandVertex), pBase + 8);
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(HandVertex), pBase + 16);
            glBindTexture(GL_TEXTURE_2D, shared.pTextures[t]->GetName());
            glDrawElements(GL_TRIANGLES, kSprites / kTextures * 6, GL_UNSIGNED_SHORT, nullptr);
            ++nDrawCalls;
        }
        glFinish();
    }
    state.counters["draw_calls"] = nDrawCalls;
    state.counters["quads"] = kSprites;
    glDeleteBuffers(2, nBuffers);
    glDeleteProgram(nProgram);
    glDeleteShader(nVs);
    glDeleteShader(nFs);
}

BENCHMARK(BM_HandWrittenBatch)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_EngineFrameWithActions)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_EngineSceneOnly)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_EngineCpuOnly)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_HandWrittenUpdateOnly)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The console report plus the figures the target is about: engine frame / hand-written batch, and the CPU side
// alone against the hand-written loop. With --benchmark_repetitions each ratio is of the medians, which a busy
// machine disturbs least.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& vecRuns) override
    {
        ConsoleReporter::ReportRuns(vecRuns);
        for (const Run& run : vecRuns)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_mapCpu[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        PrintRatio("BM_EngineFrame", "BM_HandWrittenBatch");
        PrintRatio("BM_EngineFrameWithActions", "BM_HandWrittenBatch");
        PrintRatio("BM_EngineCpuOnly", "BM_HandWrittenUpdateOnly");
    }

private:
    void PrintRatio(const char* szEngine, const char* szHand)
    {
        const auto engine = m_mapCpu.find(szEngine);
        const auto hand = m_mapCpu.find(szHand);
        if (engine == m_mapCpu.end() || hand == m_mapCpu.end()) return;
        const double fHand = Median(hand->second);
        if (fHand <= 0.0) return;
        std::printf("ratio %s / %s: %.2f (target <= 1.5; %s of %zu and %zu runs)\n", szEngine, szHand,
                    Median(engine->second) / fHand, engine->second.size() > 1 ? "medians" : "single runs",
                    engine->second.size(), hand->second.size());
    }
    static double Median(std::vector<double> vec)
    {
        std::sort(vec.begin(), vec.end());
        const std::size_t n = vec.size();
        return n % 2 == 1 ? vec[n / 2] : (vec[n / 2 - 1] + vec[n / 2]) / 2.0;
    }

    std::map<std::string, std::vector<double>> m_mapCpu;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
