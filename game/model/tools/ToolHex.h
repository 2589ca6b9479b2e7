#pragma once
// The hexagonal offset grid every board, piece and tray slot grid lives on: a map row is a line of cells, and
// odd rows are shifted by half a cell along the row (in the puzzle they are drawn as columns pushed down).
// Axial coordinates (q, a) = (row, entry - floor(row / 2)) turn that grid into one where moving a shape is plain
// vector addition, which is what the translation rule below spells out in offset form.

#include <string>

namespace ToolHex
{
inline bool IsPlayableCode(const std::string& strCode)
{
    return strCode != "-1" && strCode != "0";
}

inline int FloorHalf(int n)
{
    return n >= 0 ? n / 2 : -((1 - n) / 2);
}

inline void OffsetToAxial(int nRow, int nEntry, int& nQ, int& nA)
{
    nQ = nRow;
    nA = nEntry - FloorHalf(nRow);
}

inline void AxialToOffset(int nQ, int nA, int& nRow, int& nEntry)
{
    nRow = nQ;
    nEntry = nA + FloorHalf(nQ);
}

// Where cell (i, j) of a shape lands when its cell (i0, j0) lies on (r0, c0).
inline void Translate(int i0, int j0, int r0, int c0, int i, int j, int& r, int& c)
{
    r = r0 + (i - i0);
    int k = 0;
    if ((i - i0) % 2 != 0 && (i0 % 2 != 0) != (r0 % 2 != 0)) k = i0 % 2 == 0 ? 1 : -1;
    c = c0 + (j - j0) + k;
}

// The six neighbours of (r, c): the two along the row, then the two of each adjacent row (entries c and c-1
// next to an even row, c and c+1 next to an odd one).
template <class Fn> void ForEachNeighbour(int r, int c, Fn&& fnVisit)
{
    const int nSide = r % 2 == 0 ? -1 : 1;
    fnVisit(r, c - 1);
    fnVisit(r, c + 1);
    fnVisit(r - 1, c);
    fnVisit(r - 1, c + nSide);
    fnVisit(r + 1, c);
    fnVisit(r + 1, c + nSide);
}
} // namespace ToolHex
