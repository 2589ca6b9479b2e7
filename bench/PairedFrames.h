#pragma once
// What the frame benchmarks share: a hand-written GLES2 batch that draws the quads captured from one frame's render
// queue (the floor an engine frame is measured against), the main thread's CPU clock, and a reporter that turns
// the per-repetition counters of the benchmarks into figures with their medians and min-max.
//
// Both sides of a figure are sampled in the same run, one after the other sample by sample (engine frame, then
// the hand batch drawing that very frame's quads), so that a busy machine slows both alike. Each repetition yields
// one median per side; a figure is the median of the repetitions' values with their min and max.

#include "engine/core/Math.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Texture.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The calling thread's CPU time in milliseconds (what the game loop pays; a software GL driver's rasteriser
// threads are not counted).
inline double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1.0e6;
}

inline double MedianOf(std::vector<double> vec)
{
    if (vec.empty()) return 0.0;
    std::sort(vec.begin(), vec.end());
    const std::size_t n = vec.size();
    return n % 2 == 1 ? vec[n / 2] : (vec[n / 2 - 1] + vec[n / 2]) / 2.0;
}

// The value below which the fraction fQuantile of vec lies (nearest rank).
inline double QuantileOf(std::vector<double> vec, double fQuantile)
{
    if (vec.empty()) return 0.0;
    std::sort(vec.begin(), vec.end());
    const auto nRank = static_cast<std::size_t>(fQuantile * static_cast<double>(vec.size()) + 0.999999);
    return vec[std::min(vec.size() - 1, nRank == 0 ? 0 : nRank - 1)];
}

// The frame's quads drawn the way a programmer would by hand: the vertices as the queue holds them in one buffer,
// one draw call per run of texture and blend, one program. Stencil shapes of clips are left out and their content
// drawn unclipped, which only makes the floor lower.
class HandBatch
{
public:
    HandBatch()
    {
        m_nProgram = glCreateProgram();
        m_nVs = Compile(GL_VERTEX_SHADER, kVertex);
        m_nFs = Compile(GL_FRAGMENT_SHADER, kFragment);
        glAttachShader(m_nProgram, m_nVs);
        glAttachShader(m_nProgram, m_nFs);
        glBindAttribLocation(m_nProgram, 0, "a_position");
        glBindAttribLocation(m_nProgram, 1, "a_texCoord");
        glBindAttribLocation(m_nProgram, 2, "a_color");
        glLinkProgram(m_nProgram);
        m_nScale = glGetUniformLocation(m_nProgram, "u_scale");
        m_nTexture = glGetUniformLocation(m_nProgram, "u_texture");
        glGenBuffers(2, m_nBuffers);
        std::vector<uint16_t> vecIndices(kMaxQuads * 6);
        for (uint32_t q = 0; q < kMaxQuads; ++q)
        {
            const auto n = static_cast<uint16_t>(q * 4);
            const uint16_t quad[6] = {n, static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + 2),
                                      static_cast<uint16_t>(n + 2), static_cast<uint16_t>(n + 1),
                                      static_cast<uint16_t>(n + 3)};
            std::copy(quad, quad + 6, &vecIndices[q * 6]);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_nBuffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(vecIndices.size() * 2), vecIndices.data(),
                     GL_STATIC_DRAW);
        const uint8_t aWhite[4] = {255, 255, 255, 255};
        glGenTextures(1, &m_nWhite);
        glBindTexture(GL_TEXTURE_2D, m_nWhite);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, aWhite);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    ~HandBatch()
    {
        glDeleteTextures(1, &m_nWhite);
        glDeleteBuffers(2, m_nBuffers);
        glDeleteProgram(m_nProgram);
        glDeleteShader(m_nVs);
        glDeleteShader(m_nFs);
    }
    HandBatch(const HandBatch&) = delete;
    HandBatch& operator=(const HandBatch&) = delete;

    // Takes the quads of the frame in execution order (not timed: the hand batch is handed its vertices).
    void Capture(const RenderQueue& queue)
    {
        m_vecVertices.clear();
        m_vecRuns.clear();
        queue.FlattenOrder(m_vecOrder);
        const std::vector<RenderCommand>& vecCommands = queue.GetCommands();
        int nStencil = 0;
        for (uint32_t nIndex : m_vecOrder)
        {
            const RenderCommand& cmd = vecCommands[nIndex];
            if (cmd.kind == RenderCommand::eKind::eKindClipBegin) ++nStencil;
            if (cmd.kind == RenderCommand::eKind::eKindClipContent) --nStencil;
            if (cmd.kind != RenderCommand::eKind::eKindQuad || nStencil > 0) continue;
            if (m_vecVertices.size() / 4 >= kMaxQuads) break;
            const uint32_t nTexture = cmd.quad.pTexture != nullptr ? cmd.quad.pTexture->GetName() : m_nWhite;
            if (m_vecRuns.empty() || m_vecRuns.back().nTexture != nTexture || !(m_vecRuns.back().blend == cmd.quad.blend))
                m_vecRuns.push_back({nTexture, cmd.quad.blend, static_cast<uint32_t>(m_vecVertices.size() / 4), 0});
            ++m_vecRuns.back().nQuads;
            m_vecVertices.insert(m_vecVertices.end(), cmd.quad.v, cmd.quad.v + 4);
        }
    }

    // Clears, uploads, draws and waits for the GL (glFinish), as the engine's frame does.
    void Draw(Size szVisible, Size szFramePixels)
    {
        glViewport(0, 0, static_cast<GLsizei>(szFramePixels.width), static_cast<GLsizei>(szFramePixels.height));
        glDisable(GL_STENCIL_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glUseProgram(m_nProgram);
        glUniform2f(m_nScale, 2.0f / szVisible.width, 2.0f / szVisible.height);
        glUniform1i(m_nTexture, 0);
        glEnable(GL_BLEND);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_nBuffers[1]);
        glBindBuffer(GL_ARRAY_BUFFER, m_nBuffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vecVertices.size() * sizeof(QuadVertex)),
                     m_vecVertices.data(), GL_STREAM_DRAW);
        for (GLuint a = 0; a < 3; ++a)
            glEnableVertexAttribArray(a);
        const auto* pBase = static_cast<const uint8_t*>(nullptr);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), pBase);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), pBase + 8);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex), pBase + 16);
        m_nDrawCalls = 0;
        for (const Run& run : m_vecRuns)
        {
            glBlendFunc(run.blend.src, run.blend.dst);
            glBindTexture(GL_TEXTURE_2D, run.nTexture);
            // One index buffer for all: the run's first vertex is its base, through the index offset.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.nQuads * 6), GL_UNSIGNED_SHORT,
                           pBase + static_cast<std::size_t>(run.nFirstQuad) * 6 * sizeof(uint16_t));
            ++m_nDrawCalls;
        }
        glFinish();
    }

    int GetDrawCalls() const { return m_nDrawCalls; }
    std::size_t GetQuadCount() const { return m_vecVertices.size() / 4; }

