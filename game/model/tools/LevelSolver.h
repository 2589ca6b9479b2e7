#pragma once
// Counts the ways a puzzle level's pieces cover its board: every piece is placed once, moved but never turned
// (the translation rule of the hexagonal offset grid), no two pieces overlap and every playable cell is covered.
// The search stops at a limit; the number of search steps it took is a measure of how hard the level is.

#include "game/model/tools/ToolText.h"

#include <cstdint>

struct tagSolveResult
{
    bool bValid = false; // false: no pieces, or a board larger than the solver handles (128 playable cells)
    int nSolutions = 0;  // arrangements found, at most the limit
    bool bLimitReached = false;
    int64_t nNodes = 0; // placements tried during the search
};

class LevelSolver
{
public:
    static constexpr int kSolutionLimit = 100;
    static constexpr int kMaxCells = 128;

    // The board is every playable cell of the map; the pieces are its distinct playable codes, each made of the
    // cells carrying that code (so the map itself is one arrangement). Two pieces of the same shape look alike to
    // the player, so swapping them is not another arrangement: what is counted is the distinct ways to cut the
    // board into the level's shapes.
    static tagSolveResult Count(const LevelMap& vecMap, int nLimit = kSolutionLimit);
};
