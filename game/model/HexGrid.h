#pragma once
// The hexagonal offset grid shared by the board and the pieces: rows go down, odd rows sit half a cell to the
// right of even rows. These are the only places that know how the parities shift columns.

struct GridCell
{
    int nRow = -1;
    int nCol = -1;

    constexpr bool operator==(const GridCell&) const = default;
    constexpr bool operator<(const GridCell& o) const { return nRow != o.nRow ? nRow < o.nRow : nCol < o.nCol; }
};

namespace HexGrid
{
constexpr bool IsOdd(int n) { return (n & 1) != 0; }

// Board cell under piece cell (nI, nJ) when piece cell (nI0, nJ0) lies on board cell (nR0, nC0). Moving an odd
// number of rows changes the half-cell shift, and the piece's and the board's shifts differ exactly when the two
// anchor rows have different parities.
constexpr GridCell Translate(int nI0, int nJ0, int nR0, int nC0, int nI, int nJ)
{
    int k = 0;
    if (IsOdd(nI - nI0) && IsOdd(nI0) != IsOdd(nR0))
        k = IsOdd(nI0) ? -1 : +1;
    return {nR0 + (nI - nI0), nC0 + (nJ - nJ0) + k};
}

// The four diagonal neighbours of a cell.
constexpr GridCell DownRight(GridCell c) { return {c.nRow + 1, IsOdd(c.nRow) ? c.nCol + 1 : c.nCol}; }
constexpr GridCell DownLeft(GridCell c) { return {c.nRow + 1, IsOdd(c.nRow) ? c.nCol : c.nCol - 1}; }
constexpr GridCell UpLeft(GridCell c) { return {c.nRow - 1, IsOdd(c.nRow) ? c.nCol : c.nCol - 1}; }
constexpr GridCell UpRight(GridCell c) { return {c.nRow - 1, IsOdd(c.nRow) ? c.nCol + 1 : c.nCol}; }
} // namespace HexGrid
