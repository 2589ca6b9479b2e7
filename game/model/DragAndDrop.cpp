// Picking a piece up, dragging it under the finger and dropping it: onto the board when every cell has a free
// target, else straight back to its rest markers in the tray.

#include "engine/action/ActionManager.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "game/audio/AudioManager.h"
#include "game/model/CellBox.h"
#include "game/model/CheckedSettings.h"
#include "game/model/DataManager.h"

#include <algorithm>

namespace
{
// Compared with the distance from the touch to v2Home, both in the tray node's coordinates.
constexpr float kArcadePickRadius = 80.0f;
// Keeps the piece clear of the finger: the lowest cell centres of a lifted piece sit this far
// above the touch point.
constexpr float kLiftHeight = 120.0f;
constexpr int kZDragged = 10;
constexpr int kZResting = 5;
// Set on each cell of a picked-up tutorial piece; CommitDrop puts it back to 0.
constexpr float kTutorialGlobalZ = 2.0f;

// IsCell is tested just before fn runs on a cell, so fn may clear that cell's own pointers, as the
// arcade branch of CommitDrop does.
template <class Fn>
void ForEachCell(MoveGrid& grid, Fn&& fn)
{
    for (auto& vecRow : grid)
        for (tagBlockMoveData& cell : vecRow)
            if (cell.IsCell())
                fn(cell);
}

void MoveCells(MoveGrid& grid, Vec2 v2Delta)
{
    ForEachCell(grid, [&](tagBlockMoveData& cell) { cell.pBlock->SetPosition(cell.pBlock->GetPosition() + v2Delta); });
}
} // namespace

// Returns the lowest index whose piece is hit, or -1; where two pieces overlap, the earlier one
// wins. p must already be in the tray node's coordinates, because it is compared with sprite
// positions there.
int DataManager::FindPieceAt(Vec2 p, int nFilter) const
{
    const bool bArcade = m_nGameMode == kGameModeArcade;
    const bool bPuzzle = m_nGameMode == kGameModePuzzle;
    for (size_t n = 0; n < m_vecMoveBlock.size(); ++n)
    {
        const MoveBlock& piece = m_vecMoveBlock[n];
        if (piece.first.bDisable || piece.second.empty())
            continue;
        // A filter admits one index and refuses it once placed. Without a filter, a placed puzzle
        // piece can still be hit, which is how it is lifted off the board again.
        if (nFilter != -1 && (static_cast<int>(n) != nFilter || piece.first.bPlaced))
            continue;
        for (const auto& vecRow : piece.second)
        {
            for (const tagBlockMoveData& cell : vecRow)
            {
                if (!cell.IsCell())
                    continue;
                bool bHit = false;
                // The arcade test does not depend on the cell, so the cell loops only make sure
                // that the piece has at least one real cell.
                if (bArcade)
                    bHit = p.Distance(piece.first.v2Home) < kArcadePickRadius;
                else if (bPuzzle)
                {
                    // A tray cell is hit within twice its drawn width and height.
                    const Rect box = cell.pBlock->GetBoundingBox();
                    // Half the drawn size is added on each side: a cell 100 wide at scale 0.6 is
                    // drawn 60 wide and grows by 30 left and right, giving 120.
                    const Size szGrow = cell.pBlock->GetContentSize() * (m_fButtomScale * 0.5f);
                    bHit = p.x >= box.GetMinX() - szGrow.width && p.x <= box.GetMaxX() + szGrow.width &&
                           p.y >= box.GetMinY() - szGrow.height && p.y <= box.GetMaxY() + szGrow.height;
                }
                if (bHit)
                    return static_cast<int>(n);
            }
        }
    }
    return -1;
}

void DataManager::TouchEvent(Touch* pTouch, eTouch ePhase, int nFilter)
{
    if (pTouch == nullptr)
        return;
    TouchEvent(pTouch->GetLocation(), ePhase, nFilter);
}

