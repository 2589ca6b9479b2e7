#include "LevelTestFiles.h"
#include "ReferenceFilter.h"
#include "game/model/tools/LevelRandom.h"
#include "game/model/tools/LevelTools.h"

#include <gtest/gtest.h>

namespace
{
// Runs the tool's filter on raw collections given as file number -> text.
struct tagFilterRun
{
    LevelTempDir dir;
    LevelTools tools;

    explicit tagFilterRun(const std::vector<std::pair<int, std::string>>& vecFiles)
    {
        for (const auto& [n, strText] : vecFiles)
            WriteTextFile(dir / ("raw/data_b/" + std::to_string(n) + ".txt"), strText);
        std::filesystem::create_directories(dir / "out");
        tools.m_strSourceDir = dir / "raw";
        tools.m_strOutputDir = dir / "out";
        tools.FilterMap();
    }
    std::string Out(const std::string& strName) const { return ReadTextFile(dir / ("out/" + strName)); }
    bool Has(const std::string& strName) const { return FileExists(dir / ("out/" + strName)); }
};

// Every output of the tool and of the reference, file by file.
void ExpectSameAsReference(const std::string& strSource, const std::string& strCase)
{
    LevelTempDir out;
    std::filesystem::create_directories(out / "fast");
    std::filesystem::create_directories(out / "ref");
    LevelTools tools;
    tools.m_strSourceDir = strSource;
    tools.m_strOutputDir = out / "fast";
    tools.FilterMap();
    ReferenceFilter reference;
    reference.Run(strSource, out / "ref");

    ASSERT_EQ(tools.m_vecFind.size(), reference.m_vecGroups.size()) << strCase;
    for (std::size_t i = 0; i < tools.m_vecFind.size(); ++i)
    {
        EXPECT_EQ(tools.m_vecFind[i].nFile, reference.m_vecGroups[i].nFile) << strCase;
        EXPECT_EQ(tools.m_vecFind[i].nLevel, reference.m_vecGroups[i].nLevel) << strCase;
        EXPECT_EQ(tools.m_vecFind[i].vecSame, reference.m_vecGroups[i].vecSame) << strCase;
    }
    std::vector<std::string> vecFast, vecRef;
    for (const auto& entry : std::filesystem::directory_iterator(out / "fast"))
        vecFast.push_back(entry.path().filename().string());
    for (const auto& entry : std::filesystem::directory_iterator(out / "ref"))
        vecRef.push_back(entry.path().filename().string());
    std::sort(vecFast.begin(), vecFast.end());
    std::sort(vecRef.begin(), vecRef.end());
    ASSERT_EQ(vecFast, vecRef) << strCase;
    for (const std::string& strName : vecFast)
        EXPECT_EQ(ReadTextFile(out / ("fast/" + strName)), ReadTextFile(out / ("ref/" + strName)))
            << strCase << ": " << strName;
}

// A random map line over few shapes so that repeats, extended rows and extra rows are common.
std::string RandomLine(LevelRandom& random)
{
    static const char* const aCodes[] = {"-1", "0", "1", "2", "3", "10", "a", ""};
    const int nRows = random.Range(1, 3);
    std::string strLine;
    for (int r = 0; r < nRows; ++r)
    {
        if (r > 0) strLine += ',';
        const int nCells = random.Range(1, 3);
        for (int c = 0; c < nCells; ++c)
        {
            if (c > 0) strLine += ';';
            // Mostly playable codes, so boards differ mainly in their void and fixed cells.
            const int nPick = random.Range(0, 9);
            strLine += nPick < 2 ? aCodes[nPick] : aCodes[2 + random.Range(0, 5)];
        }
    }
    return strLine;
}
} // namespace

TEST(Filter, RepeatsThatDifferOnlyInPieceCodesAreWrittenOnce)
{
    tagFilterRun run(
        {{1, Lines({"1;1;-1,2;2;0", "7;7;-1,9;x;0", "1;1;-1,2;2;2"})}, {2, Lines({"3;4;-1,5;5;0", "1;-1"})}});
    // The first of each board in file and line order stays; the board with a "0" turned playable is different.
    EXPECT_EQ(run.Out("1.txt"), Lines({"1;1;-1,2;2;0", "1;1;-1,2;2;2"}));
    EXPECT_EQ(run.Out("2.txt"), Lines({"1;-1"}));
    EXPECT_EQ(run.Out("levels_ct.txt"), "2;1\n");
    ASSERT_EQ(run.tools.m_vecFind.size(), 1u);
    EXPECT_EQ(run.tools.m_vecFind[0].vecSame, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}}));
}

