#pragma once
// The game's part of the desktop host's automation: its fields of the state dump (mode, pack, level, scores,
// hints, flags, board, pieces, dialogs, settings, the puzzle tray and hints) and the script commands
// `drop SLOT ROW COL` (arcade) and `place PIECE ROW COL` (puzzle).

#include "game/model/DataManager.h"

#include <functional>
#include <string>

struct ArcadeDropResult
{
    int nExitStatus = 0; // 0 done, 2 nothing to act on (as the script runner counts it)
    bool bAccepted = false;
    std::string strMessage;
};

// Drags the arcade tray piece of nSlot so that its first cell (grid order) lands on board cell (nRow, nCol), and
// releases it: finger down on the slot's rest point, a move by the offset between that cell and the target, up.
// fnTouch delivers one touch phase in world units; fnFrames runs whole frames between the phases.
ArcadeDropResult DropArcadePiece(int nSlot, int nRow, int nCol, const std::function<void(eTouch, Vec2)>& fnTouch,
                                 const std::function<void(int)>& fnFrames);

struct PuzzlePlaceResult
{
    int nExitStatus = 0; // 0 done, 2 nothing to act on (as the script runner counts it)
    bool bAccepted = false;
    std::string strMessage;
};

// Drags puzzle piece nPiece (index in the piece list) so that its first cell (grid order) lands on board cell
// (nRow, nCol), and releases it: finger down on a point of the piece that picks this piece and no other, a move
// by the offset between that cell and the target, up. Works for a piece in the tray and for one on the board.
// bAccepted: the piece lies on the board afterwards.
PuzzlePlaceResult PlacePuzzlePiece(int nPiece, int nRow, int nCol, const std::function<void(eTouch, Vec2)>& fnTouch,
                                   const std::function<void(int)>& fnFrames);

// Drags puzzle piece nPiece (in the tray or on the board) with the finger to v2To (world units) and lets go there:
// where it fits nowhere (off the board) it goes back to its tray place.
PuzzlePlaceResult DragPuzzlePieceTo(int nPiece, Vec2 v2To, const std::function<void(eTouch, Vec2)>& fnTouch,
                                    const std::function<void(int)>& fnFrames);

// Registers the dump writer and the commands with the host's automation hooks (idempotent).
void RegisterGameAutomation();
