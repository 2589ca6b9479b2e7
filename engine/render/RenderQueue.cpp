#include "engine/render/RenderQueue.h"

#include <algorithm>

void RenderQueue::AddQuad(const QuadCommand& quad, float fGlobalZ)
{
    QuadVertex* pVertices = EmplaceQuad(quad.pTexture, quad.eProg, quad.blend, fGlobalZ);
    std::copy(quad.v, quad.v + 4, pVertices);
}

void RenderQueue::BeginClip(bool bInverted, float fAlphaThreshold, float fGlobalZ)
{
    m_bHasClips = true;
    RenderCommand& cmd = Append();
    cmd = kBlankCommand;
    cmd.kind = RenderCommand::eKind::eKindClipBegin;
    cmd.fGlobalZ = fGlobalZ;
    cmd.bInverted = bInverted;
    cmd.fAlphaThreshold = fAlphaThreshold;
}

void RenderQueue::BeginClipContent()
{
    m_bHasClips = true;
    RenderCommand& cmd = Append();
    cmd = kBlankCommand;
    cmd.kind = RenderCommand::eKind::eKindClipContent;
}

void RenderQueue::EndClip()
{
    m_bHasClips = true;
    RenderCommand& cmd = Append();
    cmd = kBlankCommand;
    cmd.kind = RenderCommand::eKind::eKindClipEnd;
}

namespace
{
// One unit of a scope: a single quad, or a whole clip [begin, end] (indices into the command list).
struct Unit
{
    std::size_t nBegin;
    std::size_t nEnd; // inclusive
    float fGlobalZ;
};

std::size_t MatchingEnd(const std::vector<RenderCommand>& vec, std::size_t nBegin)
{
    int nDepth = 0;
    for (std::size_t i = nBegin; i < vec.size(); ++i)
    {
        if (vec[i].kind == RenderCommand::eKind::eKindClipBegin)
            ++nDepth;
        else if (vec[i].kind == RenderCommand::eKind::eKindClipEnd && --nDepth == 0)
            return i;
    }
    return vec.size() - 1; // an unterminated clip runs to the end
}

void FlattenScope(const std::vector<RenderCommand>& vec, std::size_t nBegin, std::size_t nEnd,
                  std::vector<uint32_t>& out, std::vector<Unit>& units);

void EmitClip(const std::vector<RenderCommand>& vec, std::size_t nBegin, std::size_t nEnd,
              std::vector<uint32_t>& out, std::vector<Unit>& units)
{
    // Find this clip's own content marker (depth 1).
    std::size_t nContent = nEnd;
    int nDepth = 0;
    for (std::size_t i = nBegin; i <= nEnd; ++i)
    {
        const auto kind = vec[i].kind;
        if (kind == RenderCommand::eKind::eKindClipBegin)
            ++nDepth;
        else if (kind == RenderCommand::eKind::eKindClipEnd)
            --nDepth;
        else if (kind == RenderCommand::eKind::eKindClipContent && nDepth == 1)
        {
            nContent = i;
            break;
        }
    }
    out.push_back(static_cast<uint32_t>(nBegin));
    FlattenScope(vec, nBegin + 1, nContent, out, units);
    if (nContent < nEnd)
    {
        out.push_back(static_cast<uint32_t>(nContent));
        FlattenScope(vec, nContent + 1, nEnd, out, units);
    }
    if (vec[nEnd].kind == RenderCommand::eKind::eKindClipEnd)
        out.push_back(static_cast<uint32_t>(nEnd));
}

// units is scratch space shared by the whole recursion: each scope uses the part past what its callers hold.
void FlattenScope(const std::vector<RenderCommand>& vec, std::size_t nBegin, std::size_t nEnd,
                  std::vector<uint32_t>& out, std::vector<Unit>& units)
{
    const std::size_t nBase = units.size();
    bool bSorted = true;
    for (std::size_t i = nBegin; i < nEnd; ++i)
    {
        if (vec[i].kind == RenderCommand::eKind::eKindClipBegin)
        {
            const std::size_t nClipEnd = MatchingEnd(vec, i);
            if (units.size() > nBase && vec[i].fGlobalZ < units.back().fGlobalZ)
                bSorted = false;
            units.push_back({i, nClipEnd, vec[i].fGlobalZ});
            i = nClipEnd;
        }
        else if (vec[i].kind == RenderCommand::eKind::eKindQuad)
        {
            if (units.size() > nBase && vec[i].fGlobalZ < units.back().fGlobalZ)
                bSorted = false;
            units.push_back({i, i, vec[i].fGlobalZ});
        }
    }
    // Most frames use no global order at all: skip the sort when the scope is already in order.
    if (!bSorted)
        std::stable_sort(units.begin() + static_cast<std::ptrdiff_t>(nBase), units.end(),
                         [](const Unit& a, const Unit& b) { return a.fGlobalZ < b.fGlobalZ; });
    // Indexing, not iterators: nested scopes append to units while this loop runs.
    const std::size_t nCount = units.size();
    for (std::size_t k = nBase; k < nCount; ++k)
    {
        const Unit unit = units[k];
        if (vec[unit.nBegin].kind == RenderCommand::eKind::eKindQuad)
            out.push_back(static_cast<uint32_t>(unit.nBegin));
        else
            EmitClip(vec, unit.nBegin, unit.nEnd, out, units);
    }
    units.resize(nBase);
}
} // namespace

