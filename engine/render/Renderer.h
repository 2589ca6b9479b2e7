#pragma once
// The GLES 2.0 renderer: executes one RenderQueue per frame.
//
// Quads are drawn in RenderQueue::Flatten() order. Consecutive quads that share texture, program and blend
// become one draw call (all the frame's vertices go up in one dynamic buffer; a static index buffer turns every
// four vertices into two triangles). Clipping uses the stencil buffer, one bit per nesting level (up to 8): a
// clip's stencil shapes set its bit (cleared first; inverted clips start with the bit set and clear it), with
// colour writes off and pixels whose texture alpha is at or below the clip's alpha threshold discarded (a
// threshold of 1 or more keeps the whole quad). Content draws where every active level's bit is set.
//
// Projection: world units with the origin bottom-left spanning the visible size onto the viewport, a rectangle of
// the frame in pixels (the whole frame unless given); the frame outside it is only cleared. Everything here needs the
// GLES2 context that was current at Init().

#include "engine/core/Math.h"
#include "engine/render/GLProgram.h"
#include "engine/render/RenderQueue.h"

#include <cstdint>
#include <vector>

class Renderer
{
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs a current GLES2 context with a stencil buffer. Builds the programs and buffers and switches the
    // texture cache to GL (every cached texture is uploaded). False, with a log line, if a program fails.
    bool Init();
    // Frees the GL objects and takes the texture cache off GL; call while the context is still current.
    void Shutdown();
    bool IsInitialized() const { return m_bReady; }

    void SetClearColor(Color4F c4Clear) { m_c4Clear = c4Clear; }

    // Clears the frame (colour and stencil) and draws the queue.
    void Draw(const RenderQueue& queue, Size szVisible, Size szFramePixels);
    // The same with the world drawn into rcViewport only (whole pixels from the frame's bottom-left corner).
    void Draw(const RenderQueue& queue, Size szVisible, Size szFramePixels, const Rect& rcViewport);
    // Waits until the GL has finished every command given so far (glFinish).
    void Finish() const;

    // Of the last Draw: GL draw calls (stencil shapes included) and quads drawn.
    int GetDrawCalls() const { return m_nDrawCalls; }
    int GetQuadCount() const { return m_nQuads; }

    // The current framebuffer's pixels in the rectangle (nX, nY, nWidth, nHeight) given in pixels from the
    // top-left corner; RGBA8, top row first. False on a bad rectangle.
    bool ReadPixels(int nX, int nY, int nWidth, int nHeight, std::vector<uint8_t>& vecRgba) const;
    // The whole frame of the given size.
    bool ReadPixels(int nWidth, int nHeight, std::vector<uint8_t>& vecRgba) const
    {
        return ReadPixels(0, 0, nWidth, nHeight, vecRgba);
    }

private:
    enum class eOp : uint8_t
    {
        eOpDraw,
        eOpClipBegin,
        eOpClipContent,
        eOpClipEnd,
    };
    enum eSlot : uint8_t
    {
        eSlotTexture = 0,
        eSlotGrayscale = 1,
        eSlotColor = 2,
        eSlotStencil = 3,
        eSlotCount = 4,
    };
    struct Op
    {
        eOp kind = eOp::eOpDraw;
        eSlot slot = eSlotTexture;
        uint32_t nTexture = 0; // GL name (0: none)
        BlendFunc blend;
        uint32_t nFirstQuad = 0;
        uint32_t nQuads = 0;
        bool bInverted = false;        // eOpClipBegin
        float fAlphaThreshold = 1.0f;  // eOpClipBegin
    };
    struct Uniforms
    {
        int nScale = -1;
        int nOffset = -1;
        int nTexture = -1;
        int nAlphaThreshold = -1;
    };

    enum eQuadMode : uint8_t
    {
        eQuadModeDraw,
        eQuadModeStencil,
        eQuadModeSkip,
    };
    struct OpenClip
    {
        eQuadMode eSavedMode = eQuadModeDraw;
        bool bMerged = false;  // opened inside a stencil shape: its pieces join that shape
        bool bDropped = false; // too deep for the stencil bits
    };

    void BuildOps(const std::vector<RenderCommand>& vecCommands, const std::vector<uint32_t>& vecOrder);
    void AppendQuad(const QuadCommand& quad, bool bStencil);
    void Execute(Size szVisible, const Rect& rcViewport);
    void WarmUp();
    void BindProgram(eSlot slot);

    bool m_bReady = false;
    Color4F m_c4Clear{0.0f, 0.0f, 0.0f, 1.0f};
    GLProgram m_programs[eSlotCount];
    Uniforms m_uniforms[eSlotCount];
    uint32_t m_nVertexBuffer = 0;
    uint32_t m_nIndexBuffer = 0;
    uint32_t m_nWhiteTexture = 0;

    std::vector<QuadVertex> m_vecVertices;
    std::vector<Op> m_vecOps;
    std::vector<uint32_t> m_vecOrder;
    std::vector<OpenClip> m_vecClipStack;
    int m_nDrawCalls = 0;
    int m_nQuads = 0;
    bool m_bWarnedDepth = false;

    // GL state as last set during Execute, to skip redundant calls.
    int m_nBoundSlot = -1;
    uint32_t m_nBoundTexture = 0xffffffffu;
    BlendFunc m_boundBlend{0, 0};
};
