/*
 * Reads finished packs back from disk, writes a small catalogue of them and reports on their
 * difficulty as Markdown tables. ReadPacks parses the numbered files, and WriteCatalogue uses it
 * to store level counts and piece ranges next to the packs. Measure and CheckOrder each run
 * LevelSolver over the levels of one pack, taking its node count as the difficulty; FormatTable
 * and FormatOrder turn their results into rows, one per pack in the order given. Level order
 * matters throughout, since the quarters and the order checks depend on the position in the pack.
 */
#include "game/model/tools/PackReport.h"

#include "engine/core/Log.h"
#include "game/model/tools/LevelSolver.h"
#include "game/model/tools/ToolHex.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace
{
constexpr const char* kTag = "leveltools";

bool WriteText(const std::string& strPath, const std::string& strText)
{
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (!pFile)
    {
        LOG_ERROR(kTag, "-------- fopen failed! %s", strPath.c_str());
        return false;
    }
    const bool bOk = std::fwrite(strText.data(), 1, strText.size(), pFile) == strText.size();
    // fclose is called first so that the file is closed even after a short write, and because
    // flushing can still fail.
    if (std::fclose(pFile) != 0 || !bOk)
    {
        LOG_ERROR(kTag, "%s: writing failed", strPath.c_str());
        return false;
    }
    return true;
}

std::string PackPath(const std::string& strDir, int nPack)
{
    return strDir + "/" + std::to_string(nPack) + ".txt";
}
} // namespace

std::vector<std::vector<LevelMap>> PackReport::ReadPacks(const std::string& strDir, int nPacks)
{
    // Pack p sits at entry p-1 whether or not its file could be read, so callers can rely on the
    // position. A negative count gives an empty result.
    std::vector<std::vector<LevelMap>> vecPacks(std::max(0, nPacks));
    for (int p = 1; p <= nPacks; ++p)
    {
        std::string strText;
        if (!ToolText::ReadFile(PackPath(strDir, p), strText))
            LOG_WARN(kTag, "%s: cannot be read, no levels in this pack", PackPath(strDir, p).c_str());
        for (std::string_view strLine : ToolText::SplitLines(strText))
            vecPacks[p - 1].push_back(ToolText::ParseMapLine(strLine));
    }
    return vecPacks;
}

bool PackReport::WriteCatalogue(const std::string& strDir, int nPacks)
{
    const auto vecPacks = ReadPacks(strDir, nPacks);
    std::string strCounts;
    // For two packs the text becomes {"block_ct":[{"nMin":3,"nMax":5},{"nMin":6,"nMax":7}]}, with
    // entry p-1 holding the smallest and largest piece count in pack p. A pack without levels
    // shows 0 for both.
    std::string strJson = "{\"block_ct\":[";
    for (std::size_t p = 0; p < vecPacks.size(); ++p)
    {
        int nMin = 0, nMax = 0;
        for (std::size_t n = 0; n < vecPacks[p].size(); ++n)
        {
            const int nPieces = ToolText::CountPieces(vecPacks[p][n]);
            // The first level sets both bounds; starting the minimum from the initial 0 would
            // leave it at 0.
            nMin = n == 0 ? nPieces : std::min(nMin, nPieces);
            nMax = n == 0 ? nPieces : std::max(nMax, nPieces);
        }
        if (p > 0)
        {
            strCounts += ';';
            strJson += ',';
        }
        strCounts += std::to_string(vecPacks[p].size());
        strJson += "{\"nMin\":" + std::to_string(nMin) + ",\"nMax\":" + std::to_string(nMax) + "}";
    }
    strCounts += '\n';
    strJson += "]}\n";
    // Both files are attempted before the results are combined, so a failure of the first does not
    // prevent the second.
    const bool bCounts = WriteText(strDir + "/levels_ct.txt", strCounts);
    const bool bJson = WriteText(strDir + "/block_ct.json", strJson);
    return bCounts && bJson;
}

