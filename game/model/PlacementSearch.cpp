// Where a dragged piece would land, which tray pieces still fit anywhere, and the grey sweep at game over.

#include "engine/action/Actions.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "engine/store/Random.h"
#include "game/model/DataManager.h"

#include <cmath>

namespace
{
// Delay between one row or column of the grey sweep and the next: the line three steps in starts
// after 0.24 seconds.
constexpr float kSweepStepSeconds = 0.08f;
constexpr uint8_t kOpacityDisabled = 128;
constexpr uint8_t kOpacityEnabled = 255;

// The first cell of a grid in grid order, or false.
bool FindFirstCell(const MoveGrid& grid, int& rI, int& rJ)
{
    for (size_t i = 0; i < grid.size(); ++i)
        for (size_t j = 0; j < grid[i].size(); ++j)
            if (grid[i][j].IsCell())
            {
                rI = static_cast<int>(i);
                rJ = static_cast<int>(j);
                return true;
            }
    // rI and rJ are left untouched here, so a caller may use them only after true.
    return false;
}
} // namespace

// Callers pass targets computed by HexGrid::Translate without checking them, so both bounds are
// tested before the board is indexed. The column is tested against its own row because rows may
// differ in length.
bool DataManager::IsFreeTarget(int nRow, int nCol) const
{
    if (nRow < 0 || nRow >= static_cast<int>(m_vecMapBlock.size()))
        return false;
    const auto& vecRow = m_vecMapBlock[nRow];
    if (nCol < 0 || nCol >= static_cast<int>(vecRow.size()))
        return false;
    return vecRow[nCol].IsFreeTarget();
}

// Only one cell of the dragged piece is matched to the board by position; the others follow from
// it by grid steps. The targets are rebuilt from nothing on each call, and ShowMoveFind then shows
// them and gives the verdict.
bool DataManager::CheckMoveBlock()
{
    if (m_nMoveIndex < 0 || m_nMoveIndex >= static_cast<int>(m_vecMoveBlock.size()) || m_pMapNode == nullptr)
        return false;
    ClearMoveFind();
    MoveGrid& grid = m_vecMoveBlock[m_nMoveIndex].second;

    // Anchor: the first piece cell, in grid order, whose centre lies within the half size of a free board cell.
    bool bAnchored = false;
    int nI0 = 0, nJ0 = 0, nR0 = 0, nC0 = 0;
    for (size_t i = 0; i < grid.size(); ++i)
    {
        for (size_t j = 0; j < grid[i].size(); ++j)
        {
            tagBlockMoveData& cell = grid[i][j];
            if (!cell.IsCell())
                continue;
            // Later cells ignore their own screen position, so the piece keeps its shape on the
            // board. A cell whose target is taken or off the board stays at -1, as do cells passed
            // over before the anchor, and one such cell is enough for ShowMoveFind to refuse the
            // piece.
            if (bAnchored)
            {
                const GridCell target =
                    HexGrid::Translate(nI0, nJ0, nR0, nC0, static_cast<int>(i), static_cast<int>(j));
                if (IsFreeTarget(target.nRow, target.nCol))
                {
                    cell.nRow = target.nRow;
                    cell.nCol = target.nCol;
                }
                continue;
            }
            const Node* pParent = cell.pBlock->GetParent();
            // The piece and the board hang under different nodes, so their positions can be
            // compared only after going through world space.
            const Vec2 v2World =
                pParent != nullptr ? pParent->ConvertToWorldSpace(cell.pBlock->GetPosition()) : cell.pBlock->GetPosition();
            const Vec2 p = m_pMapNode->ConvertToNodeSpace(v2World);
            // The break below leaves only the column loop; the bAnchored test here ends the row
            // loop as well.
            for (size_t r = 0; r < m_vecMapBlock.size() && !bAnchored; ++r)
            {
                for (size_t c = 0; c < m_vecMapBlock[r].size(); ++c)
                {
                    const tagBlockData& board = m_vecMapBlock[r][c];
                    if (!board.IsFreeTarget())
                        continue;
                    const Vec2 b = board.pTop->GetPosition();
                    const Size s = board.pTop->GetContentSize();
                    // For a board cell 80 wide and 70 high, the piece centre may be up to 40 off
                    // sideways and 35 off vertically, limits included. If two cells would accept
                    // it, the first in row order wins.
                    if (std::fabs(p.x - b.x) <= s.width * 0.5f && std::fabs(p.y - b.y) <= s.height * 0.5f)
                    {
                        cell.nRow = static_cast<int>(r);
                        cell.nCol = static_cast<int>(c);
                        nI0 = static_cast<int>(i);
                        nJ0 = static_cast<int>(j);
                        nR0 = cell.nRow;
                        nC0 = cell.nCol;
                        bAnchored = true;
                        break;
                    }
                }
            }
        }
    }
    return ShowMoveFind();
}