// m_nMoveIndex carries the drag from call to call: -1 means idle, a began touch that hits a piece
// sets it, moves need it, and an ended touch clears it. Touches are ignored while completed lines
// fly off and after the game or level has ended.
void DataManager::TouchEvent(Vec2 v2World, eTouch ePhase, int nFilter)
{
    if (m_bGameOver || m_bLevelComplete || m_bActionRunning || m_pButtomNode == nullptr)
        return;
    const Vec2 p = m_pButtomNode->ConvertToNodeSpace(v2World);
    const bool bPuzzle = m_nGameMode == kGameModePuzzle;

    if (ePhase == eTouchBegan)
    {
        // A second finger cannot take over or restart a drag that is already running.
        if (m_nMoveIndex != -1)
            return;
        const int nPicked = FindPieceAt(p, nFilter);
        if (nPicked < 0)
            return;

        // This holds the last touch point, not the first. Later phases move the piece by the
        // difference from it, so the lift given at pick-up is kept.
        m_v2TouchPos = p;
        m_nMoveIndex = nPicked;
        AudioManager::GetInstance().PlaySound(eAudioBlockClick, false);

        MoveBlock& piece = m_vecMoveBlock[nPicked];
        // Copied now because bPlaced is cleared below, while the scaling step still has to know
        // where the piece came from.
        const bool bFromBoard = bPuzzle && piece.first.bPlaced;
        if (bFromBoard)
        {
            // The board cells under a lifted piece are freed before CheckMoveBlock runs, so the
            // piece does not block its own return. The range test keeps a cell without a board
            // position, such as row -1, from indexing the map.
            ForEachCell(piece.second, [&](tagBlockMoveData& cell) {
                if (cell.nRow >= 0 && cell.nRow < static_cast<int>(m_vecMapBlock.size()) && cell.nCol >= 0 &&
                    cell.nCol < static_cast<int>(m_vecMapBlock[cell.nRow].size()))
                {
                    tagBlockData& board = m_vecMapBlock[cell.nRow][cell.nCol];
                    board.bFilled = false;
                    // The cell forgets the sprite that leaves it, so it never reports a piece that is not there.
                    if (board.pFill == cell.pBlock)
                    {
                        board.pFill = nullptr;
                        board.nColor = -1;
                    }
                }
            });
            piece.first.bPlaced = false;
        }

        CellBox box;
        ForEachCell(piece.second, [&](tagBlockMoveData& cell) {
            Sprite* pSprite = cell.pBlock;
            // A piece still sliding into its slot ends its slide: the finger owns it now.
            FinishSlide(pSprite);
            pSprite->SetLocalZOrder(kZDragged);
            if (m_bTutorial)
                pSprite->SetGlobalZOrder(kTutorialGlobalZ);
            // Tray cells are drawn shrunk, so their positions are stretched by the same factor as
            // the sprites: at scale 0.6, centres 30 apart become 50 apart at scale 1. A piece from
            // the board is already full size. The zero test guards the division.
            if (!bFromBoard && m_fButtomScale != 0.0f)
            {
                pSprite->SetPosition(pSprite->GetPosition() / m_fButtomScale);
                pSprite->SetScale(1.0f);
            }
            box.Add(pSprite->GetPosition());
        });
        const Vec2 v2Centre = box.GetCentre();
        // With the touch at y 200 and a box 100 high, the centre goes to 200 + 50 + 120 = 370,
        // which puts the lowest cell centres at 320.
        MoveCells(piece.second, Vec2(p.x - v2Centre.x, p.y + box.GetHeight() * 0.5f + kLiftHeight - v2Centre.y));
        CheckMoveBlock();
        return;
    }

    if (ePhase == eTouchMoved)
    {
        if (m_nMoveIndex == -1)
            return;
        const Vec2 d = p - m_v2TouchPos;
        m_v2TouchPos = p;
        MoveCells(m_vecMoveBlock[m_nMoveIndex].second, d);
        CheckMoveBlock();
        return;
    }

    if (ePhase != eTouchEnded || m_nMoveIndex == -1)
        return; // a cancelled touch leaves the drag as it is

    MoveBlock& piece = m_vecMoveBlock[m_nMoveIndex];
    // The release point can differ from the last move, so the remaining distance is applied before
    // the final check decides where the piece lands.
    const Vec2 d = p - m_v2TouchPos;
    m_v2TouchPos = p;
    MoveCells(piece.second, d);
    ForEachCell(piece.second, [](tagBlockMoveData& cell) {
        if (cell.pFind != nullptr)
            cell.pFind->SetVisible(false);
    });

    // The result must belong to the final position: CommitDrop indexes the board with each cell's
    // nRow and nCol without testing them again.
    if (!CheckMoveBlock())
    {
        AudioManager::GetInstance().PlaySound(eAudioBlockBack, false);
        ClearMoveFind();
        ForEachCell(piece.second, [&](tagBlockMoveData& cell) {
            cell.pBlock->SetScale(m_fButtomScale);
            // pSlot is the cell's rest marker. A cell without one keeps the place where it was let
            // go.
            if (cell.pSlot != nullptr)
                cell.pBlock->SetPosition(cell.pSlot->GetPosition());
            cell.pBlock->SetLocalZOrder(kZResting);
        });
    }
    else
    {
        AudioManager::GetInstance().PlaySound(eAudioBlockDown, false);
        CommitDrop(piece);
        if (m_bTutorial)
            RaiseEvent(kEventTutorialDrop);
    }
    // Cleared only after CommitDrop, which still reads the index to learn which tray slot was
    // emptied.
    m_nMoveIndex = -1;
    m_v2TouchPos = Vec2();
}

