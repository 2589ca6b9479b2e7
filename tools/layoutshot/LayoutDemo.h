#pragma once
// Fills a loaded layout the way the game does when it builds the screen, with sample content (scores, labels,
// the pack list, a page of level buttons, a board and a tray of pieces, the seven days of the daily gift), so
// a screenshot shows the screen as a player sees it rather than its empty frame. Only the looks are imitated;
// nothing here is game logic.

#include "engine/core/Math.h"

#include <string>

class Node;

class LayoutDemo
{
public:
    // strName: the layout's file stem ("start", "game_arcade", ...). pRoot: its root, already laid out for
    // szScreen (scenes) or placed at the screen centre (dialogs). pScene: where the game would add nodes of its
    // own to the scene (the page dots of the level selection). Unknown names are left as loaded.
    static void Fill(const std::string& strName, Node* pRoot, Node* pScene, Size szScreen);

    // Lays cell sprites out the way the board is built: one map line (rows split by ',', codes by ';'), puzzle
    // or arcade geometry, centred on the playable cells inside pBoard. strFill: one character per map entry in
    // reading order (spaces skipped): '0'..'9' a piece of that colour on the cell, anything else an empty cell.
    static void BuildBoard(Node* pBoard, const std::string& strMap, bool bArcade, const std::string& strFill);
};
