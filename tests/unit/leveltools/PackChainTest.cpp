// Checks the packs the build made: <build>/res/res/data/1.txt .. 5.txt with their catalogue files, and the
// chain that made them (raw collections -> filter -> merge).

#include "LevelTestFiles.h"
#include "engine/core/Math.h"
#include "game/model/tools/LevelGenerator.h"
#include "game/model/tools/LevelTools.h"
#include "game/model/tools/PackReport.h"
#include "game/model/tools/ToolHex.h"

#include <gtest/gtest.h>

namespace
{
const std::string kData = std::string(PENTAVO_BINARY_DIR) + "/res/res/data";
const std::string kLevels = std::string(PENTAVO_BINARY_DIR) + "/levels";

const std::vector<std::vector<LevelMap>>& Packs()
{
    static const std::vector<std::vector<LevelMap>> s_vecPacks = PackReport::ReadPacks(kData, LevelTools::kPacks);
    return s_vecPacks;
}

const std::vector<tagPackStats>& Stats()
{
    static const std::vector<tagPackStats> s_vecStats = []
    {
        std::vector<tagPackStats> vec;
        for (const auto& vecLevels : Packs())
            vec.push_back(PackReport::Measure(vecLevels));
        return vec;
    }();
    return s_vecStats;
}
} // namespace

TEST(PackChain, FivePacksOfTwoHundredLevelsFollowTheRecipes)
{
    ASSERT_TRUE(FileExists(kData + "/5.txt")) << "the pentavo_levels target writes " << kData;
    const auto& vecRecipes = LevelTools::PackRecipes();
    ASSERT_EQ(Packs().size(), 5u);
    for (std::size_t p = 0; p < 5; ++p)
    {
        ASSERT_EQ(Packs()[p].size(), 200u) << "pack " << p + 1;
        std::size_t nAt = 0;
        for (const auto& [nPieces, nLevels] : vecRecipes[p])
            for (int n = 0; n < nLevels; ++n, ++nAt)
                EXPECT_EQ(ToolText::CountPieces(Packs()[p][nAt]), nPieces) << "pack " << p + 1 << " level " << nAt + 1;
    }
    EXPECT_EQ(ReadTextFile(kData + "/levels_ct.txt"), "200;200;200;200;200\n");
    EXPECT_EQ(ReadTextFile(kData + "/block_ct.json"),
              "{\"block_ct\":[{\"nMin\":3,\"nMax\":5},{\"nMin\":6,\"nMax\":7},{\"nMin\":7,\"nMax\":8},"
              "{\"nMin\":8,\"nMax\":9},{\"nMin\":10,\"nMax\":12}]}\n");
}

namespace
{
// Width and height the board's cells cover in the puzzle scene: map rows are drawn as columns 62.67 apart, the
// cells of a row 70.1 apart, odd rows half a cell lower; each cell picture is 80 x 70.
Size DrawnBoardSize(const LevelMap& vecMap)
{
    const float w = 80.0f, h = 70.0f;
    const float q = h * 0.5f * 0.8660254f * 0.57735026f;
    float fMinX = 1e9f, fMaxX = -1e9f, fMinY = 1e9f, fMaxY = -1e9f;
    for (std::size_t r = 0; r < vecMap.size(); ++r)
        for (std::size_t c = 0; c < vecMap[r].size(); ++c)
        {
            if (!ToolHex::IsPlayableCode(vecMap[r][c])) continue;
            const float x = static_cast<float>(r) * ((w - q) + 0.2f * 0.8660254f);
            const float y = -static_cast<float>(c) * (h + 0.1f) - (r % 2 == 1 ? h * 0.5f + 0.05f : 0.0f);
            fMinX = std::min(fMinX, x);
            fMaxX = std::max(fMaxX, x);
            fMinY = std::min(fMinY, y);
            fMaxY = std::max(fMaxY, y);
        }
    return {fMaxX - fMinX + w, fMaxY - fMinY + h};
}
} // namespace

TEST(PackChain, EveryLevelFitsTheBoardAndTheTrayAndIsSolvable)
{
    // The puzzle scene's board node.
    const Size szBoard(680.0f, 620.0f);
    tagLevelParams params;
    params.nPieces = 0;
    params.nMinSize = 2;
    params.nMaxSize = 6;
    params.nMaxSameShape = 2;
    params.nMinMargin = 2;
    for (std::size_t p = 0; p < Packs().size(); ++p)
        for (std::size_t n = 0; n < Packs()[p].size(); ++n)
        {
            const LevelMap& vecMap = Packs()[p][n];
            EXPECT_EQ(LevelGenerator::Check(vecMap, params), "") << "pack " << p + 1 << " level " << n + 1;
            EXPECT_GE(LevelSolver::Count(vecMap).nSolutions, 1);
            const Size szDrawn = DrawnBoardSize(vecMap);
            EXPECT_LE(szDrawn.width, szBoard.width) << "pack " << p + 1 << " level " << n + 1;
            EXPECT_LE(szDrawn.height, szBoard.height) << "pack " << p + 1 << " level " << n + 1;
        }
}

