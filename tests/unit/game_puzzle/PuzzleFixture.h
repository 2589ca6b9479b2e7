#pragma once
// A headless puzzle scene for the tray, hint and completion tests: the data-model fixture's scene (generated 80x70
// pictures, a fresh store, a 1/60 s clock) with the puzzle layout's board (680x620) and tray (700x420), a level
// read from a pack file through the game's own reader, and pieces moved only through the drag and drop.

#include "tests/unit/game_model/GameModelFixture.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace PuzzleTest
{
using namespace GameModelTest;

// nRows map rows of nLength cells, row i entirely piece i + 1: each piece a straight line of nLength cells, which
// the tray stands up as one slot column.
inline std::string Stripes(int nRows, int nLength)
{
    std::string strLine;
    for (int r = 0; r < nRows; ++r)
    {
        if (r > 0)
            strLine += ",";
        for (int c = 0; c < nLength; ++c)
            strLine += (c > 0 ? ";" : "") + std::to_string(r + 1);
    }
    return strLine;
}

struct SlotRef
{
    int nColumn = -1;
    int nSlot = -1;
    bool operator==(const SlotRef&) const = default;
};

class PuzzleFixture : public GameModelFixture
{
protected:
    static constexpr Size kBoardSize{680.0f, 620.0f};
    static constexpr Size kTraySize{700.0f, 420.0f};

    // Builds a puzzle scene in the puzzle scene's order: reset, map, board, tray, register.
    void StartPuzzle(const std::string& strMapLine, Size szTray = kTraySize)
    {
        WriteData("data/1.txt", strMapLine + "\n");
        StartLevel(1, 1, szTray);
    }
    void StartLevel(int nPack, int nLevel, Size szTray = kTraySize)
    {
        BuildScene(kBoardSize, szTray);
        DataManager& data = Data();
        data.m_nGameMode = kGameModePuzzle;
        data.m_nPack = nPack;
        data.m_nLevel = nLevel;
        data.InitSceneData();
        data.InitMapData();
        data.InitMapBlock(m_pBoard);
        data.InitButtomBlock2(m_pTray);
        data.setCallBackFunc(m_pReceiver, &EventReceiver::OnEvent);
    }

    PuzzlePlaceResult Place(int nPiece, int nRow, int nCol, int nFilter = -1)
    {
        return PlacePuzzlePiece(
            nPiece, nRow, nCol,
            [this, nFilter](eTouch ePhase, Vec2 v2World) { Data().TouchEvent(v2World, ePhase, nFilter); },
            [this](int nFrames) { Tick(nFrames); });
    }

    // The board cell that the first cell (grid order) of piece n covers in the solution: the first cell of its
    // code in map order, since the grid keeps the map's order.
    GridCell SolutionCell(int nPiece)
    {
        const std::string& strCode = Data().m_vecMoveBlock[nPiece].first.strCode;
        for (size_t r = 0; r < Data().m_vecMapBlock.size(); ++r)
            for (size_t c = 0; c < Data().m_vecMapBlock[r].size(); ++c)
                if (Data().m_vecMapBlock[r][c].IsPlayable() && Data().m_vecMapBlock[r][c].strCode == strCode)
                    return {static_cast<int>(r), static_cast<int>(c)};
        return {};
    }
    PuzzlePlaceResult PlaceOnSolution(int nPiece)
    {
        const GridCell cell = SolutionCell(nPiece);
        return Place(nPiece, cell.nRow, cell.nCol);
    }

    std::vector<SlotRef> SlotsOf(const std::string& strCode)
    {
        std::vector<SlotRef> vec;
        const auto& grid = Data().m_vecGridLayout;
        for (size_t c = 0; c < grid.size(); ++c)
            for (size_t r = 0; r < grid[c].size(); ++r)
                if (grid[c][r].bUsed && grid[c][r].strCode == strCode)
                    vec.push_back({static_cast<int>(c), static_cast<int>(r)});
        return vec;
    }
    int UsedSlots()
    {
        int n = 0;
        for (const auto& vecColumn : Data().m_vecGridLayout)
            for (const tagGridLayout& slot : vecColumn)
                n += slot.bUsed ? 1 : 0;
        return n;
    }

    // Fewest neighbour steps between two slots of different pieces (walking through any slot of the grid); a
    // large number when fewer than two pieces hold slots. Margin m means at least m + 1 steps.
    int MinPieceDistance()
    {
        const auto& grid = Data().m_vecGridLayout;
        const int nColumns = static_cast<int>(grid.size());
        int nBest = 1000;
        for (int c0 = 0; c0 < nColumns; ++c0)
            for (int r0 = 0; r0 < DataManager::kTraySlots; ++r0)
            {
                if (!grid[c0][r0].bUsed)
                    continue;
                std::vector<int> vecDist(static_cast<size_t>(nColumns * DataManager::kTraySlots), -1);
                std::deque<SlotRef> queue{{c0, r0}};
                vecDist[c0 * DataManager::kTraySlots + r0] = 0;
                while (!queue.empty())
                {
                    const SlotRef s = queue.front();
                    queue.pop_front();
                    const int d = vecDist[s.nColumn * DataManager::kTraySlots + s.nSlot];
                    const tagGridLayout& slot = grid[s.nColumn][s.nSlot];
                    if (slot.bUsed && slot.strCode != grid[c0][r0].strCode)
                    {
                        nBest = std::min(nBest, d);
                        continue;
                    }
                    const int p = s.nColumn % 2;
                    const int aC[6] = {s.nColumn, s.nColumn + 1, s.nColumn + 1, s.nColumn, s.nColumn - 1, s.nColumn - 1};
                    const int aR[6] = {s.nSlot - 1, s.nSlot - 1 + p, s.nSlot + p, s.nSlot + 1, s.nSlot + p, s.nSlot - 1 + p};
                    for (int i = 0; i < 6; ++i)
                    {
                        if (aC[i] < 0 || aC[i] >= nColumns || aR[i] < 0 || aR[i] >= DataManager::kTraySlots)
                            continue;
                        int& rDist = vecDist[aC[i] * DataManager::kTraySlots + aR[i]];
                        if (rDist < 0)
                        {
                            rDist = d + 1;
                            queue.push_back({aC[i], aR[i]});
                        }
                    }
                }
            }
        return nBest;
    }

    // Runs frames until event 1 has come or nMax frames have passed; the frames run.
    int TickUntilSolved(int nMax)
    {
        int n = 0;
        while (n < nMax && m_pReceiver->Count(kEventLevelSolved) == 0)
        {
            Tick();
            ++n;
        }
        return n;
    }

    // The sprites of the board node drawn at the hint's order.
    int HintSpritesOnBoard()
    {
        int n = 0;
        for (const Node* pChild : m_pBoard->GetChildren())
            n += pChild->GetLocalZOrder() == 4 ? 1 : 0;
        return n;
    }
};
} // namespace PuzzleTest
