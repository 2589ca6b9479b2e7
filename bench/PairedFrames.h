#pragma once
// The floor an engine frame is measured against: a hand-written GLES2 batch that draws the quads captured from one
// frame's render queue. Both sides of a frame figure are sampled in the same run, one after the other sample by
// sample (the engine frame, then the hand batch drawing that very frame's quads), so that a busy machine slows
// both alike.

#include "bench/BenchFigures.h"
#include "engine/core/Math.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Texture.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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