// Hands the piece's sprites to the board cells under them, then settles the mode's consequences:
// score, line removal and game over in arcade, completion in puzzle. Call it only after
// CheckMoveBlock returned true and while m_nMoveIndex still names the piece.
void DataManager::CommitDrop(MoveBlock& piece)
{
    // The old marks go first, so bJustPlaced is true for the cells of the latest drop alone.
    for (auto& vecRow : m_vecMapBlock)
        for (tagBlockData& board : vecRow)
            board.bJustPlaced = false;

    ForEachCell(piece.second, [&](tagBlockMoveData& cell) {
        tagBlockData& target = m_vecMapBlock[cell.nRow][cell.nCol];
        target.bFilled = true;
        target.bJustPlaced = true;
        // The sprite is not given a new parent here, so the board cell's position has to be
        // converted into tray coordinates.
        cell.pBlock->SetPosition(BoardToTray(target.pTop->GetPosition()));
        cell.pBlock->SetLocalZOrder(kZResting);
        cell.pBlock->SetGlobalZOrder(0.0f);
        // In puzzle mode the piece keeps its pointer too; the pick-up code compares the two before
        // it empties the cell.
        target.pFill = cell.pBlock;
        target.nColor = piece.first.nColor;
    });

    if (m_nGameMode == kGameModeArcade)
    {
        // Every store write of the drop (score, board, tray, game over) is one transaction: a game killed at any
        // instant resumes the board before the drop or the board after it, never a mixture of the two.
        SettingsStore::Batch batch;
        const int nSlot = m_nMoveIndex;
        ForEachCell(piece.second, [&](tagBlockMoveData& cell) {
            cell.pBlock = nullptr; // the board cell holds the sprite now
            // The markers are removed and their pointers cleared in the same pass, so the emptied
            // piece keeps no pointer to a removed node.
            if (cell.pSlot != nullptr)
                cell.pSlot->RemoveFromParent();
            if (cell.pFind != nullptr)
                cell.pFind->RemoveFromParent();
            cell.pSlot = nullptr;
            cell.pFind = nullptr;
            cell.nRow = -1;
            cell.nCol = -1;
            // One point per cell placed: a piece of four cells adds 4. The tutorial scores
            // nothing.
            if (!m_bTutorial)
                m_nScore = CheckedSettings::Add(m_nScore, 1);
        });
        UpdateScore();
        piece.first.nShape = -1;
        piece.first.nColor = -1;
        piece.first.bHasBlock = false;
        if (!m_bTutorial)
            AddButtomMove(m_nButtomCt - 1, nSlot);
        // The order matters. CheckRemove empties completed cells at once, though their sprites
        // still fly, so SaveGameState stores and DisableMove judges the board as it is after the
        // removal.
        const bool bRemoved = CheckRemove();
        SaveGameState();
        m_bGameOver = DisableMove();
        // With sprites still in the air the ending is left to RemoveAction's finish callback,
        // which does the same two steps once the last removal has landed.
        if (m_bGameOver && !bRemoved && m_nRemovalsInFlight == 0)
        {
            SettingsStore::GetInstance().SetIntegerForKey(m_szKeyScoreCurrent, 0);
            if (HasCallBack())
                Block2Gray(true);
        }
    }
    else if (m_nGameMode == kGameModePuzzle)
    {
        // Set before the test below, so the last piece counts itself as placed.
        piece.first.bPlaced = true;
        const bool bAllPlaced = std::all_of(m_vecMoveBlock.begin(), m_vecMoveBlock.end(),
                                            [](const MoveBlock& other) { return other.first.bPlaced; });
        if (bAllPlaced)
        {
            // From here on TouchEvent refuses every touch, so no piece can be lifted off the
            // solved board.
            m_bLevelComplete = true;
            LevelCompleteAction();
        }
    }
}
