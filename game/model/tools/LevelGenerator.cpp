#include "game/model/tools/LevelGenerator.h"

#include "game/model/tools/LevelRandom.h"
#include "game/model/tools/ToolHex.h"
#include "game/model/tools/TrayFit.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>

namespace
{
using Cells = std::vector<std::pair<int, int>>;

// A piece's shape up to translation: its cells in axial coordinates relative to its first cell, sorted.
std::vector<std::pair<int, int>> ShapeOf(const Cells& vecCells)
{
    std::vector<std::pair<int, int>> vecShape;
    for (const auto& [r, c] : vecCells)
    {
        int q = 0, a = 0;
        ToolHex::OffsetToAxial(r, c, q, a);
        vecShape.emplace_back(q, a);
    }
    std::sort(vecShape.begin(), vecShape.end());
    const auto origin = vecShape.front();
    for (auto& cell : vecShape)
    {
        cell.first -= origin.first;
        cell.second -= origin.second;
    }
    return vecShape;
}

bool IsConnected(const Cells& vecCells)
{
    if (vecCells.empty()) return false;
    std::set<std::pair<int, int>> setLeft(vecCells.begin(), vecCells.end());
    std::vector<std::pair<int, int>> vecStack = {vecCells.front()};
    setLeft.erase(vecCells.front());
    while (!vecStack.empty())
    {
        const auto [r, c] = vecStack.back();
        vecStack.pop_back();
        ToolHex::ForEachNeighbour(r, c,
                                  [&](int nr, int nc)
                                  {
                                      auto it = setLeft.find({nr, nc});
                                      if (it != setLeft.end())
                                      {
                                          vecStack.push_back(*it);
                                          setLeft.erase(it);
                                      }
                                  });
    }
    return setLeft.empty();
}

// Picks an index with probability proportional to its weight; -1 when every weight is 0.
int PickWeighted(const std::vector<double>& vecWeights, LevelRandom& random)
{
    double fTotal = 0.0;
    for (double f : vecWeights)
        fTotal += f;
    if (fTotal <= 0.0) return -1;
    double fAt = random.Unit() * fTotal;
    for (std::size_t i = 0; i < vecWeights.size(); ++i)
    {
        fAt -= vecWeights[i];
        if (fAt < 0.0 && vecWeights[i] > 0.0) return static_cast<int>(i);
    }
    for (std::size_t i = vecWeights.size(); i-- > 0;)
        if (vecWeights[i] > 0.0) return static_cast<int>(i);
    return -1;
}

// fBase to the power fExponent, exact for whole exponents and linear in between. The C library's pow may round
// differently from one system to the next; this keeps the weights, and with them the levels, the same everywhere.
double Power(double fBase, double fExponent)
{
    double f = 1.0;
    int n = static_cast<int>(fExponent);
    for (int i = 0; i < n; ++i)
        f *= fBase;
    const double fRest = fExponent - n;
    if (fRest > 0.0) f *= 1.0 + (fBase - 1.0) * fRest;
    return f;
}

// Whether a piece stays within the parameters' width and height in the tray with one more cell.
bool FitsSpan(const Cells& vecCells, int nRow, int nEntry, const tagLevelParams& params)
{
    int nMinR = nRow, nMaxR = nRow;
    int nMinY = 2 * nEntry + (nRow & 1), nMaxY = nMinY;
    for (const auto& [r, c] : vecCells)
    {
        nMinR = std::min(nMinR, r);
        nMaxR = std::max(nMaxR, r);
        nMinY = std::min(nMinY, 2 * c + (r & 1));
        nMaxY = std::max(nMaxY, 2 * c + (r & 1));
    }
    return nMaxR - nMinR + 1 <= params.nMaxRowSpan && nMaxY - nMinY <= params.nMaxHalfHeight;
}

// The cells (grid row, entry) of the tray piece a group of board cells becomes, in grid order: its bounding box,
// except that the grid starts at the even map row at or above its first row, as the tray's pairwise row
// trimming leaves it.
void TrayCellsOf(const Cells& vecCells, Cells& vecTray)
{
    int nMinR = INT_MAX, nMinC = INT_MAX;
    for (const auto& [r, c] : vecCells)
    {
        nMinR = std::min(nMinR, r);
        nMinC = std::min(nMinC, c);
    }
    const int nFirst = nMinR - (nMinR & 1);
    vecTray.clear();
    for (const auto& [r, c] : vecCells)
        vecTray.emplace_back(r - nFirst, c - nMinC);
    std::sort(vecTray.begin(), vecTray.end());
}

// Grows the pieces of one candidate board inside a box of the parameters' size, piece t getting code vecCodes[t].
// The tray lays pieces out one at a time in code order and never moves a placed one, so each piece is laid out
// as soon as it has grown, and only cells that leave it a place in the tray are grown. When a piece finds no
// shape that fits, the piece before it is grown again (depth first, within a budget of grown pieces).
class BoardGrower
{
public:
    BoardGrower(const tagLevelParams& params, const std::vector<std::string>& vecCodes, LevelRandom& random)
        : m_params(params), m_vecCodes(vecCodes), m_random(random),
          m_vecOwner(static_cast<std::size_t>(params.nMaxRows) * params.nMaxEntries, -1)
    {
    }

