#include "engine/render/Renderer.h"

#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Four floats and four colour bytes make 16 + 4 = 20. Execute uses this size both as the attribute
// stride and to find a batch's first byte.
static_assert(sizeof(QuadVertex) == 20, "the vertex layout below assumes packed QuadVertex");

namespace
{
// 16384 quads use vertex indices up to 65535, the most an unsigned short index can name.
constexpr uint32_t kMaxQuadsPerDraw = 16384;
// Levels 0 to 7 use bits 0x01 to 0x80, which is why the full stencil mask elsewhere is 0xff.
// BuildOps keeps deeper clips from reaching Execute.
constexpr int kMaxClipDepth = 8; // one stencil bit per level

// An RGBA texture of the given pixels, clamped at the edges; left bound.
GLuint MakeTexture(int nWidth, int nHeight, const uint8_t* pPixels, GLint nFilter)
{
    GLuint nName = 0;
    glGenTextures(1, &nName);
    glBindTexture(GL_TEXTURE_2D, nName);
    // The filter must be set: GL's default minifying filter expects mipmaps, and a texture without
    // them would sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, nWidth, nHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pPixels);
    return nName;
}

// Shared by all four programs. Execute sets u_scale to 2 / visible size and u_offset to -1, so
// with a visible width of 800, x = 0 lands on -1, x = 400 on 0 and x = 800 on 1.
const char* const kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform vec2 u_scale;
uniform vec2 u_offset;
varying vec2 v_texCoord;
varying vec4 v_color;
void main()
{
    v_texCoord = a_texCoord;
    v_color = a_color;
    gl_Position = vec4(a_position * u_scale + u_offset, 0.0, 1.0);
}
)";

const char* const kTextureShader = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_color;
void main()
{
    gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
}
)";

// Alpha passes through unchanged and only the colour is flattened: opaque pure red (1, 0, 0)
// becomes 0.299 in all three channels, before the vertex colour tints it.
const char* const kGrayscaleShader = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_color;
void main()
{
    vec4 c4 = texture2D(u_texture, v_texCoord);
    float fLuma = dot(c4.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(fLuma, fLuma, fLuma, c4.a) * v_color;
}
)";

const char* const kColorShader = R"(
precision mediump float;
varying vec4 v_color;
void main()
{
    gl_FragColor = v_color;
}
)";

// Only the stencil is written (colour writes are off); the threshold is on the picture's own alpha.
const char* const kStencilShader = R"(
precision mediump float;
uniform sampler2D u_texture;
uniform float u_alphaThreshold;
varying vec2 v_texCoord;
varying vec4 v_color;
void main()
{
    vec4 c4 = texture2D(u_texture, v_texCoord);
    if (c4.a <= u_alphaThreshold)
        discard;
    gl_FragColor = c4 * v_color;
}
)";
} // namespace

Renderer::~Renderer()
{
    // Shutdown makes GL calls, so a renderer that is still ready must be destroyed while its
    // context is current.
    if (m_bReady)
        Shutdown();
}

bool Renderer::Init()
{
    if (m_bReady)
        return true;
    struct Source
    {
        const char* szName;
        const char* szFragment;
    };
    const Source sources[eSlotCount] = {
        {"texture", kTextureShader}, {"grayscale", kGrayscaleShader}, {"color", kColorShader},
        {"stencil", kStencilShader}};
    for (int i = 0; i < eSlotCount; ++i)
    {
        if (!m_programs[i].Build(sources[i].szName, kVertexShader, sources[i].szFragment))
        {
            for (auto& program : m_programs)
                program.Release();
            return false;
        }
        m_uniforms[i].nScale = m_programs[i].GetUniform("u_scale");
        m_uniforms[i].nOffset = m_programs[i].GetUniform("u_offset");
        m_uniforms[i].nTexture = m_programs[i].GetUniform("u_texture");
        m_uniforms[i].nAlphaThreshold = m_programs[i].GetUniform("u_alphaThreshold");
        glUseProgram(m_programs[i].GetId());
        if (m_uniforms[i].nTexture >= 0)
            glUniform1i(m_uniforms[i].nTexture, 0);
    }

    std::vector<uint16_t> vecIndices(kMaxQuadsPerDraw * 6);
    for (uint32_t q = 0; q < kMaxQuadsPerDraw; ++q)
    {
        // Vertices come bottom-left, bottom-right, top-left, top-right.
        const auto n = static_cast<uint16_t>(q * 4);
        uint16_t* p = &vecIndices[q * 6];
        p[0] = n;
        p[1] = static_cast<uint16_t>(n + 1);
        p[2] = static_cast<uint16_t>(n + 2);
        p[3] = static_cast<uint16_t>(n + 2);
        p[4] = static_cast<uint16_t>(n + 1);
        p[5] = static_cast<uint16_t>(n + 3);
    }
    GLuint nBuffers[2] = {0, 0};
    glGenBuffers(2, nBuffers);
    m_nVertexBuffer = nBuffers[0];
    m_nIndexBuffer = nBuffers[1];
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_nIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(vecIndices.size() * sizeof(uint16_t)),
                 vecIndices.data(), GL_STATIC_DRAW);

    // Stands in for the picture of colour quads used as stencil shapes and of sprites without a texture.
    const uint8_t white[4] = {255, 255, 255, 255};
    m_nWhiteTexture = MakeTexture(1, 1, white, GL_NEAREST);

    GLint nStencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &nStencilBits);
    if (nStencilBits < kMaxClipDepth)
        LOG_WARN("render", "the context has %d stencil bits; clipping needs %d", nStencilBits, kMaxClipDepth);
    GLint nMaxTextureSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &nMaxTextureSide);
    Image::SetMaxTextureSide(nMaxTextureSide);

    m_bReady = true;
    WarmUp();
    TextureCache::GetInstance().SetGLEnabled(true);
    return true;
}

