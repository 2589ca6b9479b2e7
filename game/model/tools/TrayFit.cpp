/*
 * Packs pieces into the tray greedily, each at the first anchor where all its cells are free and
 * far enough from other codes. CutPieces turns a map into trimmed grids, and LayoutPieces passes
 * them in order to LayoutButtom, which marks slots cell by cell and undoes a failed attempt
 * through ClearButtomLayoutFlag. FindLayout answers the same search from bit masks that
 * UpdateDistance derives from the slots. Both paths work on m_vecGridLayout, so code that takes or
 * frees a slot must also reset m_bDistanceValid, or the next FindLayout reads stale masks.
 */
#include "game/model/tools/TrayFit.h"

#include "game/model/tools/ToolHex.h"

#include <algorithm>

namespace
{
constexpr float kTan30 = 0.57735026f;
}

TrayFit::TrayFit(Size szTray, Size szCell, float fGapX, float fGapY) : m_szTray(szTray), m_szCell(szCell)
{
    const float fTargetW = (szTray.width - 40.0f) / 21.0f * (1.0f + kTan30 * kTan30);
    const float fTargetH = 2.0f * (szTray.height - 30.0f) / 13.0f;
    // Comparing the aspect ratios picks the smaller of the two possible scales. With the default
    // sizes the targets are about 41.9 by 60, the ratio 0.70 is below 80 / 70 = 1.14, and the
    // width decides: 41.9 / 80 = 0.524.
    m_fScale = fTargetW / fTargetH <= szCell.width / szCell.height ? fTargetW / szCell.width : fTargetH / szCell.height;
    m_fGapX = m_fScale * fGapX;
    m_fGapY = m_fScale * fGapY;
    // The scale and gaps must be set before this point because GetSlotPosition reads them.
    // Positions are written only here; clearing a slot leaves v2Pos alone.
    m_vecGridLayout.assign(kColumns, std::vector<tagTraySlot>(kSlots));
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kSlots; ++r)
            m_vecGridLayout[c][r].v2Pos = GetSlotPosition(c, r);
}

Vec2 TrayFit::GetSlotPosition(int c, int r) const
{
    const float w = m_szCell.width * m_fScale;
    const float h = m_szCell.height * m_fScale;
    // Neighbouring columns overlap by q, so they lie w - q plus the gap apart: with the defaults
    // about 41.9 - 10.6 + 0.1 = 31.4.
    const float q = h * 0.5f * kTan30;
    const float x = ((w - q) * static_cast<float>(c + 1) + 20.0f + m_fGapX * static_cast<float>(c) + q) - w * 0.5f;
    // Measured down from the tray's height, so slot 0 has the largest y, and odd columns sit half
    // a cell lower. By default slot 0 lies at about 386.7 in column 0 and 368.3 in column 1.
    const float y = m_szTray.height - ((h * static_cast<float>(r + 1) + 15.0f + m_fGapY * static_cast<float>(r)) -
                                       h * 0.5f + (c % 2 != 0 ? h * 0.5f : 0.0f));
    return {x, y};
}

// Works in two passes: the first collects the codes and the widest row, the second marks each cell
// in its piece's board-sized grid. Codes are compared as text, so "01" and "1" are two pieces
// here, unlike in CountPieces.
std::vector<tagTrayPiece> TrayFit::CutPieces(const LevelMap& vecMap)
{
    std::vector<std::string> vecCodes;
    std::size_t nWidth = 0;
    for (const auto& vecRow : vecMap)
    {
        nWidth = std::max(nWidth, vecRow.size());
        for (const std::string& strCode : vecRow)
            if (ToolHex::IsPlayableCode(strCode) &&
                std::find(vecCodes.begin(), vecCodes.end(), strCode) == vecCodes.end())
                vecCodes.push_back(strCode);
    }
    std::sort(vecCodes.begin(), vecCodes.end());

    std::vector<tagTrayPiece> vecPieces(vecCodes.size());
    for (std::size_t i = 0; i < vecCodes.size(); ++i)
    {
        vecPieces[i].strCode = vecCodes[i];
        vecPieces[i].vecGrid.assign(vecMap.size(), std::vector<char>(nWidth, 0));
    }
    for (std::size_t r = 0; r < vecMap.size(); ++r)
        for (std::size_t c = 0; c < vecMap[r].size(); ++c)
        {
            if (!ToolHex::IsPlayableCode(vecMap[r][c])) continue;
            // The search is sure to hit, since the first pass collected every playable code. It
            // needs the sorted order, and its index also selects the piece because both vectors
            // run in parallel.
            const auto it = std::lower_bound(vecCodes.begin(), vecCodes.end(), vecMap[r][c]);
            vecPieces[it - vecCodes.begin()].vecGrid[r][c] = 1;
        }
    for (tagTrayPiece& piece : vecPieces)
        TrimPiece(piece);
    return vecPieces;
}