    // Empty when no board was found within the budget.
    std::vector<Cells> Run()
    {
        m_nBudget = m_params.nPieceTries * m_params.nPieces * 4;
        if (!Grow(0)) return {};
        return m_vecPieces;
    }

private:
    bool Inside(int r, int c) const { return r >= 0 && r < m_params.nMaxRows && c >= 0 && c < m_params.nMaxEntries; }
    int Owner(int r, int c) const { return m_vecOwner[static_cast<std::size_t>(r) * m_params.nMaxEntries + c]; }
    void SetOwner(int r, int c, int p) { m_vecOwner[static_cast<std::size_t>(r) * m_params.nMaxEntries + c] = p; }

    bool Grow(int p)
    {
        if (p == m_params.nPieces) return true;
        for (int nTry = 0; nTry < m_params.nPieceTries && m_nBudget > 0; ++nTry)
        {
            --m_nBudget;
            Cells vecCells;
            if (!GrowOne(p, vecCells)) continue;
            m_vecPieces.push_back(vecCells);
            m_vecShapes.push_back(ShapeOf(vecCells));
            if (Grow(p + 1)) return true;
            m_vecPieces.pop_back();
            m_vecShapes.pop_back();
            m_tray.ClearButtomLayoutFlag(m_vecCodes[p]);
            for (const auto& [r, c] : vecCells)
                SetOwner(r, c, -1);
        }
        return false;
    }

