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
    std::string strJson = "{\"block_ct\":[";
    for (std::size_t p = 0; p < vecPacks.size(); ++p)
    {
        int nMin = 0, nMax = 0;
        for (std::size_t n = 0; n < vecPacks[p].size(); ++n)
        {
            const int nPieces = ToolText::CountPieces(vecPacks[p][n]);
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
    const bool bCounts = WriteText(strDir + "/levels_ct.txt", strCounts);
    const bool bJson = WriteText(strDir + "/block_ct.json", strJson);
    return bCounts && bJson;
}

tagPackStats PackReport::Measure(const std::vector<LevelMap>& vecLevels)
{
    tagPackStats stats;
    stats.nLevels = static_cast<int>(vecLevels.size());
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
        vecDifficulty.push_back(std::log2(static_cast<double>(solve.nNodes) + 1.0));
        stats.nSingle += solve.nSolutions == 1 ? 1 : 0;
    }
    std::vector<int> vecSorted = vecSolutions;
    std::sort(vecSorted.begin(), vecSorted.end());
    stats.nMedianSolutions = vecSorted[vecSorted.size() / 2];
    stats.nWorstSolutions = vecSorted.back();
    std::vector<long long> vecSortedNodes = vecNodes;
    std::sort(vecSortedNodes.begin(), vecSortedNodes.end());
    stats.nMedianNodes = vecSortedNodes[vecSortedNodes.size() / 2];
    for (int q = 0; q < 4; ++q)
    {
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
        std::snprintf(szLine, sizeof szLine,
                      "| %zu | %d | %d-%d | %d-%d x %d-%d | %d-%d | %d / %d | %.0f%% | %lld | %s |\n", p + 1, s.nLevels,
                      s.nMinPieces, s.nMaxPieces, s.nMinRows, s.nMaxRows, s.nMinEntries, s.nMaxEntries, s.nMinCells,
                      s.nMaxCells, s.nMedianSolutions, s.nWorstSolutions,
                      s.nLevels > 0 ? 100.0 * s.nSingle / s.nLevels : 0.0, s.nMedianNodes, strQuarters.c_str());
        strTable += szLine;
    }
    return strTable;
}
