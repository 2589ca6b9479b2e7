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
    // Keeps the storage and the commands' memory: a queue reused frame after frame overwrites last frame's
    // commands in place and stops allocating once it has seen its largest frame. (So even the const readers
    // below tidy up the storage: one thread per queue.)
    void Clear()
    {
        m_nUsed = 0;
        m_bHasClips = false;
        m_bInOrder = true;
        m_fLastQuadZ = 0.0f;
    }
    void AddQuad(const QuadCommand& quad, float fGlobalZ);
    // Appends a quad command of the given texture, program and blend and hands out its four vertices, which the
    // caller must fill completely (every field of each) before adding the next command: they hold leftovers.
    QuadVertex* EmplaceQuad(const Texture* pTexture, eProgram eProg, BlendFunc blend, float fGlobalZ)
    {
        NoteQuadOrder(fGlobalZ);
        RenderCommand& cmd = Append();
        cmd.kind = RenderCommand::eKind::eKindQuad;
        cmd.fGlobalZ = fGlobalZ;
        cmd.bInverted = false;
        cmd.fAlphaThreshold = 1.0f;
        cmd.quad.pTexture = pTexture;
        cmd.quad.eProg = eProg;
        cmd.quad.blend = blend;
        return cmd.quad.v;
    }
    void BeginClip(bool bInverted, float fAlphaThreshold, float fGlobalZ);
    void BeginClipContent();
    void EndClip();

    const std::vector<RenderCommand>& GetCommands() const
    {
        Trim();
        return m_vecCommands;
    }

    // The commands in execution order (each scope stable-sorted by global order, clips kept whole).
    std::vector<RenderCommand> Flatten() const;
    // The same order as indices into GetCommands(), without copying the commands (the renderer's per-frame path).
    void FlattenOrder(std::vector<uint32_t>& vecOrder) const;
    // True when both queues execute the same commands with the same values: they draw the same picture.
    bool DrawsSameAs(const RenderQueue& other) const;

private:
    static constexpr RenderCommand kBlankCommand{};

    // The next command: last frame's, to be overwritten, or a new blank one (copied from a blank rather than
    // value-initialised, which compilers turn into a slow string store for a struct this size).
    RenderCommand& Append()
    {
        if (m_nUsed < m_vecCommands.size()) return m_vecCommands[m_nUsed++];
        RenderCommand& cmd = m_vecCommands.emplace_back(kBlankCommand);
        m_nUsed = m_vecCommands.size();
        return cmd;
    }
    // Drops last frame's leftovers past the commands of this one.
    void Trim() const
    {
        if (m_vecCommands.size() > m_nUsed)
            m_vecCommands.erase(m_vecCommands.begin() + static_cast<std::ptrdiff_t>(m_nUsed), m_vecCommands.end());
    }
    void NoteQuadOrder(float fGlobalZ)
    {
        if (m_nUsed > 0 && fGlobalZ < m_fLastQuadZ) m_bInOrder = false;
        m_fLastQuadZ = fGlobalZ;
    }

    mutable std::vector<RenderCommand> m_vecCommands;
    std::size_t m_nUsed = 0; // commands of this frame (the first m_nUsed of m_vecCommands)
    // With no clip and quads already in global order (most frames), execution order is visit order.
    bool m_bHasClips = false;
    bool m_bInOrder = true;
    float m_fLastQuadZ = 0.0f;
};