    // One shape for piece p, marked on the board and laid out in the tray; false (and nothing marked) if the
    // shape came out too small, repeats an earlier piece's shape or finds no tray place.
    bool GrowOne(int p, Cells& vecCells)
    {
        const int R = m_params.nMaxRows;
        const int L = m_params.nMaxEntries;
        const int nPairs = static_cast<int>(
            std::count_if(m_vecPieces.begin(), m_vecPieces.end(), [](const Cells& v) { return v.size() == 2; }));
        const int nMinSize = nPairs >= m_params.nMaxPairs ? std::max(3, m_params.nMinSize) : m_params.nMinSize;
        const int nSize = m_random.Range(nMinSize, std::max(nMinSize, m_params.nMaxSize));
        // Seed: the middle of the box for the first piece, else a free cell touching the board, preferring
        // cells with many board neighbours so the board stays compact.
        int nSeedR = 0, nSeedC = 0;
        if (p == 0)
        {
            nSeedR = m_random.Range(R / 2 - 2, R / 2 + 1);
            nSeedC = m_random.Range(L / 2 - 2, L / 2 + 1);
        }
        else
        {
            Cells vecFrontier;
            std::vector<double> vecWeights;
            for (int r = 0; r < R; ++r)
                for (int c = 0; c < L; ++c)
                {
                    if (Owner(r, c) >= 0) continue;
                    int nNear = 0;
                    ToolHex::ForEachNeighbour(r, c,
                                              [&](int nr, int nc)
                                              {
                                                  if (Inside(nr, nc) && Owner(nr, nc) >= 0) ++nNear;
                                              });
                    if (nNear == 0) continue;
                    vecFrontier.emplace_back(r, c);
                    vecWeights.push_back(static_cast<double>(nNear * nNear));
                }
            const int nPick = PickWeighted(vecWeights, m_random);
            if (nPick < 0) return false;
            nSeedR = vecFrontier[nPick].first;
            nSeedC = vecFrontier[nPick].second;
        }

        vecCells = {{nSeedR, nSeedC}};
        SetOwner(nSeedR, nSeedC, p);
        while (static_cast<int>(vecCells.size()) < nSize)
        {
            Cells vecNext;
            std::vector<double> vecWeights;
            for (const auto& [r, c] : vecCells)
                ToolHex::ForEachNeighbour(
                    r, c,
                    [&](int nr, int nc)
                    {
                        if (!Inside(nr, nc) || Owner(nr, nc) >= 0) return;
                        if (std::find(vecNext.begin(), vecNext.end(), std::make_pair(nr, nc)) != vecNext.end()) return;
                        if (!FitsSpan(vecCells, nr, nc, m_params)) return;
                        m_vecGrown = vecCells;
                        m_vecGrown.emplace_back(nr, nc);
                        TrayCellsOf(m_vecGrown, m_vecTrayCells);
                        if (!m_tray.FindLayout(m_vecTrayCells, m_vecCodes[p], m_params.nTrayMargin)) return;
                        int nOwn = 0, nBoard = 0;
                        ToolHex::ForEachNeighbour(nr, nc,
                                                  [&](int mr, int mc)
                                                  {
                                                      if (!Inside(mr, mc)) return;
                                                      if (Owner(mr, mc) == p)
                                                          ++nOwn;
                                                      else if (Owner(mr, mc) >= 0)
                                                          ++nBoard;
                                                  });
                        vecNext.emplace_back(nr, nc);
                        vecWeights.push_back(Power(static_cast<double>(nOwn), m_params.fCompact) * (1.0 + nBoard));
                    });
            const int nPick = PickWeighted(vecWeights, m_random);
            if (nPick < 0) break;
            vecCells.push_back(vecNext[nPick]);
            SetOwner(vecNext[nPick].first, vecNext[nPick].second, p);
        }

        const auto vecShape = ShapeOf(vecCells);
        if (static_cast<int>(vecCells.size()) >= nMinSize &&
            std::count(m_vecShapes.begin(), m_vecShapes.end(), vecShape) < m_params.nMaxSameShape &&
            (TrayCellsOf(vecCells, m_vecTrayCells),
             m_tray.FindLayout(m_vecTrayCells, m_vecCodes[p], m_params.nTrayMargin, true)))
            return true;
        for (const auto& [r, c] : vecCells)
            SetOwner(r, c, -1);
        return false;
    }