void TrayFit::TrimPiece(tagTrayPiece& piece)
{
    auto& vecGrid = piece.vecGrid;
    auto fnColumnEmpty = [&](std::size_t nColumn)
    {
        return std::all_of(vecGrid.begin(), vecGrid.end(),
                           [&](const std::vector<char>& vecRow)
                           { return nColumn >= vecRow.size() || !vecRow[nColumn]; });
    };
    auto fnRowEmpty = [&](std::size_t nRow)
    { return std::none_of(vecGrid[nRow].begin(), vecGrid[nRow].end(), [](char b) { return b != 0; }); };
    auto fnAnyCell = [&]()
    {
        for (std::size_t r = 0; r < vecGrid.size(); ++r)
            if (!fnRowEmpty(r)) return true;
        return false;
    };
    // A grid without any cell is left as it is; the loops below would otherwise strip it away.
    if (!fnAnyCell()) return;
    // A column is erased from all rows at once, so the cells keep their places relative to each
    // other.
    while (!vecGrid.empty() && !vecGrid[0].empty() && fnColumnEmpty(0))
        for (auto& vecRow : vecGrid)
            if (!vecRow.empty()) vecRow.erase(vecRow.begin());
    while (!vecGrid.empty() && !vecGrid[0].empty() && fnColumnEmpty(vecGrid[0].size() - 1))
    {
        const std::size_t nLast = vecGrid[0].size() - 1;
        for (auto& vecRow : vecGrid)
            if (nLast < vecRow.size()) vecRow.erase(vecRow.begin() + static_cast<std::ptrdiff_t>(nLast));
    }
    // An odd number of removed rows would swap shifted and unshifted rows and change the shape.
    // With rows 0 to 2 empty, only 0 and 1 go, and one empty row stays in front.
    while (vecGrid.size() >= 2 && fnRowEmpty(0) && fnRowEmpty(1))
        vecGrid.erase(vecGrid.begin(), vecGrid.begin() + 2);
    while (vecGrid.size() >= 2 && fnRowEmpty(vecGrid.size() - 1) && fnRowEmpty(vecGrid.size() - 2))
        vecGrid.resize(vecGrid.size() - 2);
}

// Walks recursively to all slots reachable in 1 to nDepth steps and fails on the first one held by
// another code. Slots of the same code are ignored, so a piece's cells may touch each other. At
// depth 1 the start slot itself is not tested; the caller must know it is free.
bool TrayFit::CheckLayoutRound(const std::string& strCode, int nColumn, int nSlot, int nDepth) const
{
    bool bFree = true;
    ForEachTrayNeighbour(nColumn, nSlot,
                         [&](int c, int r)
                         {
                             // The neighbour visitor cannot be stopped early, so the remaining
                             // visits return at once after a failure.
                             if (!bFree) return;
                             const tagTraySlot& slot = m_vecGridLayout[c][r];
                             if (slot.bUsed && slot.strCode != strCode)
                                 bFree = false;
                             else if (nDepth > 1 && !CheckLayoutRound(strCode, c, r, nDepth - 1))
                                 bFree = false;
                         });
    return bFree;
}

// Frees every slot holding the code, not only those of the latest attempt, so a piece that is laid
// out again under the same code can lose its earlier slots too.
void TrayFit::ClearButtomLayoutFlag(const std::string& strCode)
{
    m_bDistanceValid = false;
    for (auto& vecColumn : m_vecGridLayout)
        for (tagTraySlot& slot : vecColumn)
            if (slot.bUsed && slot.strCode == strCode)
            {
                slot.nRow = -1;
                slot.nCol = -1;
                slot.strCode.clear();
                slot.bUsed = false;
            }
}

