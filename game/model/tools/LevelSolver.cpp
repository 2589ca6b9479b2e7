/*
 * Counts in how many ways a level's pieces, moved but never turned, cover its board exactly. Count
 * numbers the playable cells, merges pieces of equal shape and works out a bit mask for each shape
 * at each cell where it fits. Run then searches depth first over those masks: it takes the lowest
 * empty cell, tries each shape left there and undoes the placement afterwards. The placements made
 * on the way are the search steps reported with the count.
 */
#include "game/model/tools/LevelSolver.h"

#include "game/model/tools/ToolHex.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
// A set of up to 128 board cells: a holds cells 0 to 63, b the rest. Cell 70 is bit 70 & 63 = 6 of
// b.
struct tagMask
{
    uint64_t a = 0;
    uint64_t b = 0;

    void Set(int n) { (n < 64 ? a : b) |= uint64_t{1} << (n & 63); }
    bool Overlaps(const tagMask& o) const { return (a & o.a) != 0 || (b & o.b) != 0; }
    void Add(const tagMask& o)
    {
        a |= o.a;
        b |= o.b;
    }
    // Undoes Add only if the two sets were disjoint, which Run checks before it adds; otherwise
    // cells of an earlier piece would be cleared too.
    void Remove(const tagMask& o)
    {
        a &= ~o.a;
        b &= ~o.b;
    }
};

struct tagSearch
{
    int nCells = 0;
    int nPieces = 0;
    // vecPlace[piece * nCells + cell]: the cells the piece covers with its first cell on that board cell.
    std::vector<tagMask> vecPlace;
    // Needed beside the mask: a placement that does not fit keeps an empty mask, which overlaps
    // nothing and would pass as free.
    std::vector<char> vecCanPlace;
    tagMask full;
    tagMask filled;
    // Copies of each shape still to be placed.
    std::vector<int> vecLeft;
    int nLimit = 0;
    int nSolutions = 0;
    int64_t nNodes = 0;

    int FirstEmpty() const
    {
        // The zero tests must come first, as __builtin_ctzll is undefined for 0.
        const uint64_t nFreeA = full.a & ~filled.a;
        if (nFreeA) return __builtin_ctzll(nFreeA);
        const uint64_t nFreeB = full.b & ~filled.b;
        if (nFreeB) return 64 + __builtin_ctzll(nFreeB);
        return -1;
    }

    // Leaves filled and vecLeft as it found them. A full board needs no check for leftover pieces,
    // since the pieces together have exactly as many cells as the board.
    void Run()
    {
        const int nCell = FirstEmpty();
        if (nCell < 0)
        {
            ++nSolutions;
            return;
        }
        // Reaching the limit ends the loops of all outer calls too, so nNodes then covers only
        // part of the search.
        for (int p = 0; p < nPieces && nSolutions < nLimit; ++p)
        {
            if (vecLeft[p] == 0) continue;
            const std::size_t nAt = static_cast<std::size_t>(p) * nCells + nCell;
            if (!vecCanPlace[nAt] || vecPlace[nAt].Overlaps(filled)) continue;
            ++nNodes;
            --vecLeft[p];
            filled.Add(vecPlace[nAt]);
            Run();
            filled.Remove(vecPlace[nAt]);
            ++vecLeft[p];
        }
    }
};
} // namespace

