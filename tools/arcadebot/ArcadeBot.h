#pragma once
// A greedy arcade player over the real data model: each move it drops, through the same touch path as a finger,
// the tray piece and place that clear the most lines, else the first piece that fits at its first free place
// (slots left to right, board cells in map order). It plays until the board is full. The piece supply is the
// game's own, from the one shared generator, so a seed always gives the same game.

#include <cstdint>
#include <string>
#include <vector>

struct tagBotGame
{
    uint32_t nSeed = 0;
    int nMoves = 0;  // accepted drops
    int nScore = 0;  // at game over
    int nLines = 0;  // lines cleared
    bool bStuck = false; // a drop the model refused (the bot and the model disagree on a fit)
};

struct tagBotSummary
{
    int nGames = 0;
    int nMedianMoves = 0, nP90Moves = 0, nMaxMoves = 0, nMinMoves = 0;
    int nMedianScore = 0, nP90Score = 0, nMaxScore = 0;
};

class ArcadeBot
{
public:
    // Prepares the model on a scratch data folder holding strArcadeText as data/arcade.txt (pictures are
    // stand-ins of the cell size; nothing is drawn). False, with the reason, when the folder cannot be made.
    static bool Setup(const std::string& strArcadeText, std::string& strError);
    // One game from a fresh board; nMaxMoves ends a game that runs away.
    static tagBotGame Play(uint32_t nSeed, int nMaxMoves);
    // Median, 90th percentile and maximum (nearest rank) of moves and score.
    static tagBotSummary Summarise(const std::vector<tagBotGame>& vecGames);
};