void Renderer::WarmUp()
{
    // A software driver compiles each program for the state it is drawn with at its first draw; a quad of each
    // kind now, with the pictures' filtering and the usual blend, moves that off the first frame (the menu's, on
    // a headless launch) to the launch, where the main thread mostly waits for the picture loader anyway.
    const uint8_t aPixels[16] = {255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255};
    GLuint nPicture = MakeTexture(2, 2, aPixels, GL_LINEAR);
    m_vecVertices.clear();
    m_vecOps.clear();
    QuadCommand quad;
    const float aCorner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i)
        quad.v[i] = {aCorner[i][0], aCorner[i][1], aCorner[i][0], aCorner[i][1], Color4B{255, 255, 255, 255}};
    for (eProgram eProg : {eProgram::eProgramTexture, eProgram::eProgramGrayscale, eProgram::eProgramColor})
    {
        quad.eProg = eProg;
        AppendQuad(quad, false);
        if (eProg != eProgram::eProgramColor) m_vecOps.back().nTexture = nPicture;
    }
    GLint aViewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, aViewport);
    const Size szFrame(static_cast<float>(std::max(1, aViewport[2])), static_cast<float>(std::max(1, aViewport[3])));
    Execute(szFrame, Rect(0.0f, 0.0f, szFrame.width, szFrame.height));
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    glDeleteTextures(1, &nPicture);
    m_vecVertices.clear();
    m_vecOps.clear();
    m_nDrawCalls = 0;
}

void Renderer::Finish() const
{
    // Blocks until GL has completed everything submitted so far. Without a ready renderer it makes
    // no GL call.
    if (m_bReady) glFinish();
}

void Renderer::Shutdown()
{
    if (!m_bReady)
        return;
    // Reverses Init's order: the texture cache is told first, while this renderer's GL objects
    // still exist. Clearing m_bReady at the end makes a second call harmless and lets Init run
    // again.
    TextureCache::GetInstance().SetGLEnabled(false);
    for (auto& program : m_programs)
        program.Release();
    GLuint nBuffers[2] = {m_nVertexBuffer, m_nIndexBuffer};
    glDeleteBuffers(2, nBuffers);
    GLuint nWhite = m_nWhiteTexture;
    glDeleteTextures(1, &nWhite);
    m_nVertexBuffer = m_nIndexBuffer = m_nWhiteTexture = 0;
    m_bReady = false;
}