tagPackStats PackReport::Measure(const std::vector<LevelMap>& vecLevels)
{
    tagPackStats stats;
    stats.nLevels = static_cast<int>(vecLevels.size());
    // Leaving here keeps the INT_MAX start values below out of the result of an empty pack, and
    // the medians further down need at least one element.
    if (vecLevels.empty()) return stats;
    std::vector<int> vecSolutions;
    std::vector<long long> vecNodes;
    std::vector<double> vecDifficulty;
    stats.nMinPieces = stats.nMinRows = stats.nMinEntries = stats.nMinCells = INT_MAX;
    for (const LevelMap& vecMap : vecLevels)
    {
        const int nPieces = ToolText::CountPieces(vecMap);
        const int nRows = static_cast<int>(vecMap.size());
        int nEntries = 0, nCells = 0;
        for (const auto& vecRow : vecMap)
        {
            // Rows may differ in length; the longest one gives the map's width.
            nEntries = std::max(nEntries, static_cast<int>(vecRow.size()));
            for (const std::string& strCode : vecRow)
                nCells += ToolHex::IsPlayableCode(strCode) ? 1 : 0;
        }
        stats.nMinPieces = std::min(stats.nMinPieces, nPieces);
        stats.nMaxPieces = std::max(stats.nMaxPieces, nPieces);
        stats.nMinRows = std::min(stats.nMinRows, nRows);
        stats.nMaxRows = std::max(stats.nMaxRows, nRows);
        stats.nMinEntries = std::min(stats.nMinEntries, nEntries);
        stats.nMaxEntries = std::max(stats.nMaxEntries, nEntries);
        stats.nMinCells = std::min(stats.nMinCells, nCells);
        stats.nMaxCells = std::max(stats.nMaxCells, nCells);
        const tagSolveResult solve = LevelSolver::Count(vecMap);
        vecSolutions.push_back(solve.nSolutions);
        vecNodes.push_back(solve.nNodes);
        // The logarithm keeps a few very hard levels from dominating an average: 1023 steps count
        // as 10 and 2047 as 11. Adding 1 makes 0 steps come out as 0 instead of minus infinity.
        vecDifficulty.push_back(std::log2(static_cast<double>(solve.nNodes) + 1.0));
        // Levels with no solution found are not counted here, nor are those with several.
        stats.nSingle += solve.nSolutions == 1 ? 1 : 0;
    }
    // Sorting works on copies, which leaves the per-level lists in pack order.
    std::vector<int> vecSorted = vecSolutions;
    std::sort(vecSorted.begin(), vecSorted.end());
    // With an even number of levels this is the upper of the two middle values: for 200 levels it
    // is index 100, the 101st. CheckOrder takes the lower one for its own median.
    stats.nMedianSolutions = vecSorted[vecSorted.size() / 2];
    stats.nWorstSolutions = vecSorted.back();
    std::vector<long long> vecSortedNodes = vecNodes;
    std::sort(vecSortedNodes.begin(), vecSortedNodes.end());
    stats.nMedianNodes = vecSortedNodes[vecSortedNodes.size() / 2];
    for (int q = 0; q < 4; ++q)
    {
        // Multiplying before dividing spreads the remainder: 10 levels are cut at 0, 2, 5, 7 and
        // 10, giving quarters of 2, 3, 2 and 3. With fewer than four levels some quarters are
        // empty and are reported as 0.0.
        const std::size_t nBegin = vecDifficulty.size() * q / 4;
        const std::size_t nEnd = vecDifficulty.size() * (q + 1) / 4;
        double fSum = 0.0;
        for (std::size_t n = nBegin; n < nEnd; ++n)
            fSum += vecDifficulty[n];
        stats.vecQuarterDifficulty.push_back(nEnd > nBegin ? fSum / static_cast<double>(nEnd - nBegin) : 0.0);
    }
    return stats;
}

std::string PackReport::FormatTable(const std::vector<tagPackStats>& vecStats)
{
    std::string strTable = "| pack | levels | pieces | map rows x entries | cells | solutions median / worst | "
                           "single solution | search steps median | difficulty by quarter |\n"
                           "|---|---|---|---|---|---|---|---|---|\n";
    char szLine[512];
    for (std::size_t p = 0; p < vecStats.size(); ++p)
    {
        const tagPackStats& s = vecStats[p];
        std::string strQuarters;
        for (double f : s.vecQuarterDifficulty)
        {
            char szQuarter[32];
            std::snprintf(szQuarter, sizeof szQuarter, "%s%.1f", strQuarters.empty() ? "" : " ", f);
            strQuarters += szQuarter;
        }
        // Starting the percentage with 100.0 keeps the division in floating point: 150
        // single-solution levels out of 200 print as 75%. A pack without levels prints 0%.
        std::snprintf(szLine, sizeof szLine,
                      "| %zu | %d | %d-%d | %d-%d x %d-%d | %d-%d | %d / %d | %.0f%% | %lld | %s |\n", p + 1, s.nLevels,
                      s.nMinPieces, s.nMaxPieces, s.nMinRows, s.nMaxRows, s.nMinEntries, s.nMaxEntries, s.nMinCells,
                      s.nMaxCells, s.nMedianSolutions, s.nWorstSolutions,
                      s.nLevels > 0 ? 100.0 * s.nSingle / s.nLevels : 0.0, s.nMedianNodes, strQuarters.c_str());
        strTable += szLine;
    }
    return strTable;
}

