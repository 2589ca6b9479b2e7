#include "game/model/Relive.h"

#include "engine/core/Log.h"
#include "engine/store/Random.h"
#include "engine/store/SettingsStore.h"
#include "game/model/DataManager.h"
#include "game/model/HexGrid.h"

#include <algorithm>
#include <set>

namespace
{
// The relive's draws on the nine-row board: a row 0..8 and a diagonal starting in columns 2..6 of the first or the
// last row; both are narrowed to the board at hand.
constexpr int kDiagonalKinds = 5;
constexpr int kFirstStartColumn = 2;
constexpr int kLastStartColumn = 6;

bool IsOccupied(const DataManager& data, GridCell p)
{
    if (p.nRow < 0 || p.nRow >= static_cast<int>(data.m_vecMapBlock.size()) || p.nCol < 0 ||
        p.nCol >= static_cast<int>(data.m_vecMapBlock[p.nRow].size()))
        return false;
    const tagBlockData& cell = data.m_vecMapBlock[p.nRow][p.nCol];
    return cell.IsPlayable() && cell.bFilled;
}

class CellList
{
public:
    void Add(GridCell p)
    {
        if (m_setSeen.insert(p).second) m_vecCells.emplace_back(p.nRow, p.nCol);
    }
    std::vector<std::pair<int, int>> m_vecCells;

private:
    std::set<GridCell> m_setSeen;
};

// One pass: a random row and a random diagonal from the first or the last row.
void DrawPass(const DataManager& data, CellList& list)
{
    const int R = static_cast<int>(data.m_vecMapBlock.size());
    const int k = Random::Int(0, kDiagonalKinds - 1);
    const int r = Random::Int(0, R - 1);
    for (int c = 0; c < static_cast<int>(data.m_vecMapBlock[r].size()); ++c)
        if (IsOccupied(data, {r, c})) list.Add({r, c});

    const bool bFromFirst = k <= 2;
    const int nStartRow = bFromFirst ? 0 : R - 1;
    const int nLength = static_cast<int>(data.m_vecMapBlock[nStartRow].size());
    if (nLength == 0) return;
    const int nHi = std::min(kLastStartColumn, nLength - 1);
    const int nLo = std::min(kFirstStartColumn, nHi);
    const int c0 = Random::Int(nLo, nHi);

    GridCell (*fnStep)(GridCell) = nullptr;
    switch (k)
    {
    case 0:
    case 2:
        fnStep = &HexGrid::DownRight;
        break;
    case 1:
        fnStep = &HexGrid::DownLeft;
        break;
    case 3:
        fnStep = &HexGrid::UpLeft;
        break;
    default:
        fnStep = &HexGrid::UpRight;
        break;
    }
    auto inBoard = [&](GridCell p) {
        return p.nRow >= 0 && p.nRow < R && p.nCol >= 0 && p.nCol < static_cast<int>(data.m_vecMapBlock[p.nRow].size());
    };
    // Every step changes the row by one, so a walk leaves the board after at most R cells.
    for (GridCell p{nStartRow, c0}; inBoard(p); p = fnStep(p))
        if (IsOccupied(data, p)) list.Add(p);
}

void SetFilled(DataManager& data, const std::vector<std::pair<int, int>>& vecCells, bool bFilled)
{
    for (const auto& [r, c] : vecCells)
        data.m_vecMapBlock[r][c].bFilled = bFilled;
}
} // namespace

ReliveDraw DrawReliveCells(DataManager& data, int nMaxRounds)
{
    ReliveDraw draw;
    if (data.m_vecMapBlock.empty()) return draw;
    CellList list;
    for (int nRound = 0; nRound < nMaxRounds && !draw.bFits; ++nRound)
    {
        for (int nPass = 0; nPass < 2; ++nPass)
        {
            DrawPass(data, list);
            ++draw.nPasses;
        }
        SetFilled(data, list.m_vecCells, false);
        draw.bFits = !data.DisableMove();
    }
    if (!draw.bFits)
    {
        // The draws ran out: take the whole board, which is the most a relive can give.
        for (int r = 0; r < static_cast<int>(data.m_vecMapBlock.size()); ++r)
            for (int c = 0; c < static_cast<int>(data.m_vecMapBlock[r].size()); ++c)
                if (IsOccupied(data, {r, c})) list.Add({r, c});
        SetFilled(data, list.m_vecCells, false);
        draw.bClearedAll = true;
        draw.bFits = !data.DisableMove();
    }
    if (!draw.bFits)
    {
        // Not even an empty board takes a piece: the game stays as it ended.
        SetFilled(data, list.m_vecCells, true);
        data.DisableMove();
        list.m_vecCells.clear();
    }
    draw.vecCells = std::move(list.m_vecCells);
    return draw;
}

void ReliveGame(DataManager& data)
{
    ReliveDraw draw = DrawReliveCells(data);
    if (!draw.bFits)
    {
        LOG_WARN("arcade", "relive: no tray piece fits even on an empty board; the game stays over");
        data.RaiseEvent(kEventSweepDone);
        return;
    }
    LOG_INFO("arcade", "relive: %zu cells cleared in %d passes%s", draw.vecCells.size(), draw.nPasses,
             draw.bClearedAll ? " (the whole board)" : "");
    if (draw.vecCells.empty())
    {
        // Nothing to fly off: un-grey straight away.
        data.m_bGameOver = false;
        data.Block2Gray(false);
        return;
    }
    // The score the relive gives back and the board it clears are one commit: a game killed afterwards resumes
    // the relived board, not the full one with its score.
    SettingsStore::Batch batch;
    data.RemoveAction(draw.vecCells, 0, [&data]() { data.Block2Gray(false); });
    data.m_bGameOver = false;
    data.SaveGameState();
}

void DataManager::ReliveGame()
{
    ::ReliveGame(*this);
}