// Chooses program and texture for one quad, then either extends the last op or starts a new one.
// Inside a stencil shape the quad's own program is ignored, since only coverage and alpha matter
// there. Plain colour quads keep texture 0, so they all match each other when batching.
void Renderer::AppendQuad(const QuadCommand& quad, bool bStencil)
{
    eSlot slot = eSlotColor;
    uint32_t nTexture = 0;
    if (bStencil)
    {
        slot = eSlotStencil;
        nTexture = m_nWhiteTexture;
        if (quad.eProg != eProgram::eProgramColor && quad.pTexture)
            nTexture = quad.pTexture->GetName();
    }
    else if (quad.eProg != eProgram::eProgramColor)
    {
        slot = quad.eProg == eProgram::eProgramGrayscale ? eSlotGrayscale : eSlotTexture;
        nTexture = quad.pTexture ? quad.pTexture->GetName() : m_nWhiteTexture;
    }
    // A texture that never reached GL has nothing to show.
    if (slot != eSlotColor && nTexture == 0)
        return;

    // Counted before the vertices are appended, so it is this quad's own position. Ops and
    // vertices grow in step, which keeps each op's quads contiguous: three quads of one texture
    // and then one of another give ops (first 0, count 3) and (first 3, count 1).
    const uint32_t nQuad = static_cast<uint32_t>(m_vecVertices.size() / 4);
    Op* pLast = m_vecOps.empty() ? nullptr : &m_vecOps.back();
    // Only the very last op may grow, because joining an earlier one would change the drawing
    // order; a clip op in between also ends a batch. Blend is not compared for stencil quads, as
    // Execute never applies it to them. At 16384 quads a new op starts, since the index buffer
    // covers no more.
    if (pLast && pLast->kind == eOp::eOpDraw && pLast->slot == slot && pLast->nTexture == nTexture &&
        (bStencil || pLast->blend == quad.blend) && pLast->nQuads < kMaxQuadsPerDraw)
    {
        ++pLast->nQuads;
    }
    else
    {
        Op op;
        op.kind = eOp::eOpDraw;
        op.slot = slot;
        op.nTexture = nTexture;
        op.blend = quad.blend;
        op.nFirstQuad = nQuad;
        op.nQuads = 1;
        m_vecOps.push_back(op);
    }
    // A plain copy into reserved space (resizing first would clear the vertices only to overwrite them).
    m_vecVertices.insert(m_vecVertices.end(), quad.v, quad.v + 4);
}

void Renderer::BuildOps(const std::vector<RenderCommand>& vecCommands, const std::vector<uint32_t>& vecOrder)
{
    m_vecVertices.clear();
    m_vecOps.clear();
    m_vecClipStack.clear();
    m_vecVertices.reserve(vecOrder.size() * 4);

    // What a quad met now turns into. A clip opened inside a stencil shape adds its pieces to that shape; a clip
    // nested deeper than the stencil has bits is dropped: its shape is skipped and its content drawn under the
    // enclosing clips.
    eQuadMode eMode = eQuadModeDraw;
    // Counts only clips that own a stencil bit. Merged and dropped clips go on the stack, so that
    // their ends pair up, but are not counted.
    int nActive = 0;
    for (uint32_t nIndex : vecOrder)
    {
        const RenderCommand& cmd = vecCommands[nIndex];
        switch (cmd.kind)
        {
        case RenderCommand::eKind::eKindQuad:
            if (eMode != eQuadModeSkip)
                AppendQuad(cmd.quad, eMode == eQuadModeStencil);
            break;
        case RenderCommand::eKind::eKindClipBegin:
        {
            OpenClip clip;
            // Saved before eMode changes, so that the content marker or the end can return to the
            // state outside this clip.
            clip.eSavedMode = eMode;
            if (eMode != eQuadModeDraw)
                clip.bMerged = true;
            else if (nActive >= kMaxClipDepth)
            {
                clip.bDropped = true;
                eMode = eQuadModeSkip;
                if (!m_bWarnedDepth)
                    LOG_WARN("render", "clipping nested deeper than %d levels is ignored", kMaxClipDepth);
                m_bWarnedDepth = true;
            }
            else
            {
                Op op;
                op.kind = eOp::eOpClipBegin;
                op.bInverted = cmd.bInverted;
                op.fAlphaThreshold = cmd.fAlphaThreshold;
                m_vecOps.push_back(op);
                ++nActive;
                eMode = eQuadModeStencil;
            }
            m_vecClipStack.push_back(clip);
            break;
        }
        case RenderCommand::eKind::eKindClipContent:
        {
            if (m_vecClipStack.empty())
                break;
            const OpenClip& clip = m_vecClipStack.back();
            // A merged clip leaves the mode alone at its content marker. Within an outer stencil
            // shape its shape and content are both added to that shape; within a skipped shape
            // both are skipped.
            if (clip.bMerged)
                break;
            // Only clips opened in draw mode get here, so this always returns to drawing. A
            // dropped clip therefore shows its content, limited just by the clips around it.
            eMode = clip.eSavedMode;
            if (!clip.bDropped)
            {
                Op op;
                op.kind = eOp::eOpClipContent;
                m_vecOps.push_back(op);
            }
            break;
        }
        case RenderCommand::eKind::eKindClipEnd:
        {
            if (m_vecClipStack.empty())
                break;
            const OpenClip clip = m_vecClipStack.back();
            m_vecClipStack.pop_back();
            // Restored for every kind of clip, which also ends the stencil or skip mode of a clip
            // that had no content marker.
            eMode = clip.eSavedMode;
            if (!clip.bMerged && !clip.bDropped)
            {
                Op op;
                op.kind = eOp::eOpClipEnd;
                m_vecOps.push_back(op);
                --nActive;
            }
            break;
        }
        }
    }
    // An unterminated clip ends with the frame.
    for (; nActive > 0; --nActive)
    {
        // Keeps begins and ends balanced, so Execute's depth returns to 0.
        Op op;
        op.kind = eOp::eOpClipEnd;
        m_vecOps.push_back(op);
    }
}

