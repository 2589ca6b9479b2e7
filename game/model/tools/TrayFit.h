#pragma once
// The puzzle tray's slot-grid layout as pure code: the pieces are cut out of a level's solution, trimmed, and
// placed one after another on a grid of 21 columns by 7 slots so that no two pieces come closer than a margin
// of free slots (3, else 2, else 1). The level generator uses it to keep only levels whose tray lays out with
// room to spare; the numbers and the order of every try are the ones the game's tray uses.

#include "engine/core/Math.h"
#include "game/model/tools/ToolText.h"

#include <string>
#include <vector>

// One slot of the tray grid: the piece cell it holds (row and entry in that piece's grid) or -1 when free.
struct tagTraySlot
{
    int nRow = -1;
    int nCol = -1;
    std::string strCode;
    bool bUsed = false;
    Vec2 v2Pos;
};

// A piece cut from a solution: its code and its grid (rows of the board, true where the piece has a cell).
struct tagTrayPiece
{
    std::string strCode;
    std::vector<std::vector<char>> vecGrid;
};

class TrayFit
{
public:
    static constexpr int kColumns = 21;
    static constexpr int kSlots = 7;
    // The puzzle scene's tray node and the piece cell picture.
    static constexpr Size kTraySize = {700.0f, 420.0f};
    static constexpr Size kCellSize = {80.0f, 70.0f};

    explicit TrayFit(Size szTray = kTraySize, Size szCell = kCellSize, float fGapX = 0.2f, float fGapY = 0.1f);

    // Scale of the piece cells in the tray (the tighter of the width and the height limit).
    float GetScale() const { return m_fScale; }
    Size GetCellSize() const { return m_szCell * m_fScale; }
    Vec2 GetSlotPosition(int nColumn, int nSlot) const;

    // The pieces of a solution in tray order: one per distinct playable code, codes sorted byte-wise ("10"
    // before "2"), each grid trimmed. Shorter map rows count as padded with empty entries.
    static std::vector<tagTrayPiece> CutPieces(const LevelMap& vecMap);
    // Removes empty leading and trailing columns, then empty rows two at a time so row parity is kept.
    static void TrimPiece(tagTrayPiece& piece);

    // Lays out every piece with margin 3, else 2, else 1; returns the margin that worked, or 0 when even margin 1
    // fails (the grid is then empty).
    int LayoutPieces(const std::vector<tagTrayPiece>& vecPieces);
    // Margin LayoutPieces reaches for the level's pieces.
    static int FitMargin(const LevelMap& vecMap);

    bool LayoutButtom(const tagTrayPiece& piece, int nMargin);
    // The same search answered from masks of the slots near taken ones instead of the neighbour-by-neighbour
    // walk; it marks nothing unless bCommit is set. Gives the result LayoutButtom would give (for a code that
    // already holds slots it is LayoutButtom); the level generator asks it many times per piece.
    bool FindLayout(const tagTrayPiece& piece, int nMargin, bool bCommit = false);
    // The same for a piece given as its cells (row, entry), non-negative and in grid order.
    bool FindLayout(const std::vector<std::pair<int, int>>& vecCells, const std::string& strCode, int nMargin,
                    bool bCommit = false);
    bool CheckLayoutRound(const std::string& strCode, int nColumn, int nSlot, int nDepth) const;
    void ClearButtomLayoutFlag(const std::string& strCode);
    void ClearAll();

    // The six tray neighbours of (c, r) in the order they are checked; those outside the grid are left out.
    template <class Fn> static void ForEachTrayNeighbour(int c, int r, Fn&& fnVisit)
    {
        const int p = c % 2;
        const int aColumn[6] = {c, c + 1, c + 1, c, c - 1, c - 1};
        const int aSlot[6] = {r - 1, r - 1 + p, r + p, r + 1, r + p, r - 1 + p};
        for (int i = 0; i < 6; ++i)
            if (aColumn[i] >= 0 && aColumn[i] < kColumns && aSlot[i] >= 0 && aSlot[i] < kSlots)
                fnVisit(aColumn[i], aSlot[i]);
    }

    // Columns of slots, left to right; slots top to bottom.
    const std::vector<std::vector<tagTraySlot>>& GetGrid() const { return m_vecGridLayout; }

private:
    Size m_szTray;
    Size m_szCell;
    float m_fScale = 1.0f;
    float m_fGapX = 0.0f;
    float m_fGapY = 0.0f;
    std::vector<std::vector<tagTraySlot>> m_vecGridLayout;
    // Per margin d (0 to 3) and column, bit r set when slot r lies more than d steps from every taken slot
    // (walking inside the grid); rebuilt when slots change, with the codes that hold slots.
    unsigned m_aClear[4][kColumns] = {};
    std::vector<std::string> m_vecPlacedCodes;
    bool m_bDistanceValid = false;
    void UpdateDistance();
};
