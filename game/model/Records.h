#pragma once
// The plain records the data model keeps about the board and the pieces. Sprite pointers never own: the sprites
// belong to the scene graph, and a null pointer means "none".

#include "engine/core/Math.h"

#include <string>
#include <utility>
#include <vector>

class Sprite;

// One board cell.
struct tagBlockData
{
    Sprite* pTop = nullptr;    // top layer of a playable cell; its position is the cell's position
    Sprite* pMiddle = nullptr; // middle layer of a playable cell
    Sprite* pBottom = nullptr; // bottom layer of a playable cell, or the picture of a fixed cell
    std::vector<Sprite*> vecBack; // further sprites that move with the cell
    Sprite* pFill = nullptr;   // the piece cell resting here
    std::string strCode;       // "-1" void, "0" fixed, anything else playable
    bool bFilled = false;
    int nColor = -1;           // picture index 0..9 of the piece resting here
    bool bJustPlaced = false;  // covered by the latest accepted arcade drop

    bool IsPlayable() const { return pTop != nullptr; }
    bool IsFreeTarget() const { return pTop != nullptr && !bFilled; }
};

// Identity and state of one movable piece (a puzzle piece or an arcade tray slot).
struct tagBlockMoveDataKey
{
    Vec2 v2Home;            // arcade: rest point in the tray node
    bool bHasBlock = false; // arcade: the slot holds a piece
    std::string strCode;    // puzzle: the piece's code; arcade: the tutorial mark
    bool bPlaced = false;   // puzzle: the piece lies on the board
    int nColor = -1;
    int nShape = -1;        // arcade: index into the shape list, -1 when empty
    bool bDisable = false;  // arcade: fits nowhere; drawn half transparent, cannot be picked up
};

// One cell of a movable piece. Grid positions without a cell keep all three pointers null.
struct tagBlockMoveData
{
    Sprite* pBlock = nullptr; // drawn in the tray and dragged
    Sprite* pSlot = nullptr;  // rest marker
    Sprite* pFind = nullptr;  // drop preview
    int nRow = -1;            // board cell targeted, -1 none
    int nCol = -1;

    bool IsCell() const { return pBlock != nullptr; }
    bool HasTarget() const { return nRow >= 0 && nCol >= 0; }
};

// One slot of the puzzle tray grid.
struct tagGridLayout
{
    int nRow = -1;
    int nCol = -1;
    std::string strCode;
    bool bUsed = false;
    Vec2 v2Pos;
};

using MoveGrid = std::vector<std::vector<tagBlockMoveData>>;
using MoveBlock = std::pair<tagBlockMoveDataKey, MoveGrid>;