void RenderQueue::FlattenOrder(std::vector<uint32_t>& vecOrder) const
{
    Trim();
    if (!m_bHasClips && m_bInOrder)
    {
        // Nothing to sort and no scopes: execution order is visit order.
        vecOrder.resize(m_vecCommands.size());
        for (std::size_t i = 0; i < vecOrder.size(); ++i)
            vecOrder[i] = static_cast<uint32_t>(i);
        return;
    }
    vecOrder.clear();
    vecOrder.reserve(m_vecCommands.size());
    // Scratch kept across frames: the general path allocates only when a frame is larger than any before.
    thread_local std::vector<Unit> units;
    units.clear();
    FlattenScope(m_vecCommands, 0, m_vecCommands.size(), vecOrder, units);
}

std::vector<RenderCommand> RenderQueue::Flatten() const
{
    std::vector<uint32_t> vecOrder;
    FlattenOrder(vecOrder);
    std::vector<RenderCommand> out;
    out.reserve(vecOrder.size());
    for (uint32_t n : vecOrder)
        out.push_back(m_vecCommands[n]);
    return out;
}

namespace
{
bool SameVertex(const QuadVertex& a, const QuadVertex& b)
{
    return a.x == b.x && a.y == b.y && a.u == b.u && a.v == b.v && a.color == b.color;
}

// Only the fields a command's kind uses: the others hold whatever an earlier frame left there.
bool SameCommand(const RenderCommand& a, const RenderCommand& b)
{
    if (a.kind != b.kind || a.fGlobalZ != b.fGlobalZ) return false;
    switch (a.kind)
    {
    case RenderCommand::eKind::eKindQuad:
        if (a.quad.pTexture != b.quad.pTexture || a.quad.eProg != b.quad.eProg || !(a.quad.blend == b.quad.blend))
            return false;
        for (int i = 0; i < 4; ++i)
            if (!SameVertex(a.quad.v[i], b.quad.v[i])) return false;
        return true;
    case RenderCommand::eKind::eKindClipBegin:
        return a.bInverted == b.bInverted && a.fAlphaThreshold == b.fAlphaThreshold;
    case RenderCommand::eKind::eKindClipContent:
    case RenderCommand::eKind::eKindClipEnd:
        return true;
    }
    return false;
}
} // namespace

bool RenderQueue::DrawsSameAs(const RenderQueue& other) const
{
    std::vector<uint32_t> vecMine, vecOther;
    FlattenOrder(vecMine);
    other.FlattenOrder(vecOther);
    if (vecMine.size() != vecOther.size()) return false;
    for (std::size_t i = 0; i < vecMine.size(); ++i)
        if (!SameCommand(m_vecCommands[vecMine[i]], other.m_vecCommands[vecOther[i]])) return false;
    return true;
}
