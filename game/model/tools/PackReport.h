#pragma once
// What the finished packs hold: the catalogue files the game reads next to them ("levels_ct.txt" with each
// pack's level count, "block_ct.json" with each pack's smallest and largest piece count) and the figures the
// level designers look at (board sizes, solution counts, how hard the levels get along a pack).

#include "game/model/tools/ToolText.h"

#include <string>
#include <vector>

struct tagPackStats
{
    int nLevels = 0;
    int nMinPieces = 0, nMaxPieces = 0;   // by the merge step's piece count
    int nMinRows = 0, nMaxRows = 0;       // map rows
    int nMinEntries = 0, nMaxEntries = 0; // longest map row
    int nMinCells = 0, nMaxCells = 0;     // playable cells
    int nMedianSolutions = 0, nWorstSolutions = 0;
    int nSingle = 0;            // levels with exactly one solution
    long long nMedianNodes = 0; // solver search steps, the difficulty measure
    // Mean of log2(search steps + 1) over each quarter of the pack, first to last.
    std::vector<double> vecQuarterDifficulty;
};

class PackReport
{
public:
    // The levels of <dir>/1.txt .. <dir>/<nPacks>.txt (a missing file reads as no levels).
    static std::vector<std::vector<LevelMap>> ReadPacks(const std::string& strDir, int nPacks);

    // Writes levels_ct.txt and block_ct.json for the packs in strDir; false (with a log line naming the file)
    // when one cannot be written.
    static bool WriteCatalogue(const std::string& strDir, int nPacks);

    static tagPackStats Measure(const std::vector<LevelMap>& vecLevels);
    // One table row per pack.
    static std::string FormatTable(const std::vector<tagPackStats>& vecStats);
};
