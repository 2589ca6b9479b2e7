#pragma once
// The relive: a game that has just ended goes on after part of its board is cleared. Random rows and diagonals
// are emptied, two at a time, until some tray piece fits again; the cleared cells fly off without scoring and
// the board regains its colours.

#include <utility>
#include <vector>

class DataManager;

// Rounds of two passes (a row and a diagonal each) before the relive gives up drawing and clears every occupied
// cell instead. On the nine-row board a handful of rounds always suffices; the bound is there so that a board on
// which no piece fits even when emptied can never hang the game.
constexpr int kReliveMaxRounds = 12;

struct ReliveDraw
{
    // The cells to empty, each once, in the order they were drawn.
    std::vector<std::pair<int, int>> vecCells;
    // Passes made (two per round).
    int nPasses = 0;
    // Some tray piece fits once the cells are empty.
    bool bFits = false;
    // The rounds ran out and every occupied cell was taken.
    bool bClearedAll = false;
};

// Draws the cells to clear and marks them empty in the board data (their sprites stay until the removal); the
// tray pieces' fit and opacity are recomputed. Every draw stays inside the board, whatever its shape. When no
// piece fits even on the emptied board, the board data is left as it was and bFits is false.
ReliveDraw DrawReliveCells(DataManager& data, int nMaxRounds = kReliveMaxRounds);

// Clears part of the board and resumes the game: the drawn cells fly off, the score is stored again, and when the
// last has landed the board turns back from grey, after which the scene hears the sweep-finished event with the
// game no longer over. When no piece can fit at all, the game stays over and the sweep-finished event is raised
// at once, so the scene goes on to the result.
void ReliveGame(DataManager& data);