private:
    // 16384 quads use vertex indices up to 65535, the most an unsigned short index can name.
    static constexpr uint32_t kMaxQuads = 16384;
    static constexpr const char* kVertex = R"(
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
    static constexpr const char* kFragment = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_color;
void main()
{
    gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
}
)";
    struct Run
    {
        uint32_t nTexture;
        BlendFunc blend;
        uint32_t nFirstQuad;
        uint32_t nQuads;
    };

    static GLuint Compile(GLenum eType, const char* sz)
    {
        const GLuint n = glCreateShader(eType);
        glShaderSource(n, 1, &sz, nullptr);
        glCompileShader(n);
        return n;
    }

    GLuint m_nProgram = 0, m_nVs = 0, m_nFs = 0, m_nWhite = 0;
    GLuint m_nBuffers[2] = {};
    GLint m_nScale = -1, m_nTexture = -1;
    std::vector<uint32_t> m_vecOrder;
    std::vector<QuadVertex> m_vecVertices;
    std::vector<Run> m_vecRuns;
    int m_nDrawCalls = 0;
};

// Collects one value per repetition of the named counters and, at the end of the run, prints each figure as the
// median of its repetitions with their min and max. The last figure printed is the last line of the output.
class FigureReporter : public benchmark::ConsoleReporter
{
public:
    struct Figure
    {
        std::string strBenchmark; // function name, e.g. "BM_ArcadeFrame"
        std::string strCounter;
        std::string strLabel;
        std::string strUnit; // "ms", "x", ...
    };

    FigureReporter(std::vector<Figure> vecFigures, std::string strLastLine)
        : ConsoleReporter(OO_Tabular), m_vecFigures(std::move(vecFigures)), m_strLastLine(std::move(strLastLine))
    {
    }

    void ReportRuns(const std::vector<Run>& vecRuns) override
    {
        ConsoleReporter::ReportRuns(vecRuns);
        for (const Run& run : vecRuns)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            for (const auto& [strName, counter] : run.counters)
                m_mapValues[run.run_name.function_name + "/" + strName].push_back(counter.value);
        }
    }

    // The median, min and max over the repetitions of one counter (zeros when it never ran).
    struct Spread
    {
        double fMedian = 0.0, fMin = 0.0, fMax = 0.0;
        std::size_t nRepetitions = 0;
    };
    Spread Get(const std::string& strBenchmark, const std::string& strCounter) const
    {
        const auto it = m_mapValues.find(strBenchmark + "/" + strCounter);
        if (it == m_mapValues.end() || it->second.empty()) return {};
        const auto [itMin, itMax] = std::minmax_element(it->second.begin(), it->second.end());
        return {MedianOf(it->second), *itMin, *itMax, it->second.size()};
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Figure& figure : m_vecFigures)
        {
            const Spread s = Get(figure.strBenchmark, figure.strCounter);
            if (s.nRepetitions == 0) continue;
            std::printf("%-44s %8.3f %s  (min %.3f, max %.3f; median of %zu repetitions)\n", figure.strLabel.c_str(),
                        s.fMedian, figure.strUnit.c_str(), s.fMin, s.fMax, s.nRepetitions);
        }
        if (m_fnLastLine) m_strLastLine = m_fnLastLine(*this);
        std::printf("%s\n", m_strLastLine.c_str());
        std::fflush(stdout);
    }

    // Builds the last line from the collected figures (ratios and targets), in place of the fixed text.
    void SetLastLine(std::function<std::string(const FigureReporter&)> fn) { m_fnLastLine = std::move(fn); }

private:
    std::vector<Figure> m_vecFigures;
    std::string m_strLastLine;
    std::function<std::string(const FigureReporter&)> m_fnLastLine;
    std::map<std::string, std::vector<double>> m_mapValues;
};

// "1.23 (1.10-1.40)": a spread for the last line.
inline std::string FormatSpread(const FigureReporter::Spread& s)
{
    char sz[96];
    std::snprintf(sz, sizeof(sz), "%.2f (%.2f-%.2f)", s.fMedian, s.fMin, s.fMax);
    return sz;
}

// A main that runs the registered benchmarks with the reporter.
inline int RunWithFigures(int argc, char** argv, FigureReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
