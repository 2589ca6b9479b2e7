#pragma once
// An independent model of the arcade rules for the property and crash tests: cells in doubled columns
// (x2 = 2 * column + row parity), where a piece moves by plain addition and a diagonal is a constant x2 - row or
// x2 + row. It shares no code with the game's rules.

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ArcadeReference
{
using Shape = std::vector<std::vector<std::string>>;
using Cell = std::pair<int, int>;

constexpr int kVoid = -2;
constexpr int kEmpty = -1;

inline bool IsCellCode(const std::string& s) { return s != "-1" && s != "0"; }

// Colours per board entry: kVoid for entries that are not playable, kEmpty, or 0..9.
struct Board
{
    std::vector<std::vector<int>> vecColour;

    bool Free(int r, int c) const
    {
        return r >= 0 && r < static_cast<int>(vecColour.size()) && c >= 0 &&
               c < static_cast<int>(vecColour[r].size()) && vecColour[r][c] == kEmpty;
    }
};

inline std::vector<Cell> ShapeCells(const Shape& shape)
{
    std::vector<Cell> vec;
    for (size_t i = 0; i < shape.size(); ++i)
        for (size_t j = 0; j < shape[i].size(); ++j)
            if (IsCellCode(shape[i][j]))
                vec.emplace_back(static_cast<int>(i), static_cast<int>(j));
    return vec;
}

// The board cells under the piece when its first cell lies on (r0, c0); empty when it does not fit.
inline std::vector<Cell> Placement(const Board& board, const Shape& shape, int r0, int c0)
{
    const std::vector<Cell> vecCells = ShapeCells(shape);
    if (vecCells.empty())
        return {};
    const auto [i0, j0] = vecCells.front();
    const int dY = r0 - i0;
    const int dX = (2 * c0 + (r0 & 1)) - (2 * j0 + (i0 & 1));
    std::vector<Cell> vecOut;
    for (const auto& [i, j] : vecCells)
    {
        const int r = i + dY;
        const int x2 = 2 * j + (i & 1) + dX;
        const int c = (x2 - (r & 1)) / 2;
        if (!board.Free(r, c))
            return {};
        vecOut.emplace_back(r, c);
    }
    return vecOut;
}

inline std::vector<Cell> AllPlacements(const Board& board, const Shape& shape)
{
    std::vector<Cell> vec;
    for (size_t r = 0; r < board.vecColour.size(); ++r)
        for (size_t c = 0; c < board.vecColour[r].size(); ++c)
            if (!Placement(board, shape, static_cast<int>(r), static_cast<int>(c)).empty())
                vec.emplace_back(static_cast<int>(r), static_cast<int>(c));
    return vec;
}

// Places the cells, clears every completed line and returns the points of the drop (cells + line bonus).
inline int Drop(Board& board, const std::vector<Cell>& vecCells, int nColour, int* pLines = nullptr)
{
    for (const auto& [r, c] : vecCells)
        board.vecColour[r][c] = nColour;
    const int R = static_cast<int>(board.vecColour.size());
    int nLines = 0;
    std::set<Cell> setClear;
    // Rows.
    for (int r = 0; r < R; ++r)
    {
        bool bFull = true;
        for (int v : board.vecColour[r])
            bFull = bFull && v != kEmpty;
        if (!bFull)
            continue;
        ++nLines;
        for (int c = 0; c < static_cast<int>(board.vecColour[r].size()); ++c)
            if (board.vecColour[r][c] != kVoid)
                setClear.insert({r, c});
    }
    // Diagonals: a complete one counts once for each end (first row, last row) it reaches with a playable cell.
    for (int nDirection = 0; nDirection < 2; ++nDirection)
    {
        std::set<int> setKeys;
        auto key = [&](int r, int c) { return nDirection == 0 ? (2 * c + (r & 1)) - r : (2 * c + (r & 1)) + r; };
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < static_cast<int>(board.vecColour[r].size()); ++c)
                setKeys.insert(key(r, c));
        for (int k : setKeys)
        {
            bool bFull = true, bFirst = false, bLast = false;
            std::vector<Cell> vecLine;
            for (int r = 0; r < R; ++r)
                for (int c = 0; c < static_cast<int>(board.vecColour[r].size()); ++c)
                {
                    if (key(r, c) != k || board.vecColour[r][c] == kVoid)
                        continue;
                    bFull = bFull && board.vecColour[r][c] != kEmpty;
                    bFirst = bFirst || r == 0;
                    bLast = bLast || r == R - 1;
                    vecLine.emplace_back(r, c);
                }
            if (!bFull || vecLine.empty())
                continue;
            const int nCount = R == 1 ? (bFirst ? 1 : 0) : (bFirst ? 1 : 0) + (bLast ? 1 : 0);
            if (nCount == 0)
                continue;
            nLines += nCount;
            setClear.insert(vecLine.begin(), vecLine.end());
        }
    }
    for (const auto& [r, c] : setClear)
        board.vecColour[r][c] = kEmpty;
    if (pLines != nullptr)
        *pLines = nLines;
    return static_cast<int>(vecCells.size()) + 5 * nLines * (nLines + 1);
}
} // namespace ArcadeReference