TEST(PackChain, TheFilterKeepsEveryGeneratedLevel)
{
    // No generated level repeats another, so every filtered collection is its raw collection unchanged.
    const std::vector<int> vecCounts = LevelTools::FilterLevelCounts();
    std::string strCounts;
    for (std::size_t n = 0; n < vecCounts.size(); ++n)
    {
        const std::string strName = std::to_string(n + 1) + ".txt";
        const std::string strRaw = ReadTextFile(kLevels + "/raw/data_b/" + strName);
        EXPECT_EQ(ToolText::SplitLines(strRaw).size(), static_cast<std::size_t>(vecCounts[n])) << strName;
        EXPECT_EQ(ReadTextFile(kLevels + "/stage/data2/" + strName), strRaw) << strName;
        strCounts += (n > 0 ? ";" : "") + std::to_string(vecCounts[n]);
    }
    EXPECT_EQ(ReadTextFile(kLevels + "/stage/data2/levels_ct.txt"), strCounts + "\n");
}

TEST(PackChain, PacksGrowHarderAndPreferSingleSolutions)
{
    ASSERT_EQ(Stats().size(), 5u);
    for (std::size_t p = 0; p < Stats().size(); ++p)
    {
        const tagPackStats& stats = Stats()[p];
        // Within a pack, each quarter is on average no easier than the one before.
        for (std::size_t q = 1; q < stats.vecQuarterDifficulty.size(); ++q)
            EXPECT_GE(stats.vecQuarterDifficulty[q], stats.vecQuarterDifficulty[q - 1]) << "pack " << p + 1;
        if (p > 0)
        {
            EXPECT_GT(stats.nMedianNodes, Stats()[p - 1].nMedianNodes) << "pack " << p + 1;
        }
        EXPECT_EQ(stats.nMedianSolutions, 1) << "pack " << p + 1;
    }
}

TEST(PackChain, EveryLevelHasOneSolutionAndNoBlockStartsEasierThanTheEndOfTheOneBefore)
{
    // One solution (identical pieces swapped count as one), so a hint never contradicts a valid arrangement the
    // player is building; each block of a new piece count starts no easier than the median of the previous
    // block's last ten levels; a pack ends on its hardest ten.
    ASSERT_EQ(Packs().size(), 5u);
    std::vector<tagPackOrder> vecOrders;
    for (std::size_t p = 0; p < Packs().size(); ++p)
    {
        const tagPackOrder order = PackReport::CheckOrder(Packs()[p]);
        for (std::size_t n = 0; n < order.vecSolutions.size(); ++n)
            EXPECT_EQ(order.vecSolutions[n], 1) << "pack " << p + 1 << " level " << n + 1;
        EXPECT_EQ(order.vecBlocks.size(), LevelTools::PackRecipes()[p].size() - 1) << "pack " << p + 1;
        for (const tagBlockStart& block : order.vecBlocks)
            EXPECT_GE(block.nMinNodes, block.nPrevMedian) << "pack " << p + 1 << " block at level " << block.nLevel;
        EXPECT_GE(order.nLastTenMin, order.nRestMax) << "pack " << p + 1;
        EXPECT_TRUE(order.IsOk()) << "pack " << p + 1;
        vecOrders.push_back(order);
    }
    // The level report says the same.
    const std::string strTable = PackReport::FormatOrder(vecOrders);
    EXPECT_EQ(strTable.find("NO"), std::string::npos) << strTable;
}

TEST(PackChain, TheOrderCheckFindsABlockThatStartsTooEasyAndAnEndThatIsNotTheHardest)
{
    // The hardest twelve four-piece levels of the first pack, then its first twelve three-piece levels: the new
    // block starts far below the end of the one before, and the last ten are the easiest of all.
    ASSERT_EQ(Packs().size(), 5u);
    const std::vector<LevelMap>& vecFirst = Packs()[0];
    std::vector<LevelMap> vecPack(vecFirst.begin() + 78, vecFirst.begin() + 90);
    vecPack.insert(vecPack.end(), vecFirst.begin(), vecFirst.begin() + 12);
    std::vector<long long> vecNodes;
    for (const LevelMap& vecMap : vecPack)
        vecNodes.push_back(LevelSolver::Count(vecMap).nNodes);
    std::vector<long long> vecTen(vecNodes.begin() + 2, vecNodes.begin() + 12);
    std::sort(vecTen.begin(), vecTen.end());
    const long long nMinThree = *std::min_element(vecNodes.begin() + 12, vecNodes.end());
    const long long nMinLastTen = *std::min_element(vecNodes.begin() + 14, vecNodes.end());
    const long long nMaxBefore = *std::max_element(vecNodes.begin(), vecNodes.begin() + 14);
    ASSERT_LT(nMinThree, vecTen[4]) << "the fixture needs a block that starts too easy";
    ASSERT_LT(nMinLastTen, nMaxBefore) << "the fixture needs an end that is not the hardest";

    const tagPackOrder order = PackReport::CheckOrder(vecPack);
    ASSERT_EQ(order.vecBlocks.size(), 1u);
    EXPECT_EQ(order.vecBlocks[0].nLevel, 13);
    EXPECT_EQ(order.vecBlocks[0].nPieces, 3);
    EXPECT_EQ(order.vecBlocks[0].nMinNodes, nMinThree);
    EXPECT_EQ(order.vecBlocks[0].nPrevMedian, vecTen[4]); // the lower middle of the block's last ten
    EXPECT_FALSE(order.vecBlocks[0].bOk);
    EXPECT_EQ(order.nLastTenMin, nMinLastTen);
    EXPECT_EQ(order.nRestMax, nMaxBefore);
    EXPECT_FALSE(order.bLastTenHardest);
    EXPECT_EQ(order.nNotSingle, 0);
    EXPECT_FALSE(order.IsOk());
    EXPECT_NE(PackReport::FormatOrder({order}).find("| NO |"), std::string::npos);
}
