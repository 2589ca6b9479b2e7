/*
 * Merges made-up level collections in a scratch directory and compares the resulting packs line by
 * line. In most tests tagMergeRun writes the numbered input files, sets line counts and
 * directories and runs the merge in its constructor, so the test only has to read the packs back.
 * The tags in the made-up levels show which input line landed where, so the expected lists check
 * order as well as quantity.
 */
#include "LevelTestFiles.h"
#include "game/model/tools/LevelTools.h"
#include "game/model/tools/ToolText.h"

#include <gtest/gtest.h>

namespace
{
// A one-row level with nPieces pieces of one cell, told apart by a tag cell so every line is unique.
std::string LevelOf(int nPieces, int nTag)
{
    // LevelOf(3, 7) gives "1;2;3;-1,t7": the merge counts neither -1 nor t7 as a piece, so the tag
    // leaves the count at three.
    std::string strLine;
    for (int p = 1; p <= nPieces; ++p)
        strLine += std::to_string(p) + ";";
    return strLine + "-1,t" + std::to_string(nTag);
}

struct tagMergeRun
{
    LevelTempDir dir;
    LevelTools tools;

    tagMergeRun(const std::vector<std::pair<int, std::vector<std::string>>>& vecFiles, std::vector<int> vecCounts)
    {
        for (const auto& [n, vecLines] : vecFiles)
            WriteTextFile(dir / ("src/data2/" + std::to_string(n) + ".txt"), Lines(vecLines));
        std::filesystem::create_directories(dir / "out");
        // Entry n - 1 is the number of lines to read from file n.
        tools.m_vecLevelCt = std::move(vecCounts);
        tools.m_strSourceDir = dir / "src";
        tools.m_strOutputDir = dir / "out";
        tools.MergeData();
    }
    std::vector<std::string> Pack(int n) const
    {
        const std::string strText = ReadTextFile(dir / ("out/" + std::to_string(n) + ".txt"));
        std::vector<std::string> vecLines;
        for (std::string_view strLine : ToolText::SplitLines(strText))
            vecLines.emplace_back(strLine);
        return vecLines;
    }
};

std::vector<std::string> Levels(int nPieces, int nFirstTag, int nCount)
{
    std::vector<std::string> vecLines;
    for (int n = 0; n < nCount; ++n)
        vecLines.push_back(LevelOf(nPieces, nFirstTag + n));
    return vecLines;
}

std::vector<std::string> Concat(std::vector<std::vector<std::string>> vecParts)
{
    std::vector<std::string> vecAll;
    for (auto& vecPart : vecParts)
        vecAll.insert(vecAll.end(), vecPart.begin(), vecPart.end());
    return vecAll;
}
} // namespace

TEST(Merge, OnlyFifteenLevelsOfThreePiecesGoOnWithTheFourPieceLevels)
{
    // File 1: 15 three-piece levels after some four- and five-piece ones, all in reading order.
    const auto vecFile1 = Concat({Levels(4, 0, 40), Levels(3, 100, 15), Levels(5, 200, 120), Levels(4, 300, 40)});
    tagMergeRun run({{1, vecFile1}}, {static_cast<int>(vecFile1.size())});
    const auto vecPack = run.Pack(1);
    // The pack is not filled up with other levels when three-piece ones run short: 15, then 70 of
    // the 80 fours and 110 of the 120 fives, make 195 lines.
    EXPECT_EQ(vecPack, Concat({Levels(3, 100, 15), Levels(4, 0, 40), Levels(4, 300, 30), Levels(5, 200, 110)}));
}

TEST(Merge, SharedPieceCountsContinueInTheNextPackAcrossFiles)
{
    const auto vecFile1 = Concat({Levels(7, 0, 150), Levels(6, 1000, 100)});
    const auto vecFile2 = Concat({Levels(7, 500, 60), Levels(8, 2000, 120)});
    tagMergeRun run({{1, vecFile1}, {2, vecFile2}}, {250, 180});
    // Of the 150 + 60 seven-piece levels, pack 2 takes tags 0 to 99. Pack 3 goes on at tag 100
    // with the 50 left from file 1, then takes the first 50 of file 2. In the same way pack 4 gets
    // the 20 eight-piece levels that pack 3 left over.
    EXPECT_EQ(run.Pack(2), Concat({Levels(6, 1000, 100), Levels(7, 0, 100)}));
    EXPECT_EQ(run.Pack(3), Concat({Levels(7, 100, 50), Levels(7, 500, 50), Levels(8, 2000, 100)}));
    EXPECT_EQ(run.Pack(4), Levels(8, 2100, 20));
    EXPECT_TRUE(run.Pack(1).empty());
    EXPECT_TRUE(run.Pack(5).empty());
}

TEST(Merge, VoidFixedAndTextCodesAreNoPieces)
{
    // Each of these has three pieces by the merge rule: -1, 0 and codes not starting with digits do not count,
    // "01" is piece 1 again, "2x" is piece 2.
    const std::vector<std::string> vecThree = {
        "1;2;3,-1;0",
        "1;-1;0;a,2;b;3",
        "01;1;2x;2;3",
        "5;5;x5;-1,7;0;9",
    };
    const std::vector<std::string> vecTwo = {"1;a;b;c,2", "-1;0;1;1;02;2"};
    // The two-piece lines must not reach pack 1, so a wrongly counted code shows up as an extra or
    // a missing line. The count 6 covers both lists, 2 + 4.
    tagMergeRun run({{1, Concat({vecTwo, vecThree})}}, {6});
    EXPECT_EQ(run.Pack(1), vecThree);
}

TEST(Merge, LineCountsLimitTheReadingAndMissingCountsReadNothing)
{
    // File 1 is counted to 2 lines, file 2 to 0, file 3 has no count at all.
    tagMergeRun run({{1, Levels(3, 0, 5)}, {2, Levels(3, 10, 5)}, {3, Levels(3, 20, 5)}}, {2, 0});
    EXPECT_EQ(run.Pack(1), Levels(3, 0, 2));
}

TEST(Merge, AnOutputFileThatCannotBeOpenedSkipsItsRecipe)
{
    LevelTempDir dir;
    WriteTextFile(dir / "src/data2/1.txt", Lines(Concat({Levels(3, 0, 3), Levels(6, 10, 3)})));
    // A directory of this name makes opening 2.txt for writing fail, so the six-piece levels are
    // dropped while packs 1 and 5 are still written.
    std::filesystem::create_directories(dir / "out/2.txt");
    LogCapture log;
    LevelTools tools;
    tools.m_vecLevelCt = {6};
    tools.m_strSourceDir = dir / "src";
    tools.m_strOutputDir = dir / "out";
    tools.MergeData();
    EXPECT_TRUE(log.Contains("-------- fopen failed!"));
    EXPECT_EQ(tools.m_nFailures, 1);
    EXPECT_EQ(ReadTextFile(dir / "out/1.txt"), Lines(Levels(3, 0, 3)));
    EXPECT_TRUE(FileExists(dir / "out/5.txt"));
}