// A cell without a target makes the result false but does not end the loop, so previews still
// appear under the cells that do have one. The board is indexed without a bounds check, which
// relies on targets having passed IsFreeTarget.
bool DataManager::ShowMoveFind()
{
    if (m_nMoveIndex < 0 || m_nMoveIndex >= static_cast<int>(m_vecMoveBlock.size()))
        return false;
    MoveBlock& piece = m_vecMoveBlock[m_nMoveIndex];
    bool bResult = true;
    for (auto& vecRow : piece.second)
    {
        for (tagBlockMoveData& cell : vecRow)
        {
            if (!cell.IsCell())
                continue;
            if (!cell.HasTarget())
            {
                bResult = false;
                continue;
            }
            const tagBlockData& board = m_vecMapBlock[cell.nRow][cell.nCol];
            if (cell.pFind != nullptr)
            {
                // The preview is positioned in tray coordinates, whereas pTop holds a board
                // position.
                cell.pFind->SetPosition(BoardToTray(board.pTop->GetPosition()));
                cell.pFind->SetVisible(true);
            }
            // The tutorial accepts its piece only on the cells it marked.
            if (m_bTutorial && board.strCode != piece.first.strCode)
                bResult = false;
        }
    }
    return bResult;
}

// Must run before a new search: CheckMoveBlock writes a target only where it finds one, so without
// this reset a cell would keep the target of an earlier drag position.
void DataManager::ClearMoveFind()
{
    if (m_nMoveIndex < 0 || m_nMoveIndex >= static_cast<int>(m_vecMoveBlock.size()))
        return;
    for (auto& vecRow : m_vecMoveBlock[m_nMoveIndex].second)
    {
        for (tagBlockMoveData& cell : vecRow)
        {
            if (cell.pFind != nullptr)
                cell.pFind->SetVisible(false);
            cell.nRow = -1;
            cell.nCol = -1;
        }
    }
}

// Lays the slot's first cell on the given board cell and shifts the rest with it, stopping at the
// first one that is blocked. Targets written before that stay in the cells, so they mean nothing
// after false.
bool DataManager::TryPlaceSlot(int nSlot, int nRow, int nCol)
{
    if (nSlot < 0 || nSlot >= static_cast<int>(m_vecMoveBlock.size()))
        return false;
    MoveGrid& grid = m_vecMoveBlock[nSlot].second;
    int nI0 = 0, nJ0 = 0;
    if (!FindFirstCell(grid, nI0, nJ0))
        return true; // nothing of it can fail
    for (size_t i = 0; i < grid.size(); ++i)
    {
        for (size_t j = 0; j < grid[i].size(); ++j)
        {
            tagBlockMoveData& cell = grid[i][j];
            if (!cell.IsCell())
                continue;
            const GridCell target = HexGrid::Translate(nI0, nJ0, nRow, nCol, static_cast<int>(i), static_cast<int>(j));
            if (!IsFreeTarget(target.nRow, target.nCol))
                return false;
            cell.nRow = target.nRow;
            cell.nCol = target.nCol;
        }
    }
    return true;
}

