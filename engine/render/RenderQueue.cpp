#include "engine/render/RenderQueue.h"

#include <algorithm>

void RenderQueue::AddQuad(const QuadCommand& quad, float fGlobalZ)
{
    RenderCommand cmd;
    cmd.kind = RenderCommand::eKind::eKindQuad;
    cmd.fGlobalZ = fGlobalZ;
    cmd.quad = quad;
    m_vecCommands.push_back(cmd);
}

void RenderQueue::BeginClip(bool bInverted, float fAlphaThreshold, float fGlobalZ)
{
    RenderCommand cmd;
    cmd.kind = RenderCommand::eKind::eKindClipBegin;
    cmd.fGlobalZ = fGlobalZ;
    cmd.bInverted = bInverted;
    cmd.fAlphaThreshold = fAlphaThreshold;
    m_vecCommands.push_back(cmd);
}

void RenderQueue::BeginClipContent()
{
    RenderCommand cmd;
    cmd.kind = RenderCommand::eKind::eKindClipContent;
    m_vecCommands.push_back(cmd);
}

void RenderQueue::EndClip()
{
    RenderCommand cmd;
    cmd.kind = RenderCommand::eKind::eKindClipEnd;
    m_vecCommands.push_back(cmd);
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
                  std::vector<RenderCommand>& out);

void EmitClip(const std::vector<RenderCommand>& vec, std::size_t nBegin, std::size_t nEnd,
              std::vector<RenderCommand>& out)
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
    out.push_back(vec[nBegin]);
    FlattenScope(vec, nBegin + 1, nContent, out);
    if (nContent < nEnd)
    {
        out.push_back(vec[nContent]);
        FlattenScope(vec, nContent + 1, nEnd, out);
    }
    if (vec[nEnd].kind == RenderCommand::eKind::eKindClipEnd)
        out.push_back(vec[nEnd]);
}

void FlattenScope(const std::vector<RenderCommand>& vec, std::size_t nBegin, std::size_t nEnd,
                  std::vector<RenderCommand>& out)
{
    std::vector<Unit> units;
    for (std::size_t i = nBegin; i < nEnd; ++i)
    {
        if (vec[i].kind == RenderCommand::eKind::eKindClipBegin)
        {
            const std::size_t nClipEnd = MatchingEnd(vec, i);
            units.push_back({i, nClipEnd, vec[i].fGlobalZ});
            i = nClipEnd;
        }
        else if (vec[i].kind == RenderCommand::eKind::eKindQuad)
            units.push_back({i, i, vec[i].fGlobalZ});
    }
    std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.fGlobalZ < b.fGlobalZ; });
    for (const Unit& unit : units)
    {
        if (vec[unit.nBegin].kind == RenderCommand::eKind::eKindQuad)
            out.push_back(vec[unit.nBegin]);
        else
            EmitClip(vec, unit.nBegin, unit.nEnd, out);
    }
}
} // namespace

std::vector<RenderCommand> RenderQueue::Flatten() const
{
    std::vector<RenderCommand> out;
    out.reserve(m_vecCommands.size());
    FlattenScope(m_vecCommands, 0, m_vecCommands.size(), out);
    return out;
}
