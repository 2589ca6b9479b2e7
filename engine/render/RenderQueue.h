#pragma once
// What the scene graph hands to the renderer each frame: textured or coloured quads and clipping scopes,
// in drawing order. Building the queue needs no GL context, so logic tests can inspect exactly what would be drawn.
//
// Order: a visit appends commands in local drawing order. Inside each scope (the top level, or the content of one
// clip), commands are stable-sorted by their global drawing order before execution, so ties keep visit order.
// A clip takes part in its parent scope's sort as a single command with the clipping node's global order.

#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

class Texture;

enum class eProgram : uint8_t
{
    eProgramTexture = 0,   // texture modulated by the vertex colour
    eProgramGrayscale = 1, // luminance of the texture, modulated by the vertex colour
    eProgramColor = 2,     // vertex colour only (no texture)
};

// GL blend factors (GL_ONE, GL_SRC_ALPHA, ...). Pictures are not premultiplied.
struct BlendFunc
{
    uint32_t src = 0x0302; // GL_SRC_ALPHA
    uint32_t dst = 0x0303; // GL_ONE_MINUS_SRC_ALPHA
    constexpr bool operator==(const BlendFunc&) const = default;
};

struct QuadVertex
{
    float x = 0.0f, y = 0.0f; // world units
    float u = 0.0f, v = 0.0f; // texture coordinates, v = 0 at the top row of the picture
    Color4B color;
};

// Vertices in the order bottom-left, bottom-right, top-left, top-right.
struct QuadCommand
{
    const Texture* pTexture = nullptr; // null for eProgramColor
    eProgram eProg = eProgram::eProgramTexture;
    BlendFunc blend;
    QuadVertex v[4];
};

struct RenderCommand
{
    enum class eKind : uint8_t
    {
        eKindQuad,
        eKindClipBegin,   // the following commands up to eKindClipContent draw the stencil shape only
        eKindClipContent, // the following commands up to eKindClipEnd are drawn inside (or, inverted, outside) it
        eKindClipEnd,
    };
    eKind kind = eKind::eKindQuad;
    float fGlobalZ = 0.0f;
    QuadCommand quad;              // eKindQuad
    bool bInverted = false;        // eKindClipBegin
    float fAlphaThreshold = 1.0f;  // eKindClipBegin: stencil pixels with alpha <= threshold are discarded (1: none)
};

class RenderQueue
{
public:
    void Clear() { m_vecCommands.clear(); }
    void AddQuad(const QuadCommand& quad, float fGlobalZ);
    void BeginClip(bool bInverted, float fAlphaThreshold, float fGlobalZ);
    void BeginClipContent();
    void EndClip();

    const std::vector<RenderCommand>& GetCommands() const { return m_vecCommands; }

    // The commands in execution order (each scope stable-sorted by global order, clips kept whole).
    std::vector<RenderCommand> Flatten() const;
    // The same order as indices into GetCommands(), without copying the commands (the renderer's per-frame path).
    void FlattenOrder(std::vector<uint32_t>& vecOrder) const;

private:
    std::vector<RenderCommand> m_vecCommands;
};
