#pragma once
// Builds puzzle levels that are solvable by construction: a board is grown piece by piece on the hexagonal grid,
// so the pieces are cut from the level's own solution. A level is kept only when its board fits the puzzle board
// (at most 10 map rows of at most 8 entries), its tray lays out with room between the pieces and (unless the
// params allow more) its pieces cover the board in exactly one way, so a hint never contradicts another valid
// arrangement; among several such candidates the one with the fewest arrangements wins, then the one the solver
// works longest on. Everything
// follows from the seed, so a seed always gives the same levels.

#include "game/model/tools/LevelSolver.h"
#include "game/model/tools/ToolText.h"

#include <cstdint>
#include <string>
#include <vector>

struct tagLevelParams
{
    int nPieces = 3;
    int nMinSize = 2; // cells per piece
    int nMaxSize = 6;
    int nMaxRows = 10;        // map rows (drawn as the board's columns)
    int nMaxEntries = 8;      // entries per map row
    int nMinMargin = 2;       // the tray must lay out with at least this margin
    int nCandidates = 1;      // valid candidates compared before one is chosen
    int nMaxAttempts = 20000; // boards tried before giving up
    double fCompact = 1.5;    // how strongly a growing piece prefers cells next to its own cells
    int nMaxRowSpan = 10;     // map rows one piece may span (its width in the tray)
    int nMaxHalfHeight = 99;  // height of one piece along the rows, in half cells (its height in the tray)
    int nTrayMargin = 3;      // margin each new piece must keep in the tray while the board grows
    int nMaxSameShape = 1;    // pieces that may share one shape
    int nMaxPairs = 99;       // pieces of two cells (they fit almost anywhere and multiply the solutions)
    int nPieceTries = 12;     // shapes tried for one piece before the piece before it is grown again
    bool bUnique = true;      // keep only boards with exactly one arrangement of the pieces
};

struct tagGeneratedLevel
{
    bool bValid = false;
    LevelMap vecMap;
    int nPieces = 0;
    int nCells = 0;
    int nRows = 0;
    int nEntries = 0;
    int nMargin = 0;
    tagSolveResult solve;
    int nAttempts = 0;
};

class LevelGenerator
{
public:
    explicit LevelGenerator(uint64_t nSeed) : m_nSeed(nSeed) {}

    // One level for the params; nSalt tells apart the levels of one seed. Not valid only when no board passed
    // within the parameters' attempts.
    tagGeneratedLevel Generate(const tagLevelParams& params, uint64_t nSalt) const;

    // The checks every kept level passes, for a level from anywhere: rows and entries within the params, every row
    // the same length, no fixed cells, pieces connected with nMinSize to nMaxSize cells and no shape used by more
    // than nMaxSameShape pieces, codes "1" to "P", the tray margin. Returns an empty text when it passes, else
    // what is wrong.
    static std::string Check(const LevelMap& vecMap, const tagLevelParams& params);

private:
    uint64_t m_nSeed;
};