tagPackOrder PackReport::CheckOrder(const std::vector<LevelMap>& vecLevels)
{
    tagPackOrder order;
    std::vector<int> vecPieces;
    for (const LevelMap& vecMap : vecLevels)
    {
        const tagSolveResult solve = LevelSolver::Count(vecMap);
        order.vecNodes.push_back(solve.nNodes);
        order.vecSolutions.push_back(solve.nSolutions);
        order.nNotSingle += solve.nSolutions == 1 ? 0 : 1;
        vecPieces.push_back(ToolText::CountPieces(vecMap));
    }
    const std::size_t nLevels = vecLevels.size();
    std::size_t nBlockBegin = 0;
    // Runs one step past the last level so that the final block is closed as well. A block is a
    // run of neighbouring levels with equal piece counts; a count that returns later starts a new
    // block.
    for (std::size_t n = 1; n <= nLevels; ++n)
    {
        // The bound is tested first because vecPieces[n] does not exist when n equals nLevels.
        if (n < nLevels && vecPieces[n] == vecPieces[nBlockBegin]) continue;
        // [nBlockBegin, n) is one block; the next starts at n.
        if (n < nLevels)
        {
            // Takes at most the last ten levels of the block that just ended and never reaches
            // into the one before it. n is always greater than nBlockBegin, so at least one level
            // is selected.
            const std::size_t nTenBegin = n - std::min<std::size_t>(10, n - nBlockBegin);
            std::vector<long long> vecTen(order.vecNodes.begin() + static_cast<std::ptrdiff_t>(nTenBegin),
                                          order.vecNodes.begin() + static_cast<std::ptrdiff_t>(n));
            std::sort(vecTen.begin(), vecTen.end());
            tagBlockStart block;
            // Reported 1-based. In a pack of 95 levels with 10 pieces, 95 with 11 and 10 with 12,
            // the starts are levels 96 and 191; the first block has no predecessor and gets no
            // entry.
            block.nLevel = static_cast<int>(n) + 1;
            block.nPieces = vecPieces[n];
            // Of ten sorted values this picks index 4, the lower middle one.
            block.nPrevMedian = vecTen[(vecTen.size() - 1) / 2];
            std::size_t nEnd = n;
            while (nEnd < nLevels && vecPieces[nEnd] == vecPieces[n])
                ++nEnd;
            // The easiest level of the whole new block is compared, not just its first, so one
            // easy level anywhere in the block makes the check fail.
            block.nMinNodes = *std::min_element(order.vecNodes.begin() + static_cast<std::ptrdiff_t>(n),
                                                order.vecNodes.begin() + static_cast<std::ptrdiff_t>(nEnd));
            block.bOk = block.nMinNodes >= block.nPrevMedian;
            order.vecBlocks.push_back(block);
        }
        nBlockBegin = n;
    }
    if (nLevels > 0)
    {
        // For 200 levels the cut is at 190: the easiest of levels 191 to 200 must take at least as
        // many steps as the hardest of 1 to 190. With ten levels or fewer nothing remains in
        // front, nRestMax is 0 and the test passes.
        const std::size_t nTen = nLevels - std::min<std::size_t>(10, nLevels);
        order.nLastTenMin = *std::min_element(order.vecNodes.begin() + static_cast<std::ptrdiff_t>(nTen),
                                              order.vecNodes.end());
        order.nRestMax = nTen > 0 ? *std::max_element(order.vecNodes.begin(),
                                                      order.vecNodes.begin() + static_cast<std::ptrdiff_t>(nTen))
                                  : 0;
        order.bLastTenHardest = order.nLastTenMin >= order.nRestMax;
    }
    return order;
}

std::string PackReport::FormatOrder(const std::vector<tagPackOrder>& vecOrders)
{
    std::string strTable = "| pack | levels with one solution | most solutions | block starts: level (pieces) easiest "
                           ">= median of the last ten before | last ten: easiest >= hardest before | ok |\n"
                           "|---|---|---|---|---|---|\n";
    char szLine[256];
    for (std::size_t p = 0; p < vecOrders.size(); ++p)
    {
        const tagPackOrder& order = vecOrders[p];
        std::string strBlocks;
        for (const tagBlockStart& block : order.vecBlocks)
        {
            // A block start reads like "96 (11) 5400 >= 5100": level, pieces, fewest steps in its
            // block, and the median before it. Several are joined by "; ".
            std::snprintf(szLine, sizeof szLine, "%s%d (%d) %lld %s %lld", strBlocks.empty() ? "" : "; ",
                          block.nLevel, block.nPieces, block.nMinNodes, block.bOk ? ">=" : "<", block.nPrevMedian);
            strBlocks += szLine;
        }
        // max_element on an empty range returns end(), which must not be dereferenced, so a pack
        // without levels gets 0.
        const int nMost = order.vecSolutions.empty()
                              ? 0
                              : *std::max_element(order.vecSolutions.begin(), order.vecSolutions.end());
        std::snprintf(szLine, sizeof szLine, "| %zu | %zu of %zu | %d | %s | %lld %s %lld | %s |\n", p + 1,
                      order.vecSolutions.size() - static_cast<std::size_t>(order.nNotSingle),
                      order.vecSolutions.size(), nMost, strBlocks.c_str(), order.nLastTenMin,
                      order.bLastTenHardest ? ">=" : "<", order.nRestMax, order.IsOk() ? "yes" : "NO");
        strTable += szLine;
    }
    return strTable;
}