    const tagLevelParams& m_params;
    const std::vector<std::string>& m_vecCodes;
    LevelRandom& m_random;
    std::vector<int> m_vecOwner;
    TrayFit m_tray;
    std::vector<Cells> m_vecPieces;
    std::vector<std::vector<std::pair<int, int>>> m_vecShapes;
    int m_nBudget = 0;
    Cells m_vecGrown;     // scratch
    Cells m_vecTrayCells; // scratch
};

// Writes the pieces into a map: the board moves to entry 0 and by an even number of rows towards row 0 (so every
// piece keeps the row parity its tray layout was made with), every row padded with "-1" to the same length.
bool BuildMap(const std::vector<Cells>& vecPieces, const std::vector<std::string>& vecCodes,
              const tagLevelParams& params, LevelMap& vecMap)
{
    if (vecPieces.empty()) return false;
    int nMinR = INT_MAX, nMaxR = INT_MIN, nMinC = INT_MAX, nMaxC = INT_MIN;
    for (const Cells& vecCells : vecPieces)
        for (const auto& [r, c] : vecCells)
        {
            nMinR = std::min(nMinR, r);
            nMaxR = std::max(nMaxR, r);
            nMinC = std::min(nMinC, c);
            nMaxC = std::max(nMaxC, c);
        }
    const int nShift = nMinR - (nMinR & 1);
    const int nRows = nMaxR - nShift + 1;
    const int nEntries = nMaxC - nMinC + 1;
    if (nRows > params.nMaxRows || nEntries > params.nMaxEntries) return false;
    vecMap.assign(nRows, std::vector<std::string>(nEntries, "-1"));
    for (std::size_t p = 0; p < vecPieces.size(); ++p)
        for (const auto& [r, c] : vecPieces[p])
            vecMap[r - nShift][c - nMinC] = vecCodes[p];
    return true;
}

// A board whose first map row is empty, moved one row up: the same board without the blank first column, if its
// entries still fit. The tray layout changes with the row parity, so the caller checks it again.
bool ShiftOddRow(const LevelMap& vecMap, const tagLevelParams& params, LevelMap& vecShifted)
{
    if (vecMap.size() < 2 ||
        std::any_of(vecMap[0].begin(), vecMap[0].end(), [](const std::string& s) { return s != "-1"; }))
        return false;
    std::vector<std::pair<std::pair<int, int>, std::string>> vecCells;
    int nMinC = INT_MAX, nMaxC = INT_MIN;
    for (std::size_t r = 1; r < vecMap.size(); ++r)
        for (std::size_t c = 0; c < vecMap[r].size(); ++c)
        {
            if (vecMap[r][c] == "-1") continue;
            int q = 0, a = 0, nr = 0, nc = 0;
            ToolHex::OffsetToAxial(static_cast<int>(r), static_cast<int>(c), q, a);
            ToolHex::AxialToOffset(q - 1, a, nr, nc);
            vecCells.push_back({{nr, nc}, vecMap[r][c]});
            nMinC = std::min(nMinC, nc);
            nMaxC = std::max(nMaxC, nc);
        }
    if (vecCells.empty() || nMaxC - nMinC + 1 > params.nMaxEntries) return false;
    vecShifted.assign(vecMap.size() - 1, std::vector<std::string>(nMaxC - nMinC + 1, "-1"));
    for (const auto& [cell, strCode] : vecCells)
        vecShifted[cell.first][cell.second - nMinC] = strCode;
    return true;
}

// Better: fewer arrangements, then the wider tray margin, then the longer search (a harder level).
bool IsBetter(const tagGeneratedLevel& a, const tagGeneratedLevel& b)
{
    if (a.solve.nSolutions != b.solve.nSolutions) return a.solve.nSolutions < b.solve.nSolutions;
    if (a.nMargin != b.nMargin) return a.nMargin > b.nMargin;
    return a.solve.nNodes > b.solve.nNodes;
}
} // namespace