void TrayFit::ClearAll()
{
    m_bDistanceValid = false;
    for (auto& vecColumn : m_vecGridLayout)
        for (tagTraySlot& slot : vecColumn)
        {
            slot.nRow = -1;
            slot.nCol = -1;
            slot.strCode.clear();
            slot.bUsed = false;
        }
}

// Puts the piece's first cell on the anchor and each further cell relative to the one before it;
// grid rows run along tray columns and entries along slots. Anchors go through the columns within
// one slot row before the next, starting at slot 1, though other cells may reach slot 0. On
// failure, or for a piece without cells, it returns false with no slot held by the piece's code.
bool TrayFit::LayoutButtom(const tagTrayPiece& piece, int nMargin)
{
    for (int nAnchorSlot = 1; nAnchorSlot < kSlots; ++nAnchorSlot)
        for (int nAnchorColumn = 0; nAnchorColumn < kColumns; ++nAnchorColumn)
        {
            if (m_vecGridLayout[nAnchorColumn][nAnchorSlot].bUsed) continue;
            bool bPlaced = false;
            bool bFailed = false;
            int kPrev = 0, ePrev = 0, cPrev = 0, rPrev = 0;
            for (std::size_t k = 0; k < piece.vecGrid.size() && !bFailed; ++k)
                for (std::size_t e = 0; e < piece.vecGrid[k].size() && !bFailed; ++e)
                {
                    if (!piece.vecGrid[k][e]) continue;
                    int c = nAnchorColumn;
                    int r = nAnchorSlot;
                    if (bPlaced)
                    {
                        const int dk = static_cast<int>(k) - kPrev;
                        c = cPrev + dk;
                        r = rPrev + (static_cast<int>(e) - ePrev);
                        // Corrects the half-cell shift when the grid row and the tray column
                        // differ in parity and the step is odd. Cell (0, 1) on column 1, slot 3
                        // puts cell (1, 1) on column 2, slot 3 + 1 = 4, so the two still touch.
                        if ((kPrev % 2) != (cPrev % 2) && dk % 2 != 0) r += kPrev % 2 == 0 ? 1 : -1;
                        // The range tests must come first, as they guard the grid access at the
                        // end of the condition.
                        if (c < 0 || c >= kColumns || r < 0 || r >= kSlots || m_vecGridLayout[c][r].bUsed)
                        {
                            bFailed = true;
                            break;
                        }
                    }
                    if (!CheckLayoutRound(piece.strCode, c, r, nMargin))
                    {
                        bFailed = true;
                        break;
                    }
                    m_bDistanceValid = false;
                    tagTraySlot& slot = m_vecGridLayout[c][r];
                    slot.nRow = static_cast<int>(k);
                    slot.nCol = static_cast<int>(e);
                    slot.strCode = piece.strCode;
                    slot.bUsed = true;
                    bPlaced = true;
                    kPrev = static_cast<int>(k);
                    ePrev = static_cast<int>(e);
                    cPrev = c;
                    rPrev = r;
                }
            if (!bFailed && bPlaced) return true;
            // Cells are marked while the attempt runs, so a failed one must be wiped before the
            // next anchor is tried.
            ClearButtomLayoutFlag(piece.strCode);
        }
    return false;
}