// Returns true when no slot fits anywhere. A fitting piece must have its first cell on some free
// board cell, so trying that cell on each free one covers all placements. Slots start disabled,
// and the first success enables them.
bool DataManager::DisableMove()
{
    for (MoveBlock& slot : m_vecMoveBlock)
        slot.first.bDisable = true;

    for (size_t r = 0; r < m_vecMapBlock.size(); ++r)
    {
        for (size_t c = 0; c < m_vecMapBlock[r].size(); ++c)
        {
            if (!m_vecMapBlock[r][c].IsFreeTarget())
                continue;
            for (size_t nSlot = 0; nSlot < m_vecMoveBlock.size(); ++nSlot)
            {
                MoveBlock& slot = m_vecMoveBlock[nSlot];
                if (!slot.first.bDisable)
                    continue;
                // TryPlaceSlot reports true for a grid without cells, so an empty slot is skipped
                // here to keep it from counting as a piece that fits.
                if (slot.second.empty() || slot.second.front().empty())
                    continue;
                if (TryPlaceSlot(static_cast<int>(nSlot), static_cast<int>(r), static_cast<int>(c)))
                    slot.first.bDisable = false;
            }
        }
    }

    bool bNoneFits = true;
    for (MoveBlock& slot : m_vecMoveBlock)
    {
        if (!slot.first.bDisable)
            bNoneFits = false;
        // Opacity is set in both cases, so a piece dimmed earlier brightens again once it fits.
        for (auto& vecRow : slot.second)
            for (tagBlockMoveData& cell : vecRow)
                if (cell.pBlock != nullptr)
                    cell.pBlock->SetOpacity(slot.first.bDisable ? kOpacityDisabled : kOpacityEnabled);
    }
    return bNoneFits;
}

// Filled cells are first collected with their delays, and only then do the actions start.
// m_bActionRunning stays true until the last sprite has been handled, when kEventSweepDone is
// raised.
void DataManager::Block2Gray(bool bGray)
{
    m_bActionRunning = true;

    struct SweepCount
    {
        int nFinished = 0;
        int nStarted = 0;
    };
    // The callbacks run after this function has returned, so the counters are shared with them
    // instead of living on its stack.
    auto pCount = std::make_shared<SweepCount>();
    auto fnDone = ForThisScene([this, pCount]() {
        ++pCount->nFinished;
        if (pCount->nFinished >= pCount->nStarted)
        {
            m_bActionRunning = false;
            RaiseEvent(kEventSweepDone);
        }
    });

    const int nPattern = Random::Int(0, 3);
    const int nRows = static_cast<int>(m_vecMapBlock.size());
    const int nColumns = nRows > 0 ? static_cast<int>(m_vecMapBlock[0].size()) : 0;

    std::vector<std::pair<Sprite*, float>> vecVisits;
    auto visit = [&](int r, int c, float fDelay) {
        if (c < 0 || c >= static_cast<int>(m_vecMapBlock[r].size()))
            return; // a row shorter than row 0 has nothing there
        const tagBlockData& cell = m_vecMapBlock[r][c];
        if (cell.bFilled && cell.pFill != nullptr)
            vecVisits.emplace_back(cell.pFill, fDelay);
    };
    switch (nPattern)
    {
    case 0:
        for (int r = 0; r < nRows; ++r)
            for (int c = 0; c < static_cast<int>(m_vecMapBlock[r].size()); ++c)
                visit(r, c, kSweepStepSeconds * static_cast<float>(r));
        break;
    case 1:
        for (int r = 0; r < nRows; ++r)
            for (int c = static_cast<int>(m_vecMapBlock[r].size()) - 1; c >= 0; --c)
                visit(r, c, kSweepStepSeconds * static_cast<float>(r));
        break;
    case 2:
        for (int c = 0; c < nColumns; ++c)
            for (int r = 0; r < nRows; ++r)
                visit(r, c, kSweepStepSeconds * static_cast<float>(c));
        break;
    default:
        // Delays are measured from the last column: with 9 columns, column 8 starts at once and
        // column 0 after 0.64 seconds.
        for (int c = nColumns - 1; c >= 0; --c)
            for (int r = 0; r < nRows; ++r)
                visit(r, c, kSweepStepSeconds * static_cast<float>(nColumns - 1 - c));
        break;
    }

    // With nothing on the board the sweep is over before it began.
    if (vecVisits.empty())
    {
        m_bActionRunning = false;
        RaiseEvent(kEventSweepDone);
        return;
    }
    // Set before any action starts: against a count still at 0, the first sprite to finish would
    // already end the sweep.
    pCount->nStarted = static_cast<int>(vecVisits.size());
    for (const auto& [pSprite, fDelay] : vecVisits)
    {
        // A lambda cannot capture a structured binding before C++20, hence the plain copy of the
        // pointer.
        Sprite* pTarget = pSprite;
        pSprite->RunAction(Sequence::Make(DelayTime::Create(fDelay),
                                          CallFunc::Create([this, pTarget, bGray]() { ApplyShader(pTarget, bGray); }),
                                          CallFunc::Create(fnDone)));
    }
}