tagGeneratedLevel LevelGenerator::Generate(const tagLevelParams& params, uint64_t nSalt) const
{
    LevelRandom random(LevelRandom::Mix(m_nSeed, nSalt));
    // Piece t is laid out t-th in the tray, which sorts codes as text ("10" before "2").
    std::vector<std::string> vecCodes;
    for (int p = 1; p <= params.nPieces; ++p)
        vecCodes.push_back(std::to_string(p));
    std::sort(vecCodes.begin(), vecCodes.end());

    tagGeneratedLevel best;
    int nFound = 0;
    int nAttempt = 0;
    while (nAttempt < params.nMaxAttempts && nFound < params.nCandidates)
    {
        ++nAttempt;
        const std::vector<Cells> vecPieces = BoardGrower(params, vecCodes, random).Run();
        tagGeneratedLevel level;
        if (!BuildMap(vecPieces, vecCodes, params, level.vecMap)) continue;
        level.nMargin = TrayFit::FitMargin(level.vecMap);
        LevelMap vecShifted;
        if (ShiftOddRow(level.vecMap, params, vecShifted))
        {
            const int nMargin = TrayFit::FitMargin(vecShifted);
            if (nMargin >= params.nMinMargin && nMargin >= level.nMargin)
            {
                level.vecMap = std::move(vecShifted);
                level.nMargin = nMargin;
            }
        }
        if (level.nMargin < params.nMinMargin) continue;
        level.solve = LevelSolver::Count(level.vecMap, params.bUnique ? 2 : LevelSolver::kSolutionLimit);
        if (!level.solve.bValid || (params.bUnique && level.solve.nSolutions != 1)) continue;
        level.bValid = true;
        level.nPieces = params.nPieces;
        level.nRows = static_cast<int>(level.vecMap.size());
        level.nEntries = static_cast<int>(level.vecMap.front().size());
        for (const auto& vecRow : level.vecMap)
            for (const std::string& strCode : vecRow)
                level.nCells += ToolHex::IsPlayableCode(strCode) ? 1 : 0;
        ++nFound;
        if (!best.bValid || IsBetter(level, best)) best = std::move(level);
    }
    best.nAttempts = nAttempt;
    return best;
}

std::string LevelGenerator::Check(const LevelMap& vecMap, const tagLevelParams& params)
{
    if (vecMap.empty() || static_cast<int>(vecMap.size()) > params.nMaxRows)
        return "has " + std::to_string(vecMap.size()) + " map rows";
    const std::size_t nEntries = vecMap.front().size();
    if (nEntries == 0 || static_cast<int>(nEntries) > params.nMaxEntries)
        return "has " + std::to_string(nEntries) + " entries per row";
    std::map<std::string, Cells> mapPieces;
    for (std::size_t r = 0; r < vecMap.size(); ++r)
    {
        if (vecMap[r].size() != nEntries) return "row " + std::to_string(r) + " has a different length";
        for (std::size_t c = 0; c < nEntries; ++c)
            if (ToolHex::IsPlayableCode(vecMap[r][c]))
                mapPieces[vecMap[r][c]].emplace_back(static_cast<int>(r), static_cast<int>(c));
            else if (vecMap[r][c] != "-1")
                return "holds a fixed cell";
    }
    const int nPieces = static_cast<int>(mapPieces.size());
    if (params.nPieces > 0 && nPieces != params.nPieces) return "has " + std::to_string(nPieces) + " pieces";
    for (int p = 1; p <= nPieces; ++p)
        if (!mapPieces.count(std::to_string(p))) return "lacks piece code " + std::to_string(p);
    std::map<std::vector<std::pair<int, int>>, int> mapShapes;
    for (const auto& [strCode, vecCells] : mapPieces)
    {
        const int nSize = static_cast<int>(vecCells.size());
        if (nSize < params.nMinSize || nSize > params.nMaxSize)
            return "piece " + strCode + " has " + std::to_string(nSize) + " cells";
        if (!IsConnected(vecCells)) return "piece " + strCode + " is not connected";
        if (++mapShapes[ShapeOf(vecCells)] > params.nMaxSameShape)
            return "piece " + strCode + " repeats the shape of another piece";
    }
    const int nMargin = TrayFit::FitMargin(vecMap);
    if (nMargin < params.nMinMargin) return "lays out in the tray with margin " + std::to_string(nMargin);
    return {};
}