// Spreads the taken slots outward one step per round, one bit per slot, and stores the complement
// of each round as m_aClear[d]. A single taken slot 3 in column 0 grows after one step to slots 2
// to 4 there and slots 2 and 3 in column 1. It does nothing while the masks are still valid.
void TrayFit::UpdateDistance()
{
    if (m_bDistanceValid) return;
    constexpr unsigned kAllSlots = (1u << kSlots) - 1;
    unsigned aNear[kColumns];
    m_vecPlacedCodes.clear();
    for (int c = 0; c < kColumns; ++c)
    {
        aNear[c] = 0;
        for (int r = 0; r < kSlots; ++r)
            if (m_vecGridLayout[c][r].bUsed)
            {
                aNear[c] |= 1u << r;
                if (std::find(m_vecPlacedCodes.begin(), m_vecPlacedCodes.end(), m_vecGridLayout[c][r].strCode) ==
                    m_vecPlacedCodes.end())
                    m_vecPlacedCodes.push_back(m_vecGridLayout[c][r].strCode);
            }
    }
    for (int d = 0; d <= 3; ++d)
    {
        if (d > 0)
        {
            // One more step: a slot (c, r) touches r - 1 and r + 1 in its column and, with p = c mod 2, the slots
            // r - 1 + p and r + p of both neighbouring columns.
            unsigned aGrown[kColumns];
            // Growth goes into a second array so that every column reads the previous round;
            // updating in place would let a slot spread several columns in one step.
            for (int c = 0; c < kColumns; ++c)
            {
                unsigned nMask = aNear[c] | (aNear[c] << 1) | (aNear[c] >> 1);
                for (int nSide : {c - 1, c + 1})
                {
                    if (nSide < 0 || nSide >= kColumns) continue;
                    const unsigned nOther = aNear[nSide];
                    nMask |= c % 2 == 0 ? (nOther | (nOther << 1)) : (nOther | (nOther >> 1));
                }
                // Cuts off the bits that the left shift pushed past the last slot.
                aGrown[c] = nMask & kAllSlots;
            }
            std::copy(aGrown, aGrown + kColumns, aNear);
        }
        for (int c = 0; c < kColumns; ++c)
            m_aClear[d][c] = ~aNear[c] & kAllSlots;
    }
    m_bDistanceValid = true;
}

bool TrayFit::FindLayout(const tagTrayPiece& piece, int nMargin, bool bCommit)
{
    // Cells are gathered row by row and entry by entry, the order in which LayoutButtom chains
    // them; another order could choose another anchor.
    std::vector<std::pair<int, int>> vecCells;
    for (std::size_t k = 0; k < piece.vecGrid.size(); ++k)
        for (std::size_t e = 0; e < piece.vecGrid[k].size(); ++e)
            if (piece.vecGrid[k][e]) vecCells.emplace_back(static_cast<int>(k), static_cast<int>(e));
    return FindLayout(vecCells, piece.strCode, nMargin, bCommit);
}

