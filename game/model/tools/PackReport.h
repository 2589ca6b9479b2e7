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

// How one pack's difficulty joins up: where each block of equal piece count starts, against the median of the
// last ten levels of the block before it, and whether its last ten levels are its hardest ten.
struct tagBlockStart
{
    int nLevel = 0;             // 1-based level the block starts at
    int nPieces = 0;
    long long nMinNodes = 0;    // the easiest level of the block
    long long nPrevMedian = 0;  // median search steps of the previous block's last ten levels
    bool bOk = false;           // nMinNodes >= nPrevMedian
};

struct tagPackOrder
{
    std::vector<long long> vecNodes; // search steps, level by level
    std::vector<int> vecSolutions;   // arrangements, level by level
    int nNotSingle = 0;              // levels with other than exactly one arrangement
    std::vector<tagBlockStart> vecBlocks; // every block but the first
    long long nLastTenMin = 0;  // the easiest of the last ten levels
    long long nRestMax = 0;     // the hardest level before them
    bool bLastTenHardest = false;

    bool IsOk() const
    {
        bool bOk = nNotSingle == 0 && bLastTenHardest;
        for (const tagBlockStart& block : vecBlocks)
            bOk = bOk && block.bOk;
        return bOk;
    }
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

    // The order check of one pack (median of an even count: the lower middle, as everywhere in this report).
    static tagPackOrder CheckOrder(const std::vector<LevelMap>& vecLevels);
    // Per pack: its solutions, every block start against the block before it and the last-ten check.
    static std::string FormatOrder(const std::vector<tagPackOrder>& vecOrders);
};