tagSolveResult LevelSolver::Count(const LevelMap& vecMap, int nLimit)
{
    tagSolveResult result;
    // Board cells in grid order; that order survives every translation, so the first empty cell can only be
    // covered by the first cell of the piece placed on it.
    std::vector<std::vector<int>> vecIndex(vecMap.size());
    std::map<std::string, std::vector<std::pair<int, int>>> mapPieces;
    int nCells = 0;
    for (std::size_t r = 0; r < vecMap.size(); ++r)
    {
        vecIndex[r].assign(vecMap[r].size(), -1);
        for (std::size_t c = 0; c < vecMap[r].size(); ++c)
            if (ToolHex::IsPlayableCode(vecMap[r][c]))
            {
                vecIndex[r][c] = nCells++;
                mapPieces[vecMap[r][c]].emplace_back(static_cast<int>(r), static_cast<int>(c));
            }
    }
    if (nCells == 0 || nCells > kMaxCells) return result;

    // Pieces of one shape are interchangeable: the search places shapes, each as often as the level has it.
    std::vector<std::vector<std::pair<int, int>>> vecShapes;
    std::vector<std::vector<std::pair<int, int>>> vecShapeCells;
    std::vector<int> vecCount;
    for (const auto& [strCode, vecPieceCells] : mapPieces)
    {
        // Axial differences stay the same wherever a piece lies, while row and entry differences
        // change with row parity. Cells were collected in grid order, so equal shapes give equal
        // lists.
        std::vector<std::pair<int, int>> vecShape;
        for (const auto& [r, c] : vecPieceCells)
        {
            int q = 0, a = 0, q0 = 0, a0 = 0;
            ToolHex::OffsetToAxial(r, c, q, a);
            ToolHex::OffsetToAxial(vecPieceCells.front().first, vecPieceCells.front().second, q0, a0);
            vecShape.emplace_back(q - q0, a - a0);
        }
        const auto it = std::find(vecShapes.begin(), vecShapes.end(), vecShape);
        // Two pieces of one shape count as one shape with two copies; otherwise swapping them
        // would double the solutions.
        if (it != vecShapes.end())
            ++vecCount[it - vecShapes.begin()];
        else
        {
            vecShapes.push_back(std::move(vecShape));
            vecShapeCells.push_back(vecPieceCells);
            vecCount.push_back(1);
        }
    }

    tagSearch search;
    search.nCells = nCells;
    search.nPieces = static_cast<int>(vecShapes.size());
    search.vecPlace.assign(static_cast<std::size_t>(search.nPieces) * nCells, {});
    search.vecCanPlace.assign(static_cast<std::size_t>(search.nPieces) * nCells, 0);
    search.vecLeft = vecCount;
    search.nLimit = nLimit;
    for (int n = 0; n < nCells; ++n)
        search.full.Set(n);

    for (int p = 0; p < search.nPieces; ++p)
    {
        const auto& vecPieceCells = vecShapeCells[p];
        const auto [i0, j0] = vecPieceCells.front();
        for (std::size_t r0 = 0; r0 < vecMap.size(); ++r0)
            for (std::size_t c0 = 0; c0 < vecMap[r0].size(); ++c0)
            {
                if (vecIndex[r0][c0] < 0) continue;
                tagMask mask;
                bool bFits = true;
                for (const auto& [i, j] : vecPieceCells)
                {
                    int r = 0, c = 0;
                    ToolHex::Translate(i0, j0, static_cast<int>(r0), static_cast<int>(c0), i, j, r, c);
                    // The row is tested before vecMap[r] is read. Holes in the board reject a
                    // placement just as its edges do.
                    if (r < 0 || r >= static_cast<int>(vecMap.size()) || c < 0 ||
                        c >= static_cast<int>(vecMap[r].size()) || vecIndex[r][c] < 0)
                    {
                        bFits = false;
                        break;
                    }
                    mask.Set(vecIndex[r][c]);
                }
                if (!bFits) continue;
                // With 30 cells, shape 2 on cell 5 is stored at 2 * 30 + 5 = 65.
                const std::size_t nAt = static_cast<std::size_t>(p) * nCells + vecIndex[r0][c0];
                search.vecPlace[nAt] = mask;
                search.vecCanPlace[nAt] = 1;
            }
    }
    search.Run();
    result.bValid = true;
    result.nSolutions = search.nSolutions;
    // Also true when exactly nLimit solutions exist. With a limit of 2, one solution leaves it
    // false and is proven unique.
    result.bLimitReached = search.nSolutions >= nLimit;
    result.nNodes = search.nNodes;
    return result;
}
