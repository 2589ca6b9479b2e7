#pragma once
// The game's part of the desktop host's automation: its fields of the state dump (mode, pack, level, scores,
// hints, flags, board, pieces, dialogs, settings) and the script command `drop SLOT ROW COL`.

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

// Registers the dump writer and the commands with the host's automation hooks (idempotent).
void RegisterGameAutomation();
