#pragma once
// The puzzle scenes' part of the desktop host's automation: a "puzzle" section of the state dump (what the pack
// selection, the level selection, the puzzle scene and its dialogs show: label texts, button looks, tutorial
// windows) and the script command `solve [N]`, which drags the next N unplaced pieces (all without N), in index
// order, onto their cells of the solution through the `place` command.

#include "hosts/common/AutomationHooks.h"

#include <string>
#include <utility>
#include <vector>

// Registers the dump writer and the command (idempotent). Must run during the launch for the command to be known
// to a script; the scenes call it too, which keeps the dump section present whatever the launch did.
void RegisterPuzzleSceneAutomation();

// The dump section on its own (tests).
void WritePuzzleSceneDump(rapidjson::Value& root, rapidjson::Document::AllocatorType& alloc);

// The command on its own (tests).
AutomationResult RunSolveCommand(AutomationDriver& driver, const std::vector<std::string>& vecArgs);

// The board cell where piece nPiece's first cell (grid order) lies in the solution, or (-1, -1).
std::pair<int, int> GetSolutionCell(int nPiece);