bool TrayFit::FindLayout(const std::vector<std::pair<int, int>>& vecCells, const std::string& strCode, int nMargin,
                         bool bCommit)
{
    // Must run before the code lookup below, since it also refreshes m_vecPlacedCodes.
    UpdateDistance();
    if (vecCells.empty()) return false;
    const std::size_t n = vecCells.size();
    // A code that already holds slots, or a very large piece, takes the neighbour walk itself.
    if (n > 64 || std::find(m_vecPlacedCodes.begin(), m_vecPlacedCodes.end(), strCode) != m_vecPlacedCodes.end())
    {
        // The masks do not tell codes apart, while the walk ignores slots of the piece's own code,
        // so such a piece needs its grid rebuilt for LayoutButtom. The limit of 64 cells matches
        // the offset arrays below.
        tagTrayPiece piece;
        piece.strCode = strCode;
        for (const auto& [k, e] : vecCells)
        {
            if (piece.vecGrid.size() <= static_cast<std::size_t>(k)) piece.vecGrid.resize(k + 1);
            if (piece.vecGrid[k].size() <= static_cast<std::size_t>(e)) piece.vecGrid[k].resize(e + 1, 0);
            piece.vecGrid[k][e] = 1;
        }
        if (!bCommit)
        {
            // LayoutButtom marks slots as it goes, so a mere query runs on a copy and leaves this
            // tray untouched.
            TrayFit trial = *this;
            return trial.LayoutButtom(piece, nMargin);
        }
        return LayoutButtom(piece, nMargin);
    }

    // Each cell's slot relative to the anchor's slot, chaining the placement rule from cell to cell exactly as
    // the layout does; the chain depends only on the parity of the anchor's column.
    int aOffsetC[2][64];
    int aOffsetR[2][64];
    // Cells (0, 1) and (1, 1) show why both parities are needed: the second cell is offset by one
    // column and 0 slots from an even anchor column, but by one column and 1 slot from an odd one.
    for (int nParity = 0; nParity < 2; ++nParity)
    {
        int c = nParity;
        int r = 0;
        aOffsetC[nParity][0] = 0;
        aOffsetR[nParity][0] = 0;
        for (std::size_t i = 1; i < n; ++i)
        {
            const auto [kPrev, ePrev] = vecCells[i - 1];
            const int dk = vecCells[i].first - kPrev;
            const int cPrev = c;
            c += dk;
            r += vecCells[i].second - ePrev;
            if ((kPrev % 2) != (cPrev % 2 != 0 ? 1 : 0) && dk % 2 != 0) r += kPrev % 2 == 0 ? 1 : -1;
            aOffsetC[nParity][i] = c - nParity;
            aOffsetR[nParity][i] = r;
        }
    }
    // Walks of 1 to nMargin steps from a free slot reach exactly the slots within nMargin steps (for a margin of
    // 1 the start itself is not revisited, but it is free anyway), so "no other piece within the margin" is
    // "no taken slot within nMargin steps", and a taken slot itself never passes. The anchors where every cell
    // passes are the AND of the columns' masks shifted by each cell's offset.
    if (nMargin < 0 || nMargin > 3) return false;
    const unsigned* aClear = m_aClear[nMargin];
    constexpr unsigned kAllSlots = (1u << kSlots) - 1;
    unsigned aAnchors[kColumns];
    for (int nAnchorColumn = 0; nAnchorColumn < kColumns; ++nAnchorColumn)
    {
        const int nParity = nAnchorColumn % 2;
        unsigned nMask = kAllSlots & ~1u; // slot 0 is never an anchor
        for (std::size_t i = 0; i < n && nMask != 0; ++i)
        {
            const int c = nAnchorColumn + aOffsetC[nParity][i];
            const int dr = aOffsetR[nParity][i];
            // A slot offset of kSlots or more either way puts the cell outside the grid for every
            // anchor, and ruling it out also bounds the shifts below.
            if (c < 0 || c >= kColumns || dr >= kSlots || dr <= -kSlots)
            {
                nMask = 0;
                break;
            }
            // Bit a of the shifted mask tells whether slot a + dr is clear, and slots outside the
            // grid come in as 0. With dr = 1 a fully clear column 0x7F becomes 0x3F, which drops
            // anchor 6 because its cell would need slot 7.
            nMask &= (dr >= 0 ? aClear[c] >> dr : aClear[c] << -dr) & kAllSlots;
        }
        aAnchors[nAnchorColumn] = nMask;
    }
    // The scan order must match LayoutButtom's so that both settle on the same anchor.
    for (int nAnchorSlot = 1; nAnchorSlot < kSlots; ++nAnchorSlot)
        for (int nAnchorColumn = 0; nAnchorColumn < kColumns; ++nAnchorColumn)
        {
            if ((aAnchors[nAnchorColumn] & (1u << nAnchorSlot)) == 0) continue;
            const int nParity = nAnchorColumn % 2;
            if (bCommit)
            {
                // The masks have already proved every cell free and in range, so marking cannot
                // fail and needs no rollback.
                for (std::size_t i = 0; i < n; ++i)
                {
                    tagTraySlot& slot =
                        m_vecGridLayout[nAnchorColumn + aOffsetC[nParity][i]][nAnchorSlot + aOffsetR[nParity][i]];
                    slot.nRow = vecCells[i].first;
                    slot.nCol = vecCells[i].second;
                    slot.strCode = strCode;
                    slot.bUsed = true;
                }
                m_bDistanceValid = false;
            }
            return true;
        }
    return false;
}

// Pieces are never moved once placed: a single failure drops the margin and starts again from an
// empty grid, so all pieces end up with the same margin. An empty list returns 3.
int TrayFit::LayoutPieces(const std::vector<tagTrayPiece>& vecPieces)
{
    for (int nMargin = 3; nMargin >= 1; --nMargin)
    {
        ClearAll();
        bool bAll = true;
        for (const tagTrayPiece& piece : vecPieces)
            if (!LayoutButtom(piece, nMargin))
            {
                bAll = false;
                break;
            }
        if (bAll) return nMargin;
    }
    ClearAll();
    return 0;
}

int TrayFit::FitMargin(const LevelMap& vecMap)
{
    // A temporary default tray is enough, because the search depends on slots and codes and not on
    // sizes or positions.
    TrayFit fit;
    return fit.LayoutPieces(CutPieces(vecMap));
}