void Renderer::BindProgram(eSlot slot)
{
    // Skips a redundant program switch. This holds only while m_nBoundSlot matches GL, so Execute
    // must set it after calling glUseProgram directly.
    if (m_nBoundSlot == slot)
        return;
    glUseProgram(m_programs[slot].GetId());
    m_nBoundSlot = slot;
}

void Renderer::Execute(Size szVisible, const Rect& rcViewport)
{
    // The clear below covers the whole frame whatever the viewport; the viewport clips every quad to its rectangle.
    glViewport(static_cast<int>(std::lround(rcViewport.origin.x)), static_cast<int>(std::lround(rcViewport.origin.y)),
               std::max(1, static_cast<int>(std::lround(rcViewport.size.width))),
               std::max(1, static_cast<int>(std::lround(rcViewport.size.height))));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xff);
    glClearColor(m_c4Clear.r, m_c4Clear.g, m_c4Clear.b, m_c4Clear.a);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // World units, origin bottom-left, spanning the visible size.
    const float fScaleX = szVisible.width > 0.0f ? 2.0f / szVisible.width : 0.0f;
    const float fScaleY = szVisible.height > 0.0f ? 2.0f / szVisible.height : 0.0f;
    for (int i = 0; i < eSlotCount; ++i)
    {
        glUseProgram(m_programs[i].GetId());
        glUniform2f(m_uniforms[i].nScale, fScaleX, fScaleY);
        glUniform2f(m_uniforms[i].nOffset, -1.0f, -1.0f);
    }
    m_nBoundSlot = eSlotCount - 1;
    m_nBoundTexture = 0xffffffffu;
    m_boundBlend = BlendFunc{0, 0};

    if (m_vecOps.empty())
        return;

    glBindBuffer(GL_ARRAY_BUFFER, m_nVertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vecVertices.size() * sizeof(QuadVertex)),
                 m_vecVertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_nIndexBuffer);
    glEnableVertexAttribArray(GLProgram::kAttribPosition);
    glEnableVertexAttribArray(GLProgram::kAttribTexCoord);
    glEnableVertexAttribArray(GLProgram::kAttribColor);
    glActiveTexture(GL_TEXTURE0);

    int nDepth = 0;
    for (const Op& op : m_vecOps)
    {
        switch (op.kind)
        {
        case eOp::eOpDraw:
        {
            BindProgram(op.slot);
            if (op.slot != eSlotColor && op.nTexture != m_nBoundTexture)
            {
                glBindTexture(GL_TEXTURE_2D, op.nTexture);
                m_nBoundTexture = op.nTexture;
            }
            if (op.slot != eSlotStencil && !(op.blend == m_boundBlend))
            {
                glBlendFunc(op.blend.src, op.blend.dst);
                m_boundBlend = op.blend;
            }
            // Each draw starts its indices at its own first vertex. GL takes a buffer offset in a pointer's
            // clothing: the sum is made as an integer, since arithmetic on a null pointer is undefined.
            const std::uintptr_t nOffset = static_cast<std::uintptr_t>(op.nFirstQuad) * 4 * sizeof(QuadVertex);
            auto Field = [nOffset](std::size_t nField) { return reinterpret_cast<const void*>(nOffset + nField); };
            glVertexAttribPointer(GLProgram::kAttribPosition, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                                  Field(offsetof(QuadVertex, x)));
            glVertexAttribPointer(GLProgram::kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                                  Field(offsetof(QuadVertex, u)));
            glVertexAttribPointer(GLProgram::kAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
                                  Field(offsetof(QuadVertex, color)));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(op.nQuads * 6), GL_UNSIGNED_SHORT, nullptr);
            ++m_nDrawCalls;
            m_nQuads += static_cast<int>(op.nQuads);
            break;
        }
        case eOp::eOpClipBegin:
        {
            const GLuint nBit = 1u << nDepth;
            glEnable(GL_STENCIL_TEST);
            glStencilMask(nBit);
            // Inverted: the bit starts set everywhere and the shape clears it.
            glClearStencil(op.bInverted ? 0xff : 0);
            glClear(GL_STENCIL_BUFFER_BIT);
            glStencilFunc(GL_ALWAYS, op.bInverted ? 0 : static_cast<GLint>(nBit), nBit);
            glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            BindProgram(eSlotStencil);
            // A threshold of 1 or more keeps every pixel of the shape, as if there were no test at all.
            glUniform1f(m_uniforms[eSlotStencil].nAlphaThreshold,
                        op.fAlphaThreshold >= 1.0f ? -1.0f : op.fAlphaThreshold);
            ++nDepth;
            break;
        }
        case eOp::eOpClipContent:
        {
            const GLuint nMask = (1u << nDepth) - 1u;
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glStencilMask(0);
            glStencilFunc(GL_EQUAL, static_cast<GLint>(nMask), nMask);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            break;
        }
        case eOp::eOpClipEnd:
        {
            if (nDepth > 0)
                --nDepth;
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glStencilMask(0);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            if (nDepth == 0)
                glDisable(GL_STENCIL_TEST);
            else
            {
                const GLuint nMask = (1u << nDepth) - 1u;
                glStencilFunc(GL_EQUAL, static_cast<GLint>(nMask), nMask);
            }
            break;
        }
        }
    }
    glDisable(GL_STENCIL_TEST);
    glStencilMask(0xff);
    glClearStencil(0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void Renderer::Draw(const RenderQueue& queue, Size szVisible, Size szFramePixels)
{
    Draw(queue, szVisible, szFramePixels, Rect(0.0f, 0.0f, szFramePixels.width, szFramePixels.height));
}

void Renderer::Draw(const RenderQueue& queue, Size szVisible, Size szFramePixels, const Rect& rcViewport)
{
    m_nDrawCalls = 0;
    m_nQuads = 0;
    if (!m_bReady || szFramePixels.width < 1.0f || szFramePixels.height < 1.0f)
        return;
    queue.FlattenOrder(m_vecOrder);
    BuildOps(queue.GetCommands(), m_vecOrder);
    Execute(szVisible, rcViewport);
    // The whole frame again for whoever reads it back (ReadPixels takes the frame's size from the viewport).
    glViewport(0, 0, static_cast<int>(szFramePixels.width + 0.5f), static_cast<int>(szFramePixels.height + 0.5f));
    // Hands the frame to the GL. A window's buffer swap does that too, but a context that never swaps (headless,
    // offscreen) would otherwise have a software driver keep every frame's commands and vertex buffers: about
    // 250 kB more per frame, without end.
    glFlush();
}

bool Renderer::ReadPixels(int nX, int nY, int nWidth, int nHeight, std::vector<uint8_t>& vecRgba) const
{
    // Cleared first, so each false return leaves the output empty. nX and nY count from the top
    // left of the frame, and a rectangle reaching outside the viewport is refused rather than cut.
    vecRgba.clear();
    if (!m_bReady || nX < 0 || nY < 0 || nWidth <= 0 || nHeight <= 0)
        return false;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int nFrameH = viewport[3];
    if (nY + nHeight > nFrameH || nX + nWidth > viewport[2])
        return false;
    std::vector<uint8_t> vecBottomUp(static_cast<std::size_t>(nWidth) * static_cast<std::size_t>(nHeight) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom.
    glReadPixels(nX, nFrameH - nY - nHeight, nWidth, nHeight, GL_RGBA, GL_UNSIGNED_BYTE, vecBottomUp.data());
    // Reverses the row order so the top row comes first. In a frame 600 high, nY = 10 and nHeight
    // = 100 read GL rows 490 to 589; output row 0 is then copied from row 99 of the block.
    const std::size_t nRow = static_cast<std::size_t>(nWidth) * 4;
    vecRgba.resize(vecBottomUp.size());
    for (int y = 0; y < nHeight; ++y)
        std::memcpy(&vecRgba[nRow * static_cast<std::size_t>(y)],
                    &vecBottomUp[nRow * static_cast<std::size_t>(nHeight - 1 - y)], nRow);
    return true;
}