TEST(Filter, ALevelWithAnExtraRowRepeatsTheSmallerOneWhicheverComesFirst)
{
    // Only the smaller board's extent is compared: the larger one repeats it, never the other way round. So the
    // larger board is the one left out, also when it comes first.
    tagFilterRun smallFirst({{1, Lines({"1;1,2;2", "5;5,6;6,7;-1"})}});
    EXPECT_EQ(smallFirst.Out("1.txt"), Lines({"1;1,2;2"}));

    tagFilterRun largeFirst({{1, Lines({"5;5,6;6,7;-1", "1;1,2;2"})}});
    EXPECT_EQ(largeFirst.Out("1.txt"), Lines({"1;1,2;2"}));
    ASSERT_EQ(largeFirst.tools.m_vecFind.size(), 1u);
    EXPECT_EQ(largeFirst.tools.m_vecFind[0].nLevel, 1);
    EXPECT_EQ(largeFirst.tools.m_vecFind[0].vecSame, (std::vector<std::pair<int, int>>{{0, 0}}));

    // A longer row behaves the same way; a void cell where the other board has a cell does not.
    tagFilterRun longerRow({{1, Lines({"1;1;1", "2;2", "3;-1"})}});
    EXPECT_EQ(longerRow.Out("1.txt"), Lines({"2;2", "3;-1"}));
}

TEST(Filter, AFileOfOnlyRepeatsLeavesNoGapInTheNumbering)
{
    tagFilterRun run({{1, Lines({"1;2", "3;-1"})}, {2, Lines({"4;4", "5;-1"})}, {3, Lines({"0;1"})}});
    EXPECT_EQ(run.Out("1.txt"), Lines({"1;2", "3;-1"}));
    EXPECT_EQ(run.Out("2.txt"), Lines({"0;1"}));
    EXPECT_FALSE(run.Has("3.txt"));
    EXPECT_EQ(run.Out("levels_ct.txt"), "2;1\n");
}

TEST(Filter, ReadsOnlyTheCountedLinesAndSkipsMissingOrEmptyFiles)
{
    // 61 different boards of one extent (the void cell moves along the row); only 60 are read.
    std::vector<std::string> vecLines;
    for (int n = 0; n < 61; ++n)
    {
        std::string strLine;
        for (int c = 0; c < 61; ++c)
            strLine += std::string(c > 0 ? ";" : "") + (c == n ? "-1" : "1");
        vecLines.push_back(strLine);
    }
    // File 2 is missing, file 3 empty; file 29 has a carriage return and no final line feed.
    tagFilterRun run({{1, Lines(vecLines)}, {3, ""}, {29, "0;0\r\n0;-1"}});
    EXPECT_EQ(run.Out("1.txt"), Lines(std::vector<std::string>(vecLines.begin(), vecLines.end() - 1)));
    EXPECT_EQ(run.Out("2.txt"), Lines({"0;0", "0;-1"}));
    EXPECT_FALSE(run.Has("3.txt"));
    EXPECT_EQ(run.Out("levels_ct.txt"), "60;2\n");
}

TEST(Filter, AnOutputFileThatCannotBeOpenedIsReportedAndSkipped)
{
    LevelTempDir dir;
    WriteTextFile(dir / "raw/data_b/1.txt", Lines({"1;1"}));
    WriteTextFile(dir / "raw/data_b/2.txt", Lines({"2;-1"}));
    std::filesystem::create_directories(dir / "out/2.txt"); // a directory where the second file should go
    LogCapture log;
    LevelTools tools;
    tools.m_strSourceDir = dir / "raw";
    tools.m_strOutputDir = dir / "out";
    tools.FilterMap();
    EXPECT_EQ(ReadTextFile(dir / "out/1.txt"), Lines({"1;1"}));
    // The number is not used up, so every later collection tries 2.txt again.
    EXPECT_EQ(log.Count("-------- fopen failed!"), 52);
    EXPECT_EQ(tools.m_nFailures, 52);
    EXPECT_EQ(ReadTextFile(dir / "out/levels_ct.txt"), "1\n");
}

TEST(Filter, MatchesTheReferenceOnRandomCollections)
{
    for (uint64_t nSeed = 1; nSeed <= 12; ++nSeed)
    {
        LevelRandom random(nSeed);
        LevelTempDir dir;
        for (int n = 1; n <= 53; ++n)
        {
            if (random.Range(0, 9) == 0) continue; // a missing collection
            std::string strText;
            const int nLines = random.Range(0, 6);
            for (int k = 0; k < nLines; ++k)
                strText += RandomLine(random) + (random.Range(0, 4) == 0 ? "\r\n" : "\n");
            if (random.Range(0, 3) == 0) strText += RandomLine(random); // no final line feed
            WriteTextFile(dir / ("data_b/" + std::to_string(n) + ".txt"), strText);
        }
        ExpectSameAsReference(dir.Path(), "seed " + std::to_string(nSeed));
    }
}

TEST(Filter, MatchesTheReferenceOnTheGeneratedCollections)
{
    const std::string strRaw = std::string(PENTAVO_BINARY_DIR) + "/levels/raw";
    ASSERT_TRUE(FileExists(strRaw + "/data_b/53.txt")) << "the pentavo_levels target builds " << strRaw;
    ExpectSameAsReference(strRaw, "generated collections");
}
