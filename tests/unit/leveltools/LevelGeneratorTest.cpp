/*
 * Generates levels from a seed, a salt and parameters and holds them against separate
 * measurements: the rule check, a piece count, a fresh tray fit and a new solver run. Seed and
 * salt are varied one at a time to show that either one changes the map. Hand-written map lines
 * then go through the rule check, where an empty string means that no rule is broken and other
 * text names the problem.
 */
#include "game/model/tools/LevelGenerator.h"
#include "game/model/tools/LevelCollection.h"
#include "game/model/tools/TrayFit.h"

#include <gtest/gtest.h>

TEST(LevelGenerator, TheSameSeedGivesTheSameLevel)
{
    const tagLevelParams params = LevelCollection::ParamsFor(2, 6);
    const LevelGenerator a(42), b(42), c(43);
    const tagGeneratedLevel levelA = a.Generate(params, 7);
    ASSERT_TRUE(levelA.bValid);
    EXPECT_EQ(levelA.vecMap, b.Generate(params, 7).vecMap);
    EXPECT_NE(levelA.vecMap, a.Generate(params, 8).vecMap);
    EXPECT_NE(levelA.vecMap, c.Generate(params, 7).vecMap);
}

TEST(LevelGenerator, LevelsOfEveryPieceCountKeepTheRules)
{
    const LevelGenerator generator(2024);
    // Indexed by piece count, so entries 0 to 2 only fill places the loop never reaches; aPack[7]
    // is 2, so seven-piece levels use the parameters of pack index 2.
    const int aPack[] = {0, 0, 0, 1, 1, 1, 2, 2, 3, 4, 5, 5, 5};
    for (int nPieces = 3; nPieces <= 12; ++nPieces)
    {
        const tagLevelParams params = LevelCollection::ParamsFor(aPack[nPieces], nPieces);
        for (uint64_t nSalt = 0; nSalt < (nPieces >= 11 ? 1u : 3u); ++nSalt)
        {
            const tagGeneratedLevel level = generator.Generate(params, nSalt);
            ASSERT_TRUE(level.bValid) << nPieces << " pieces";
            const std::string strLine = ToolText::JoinMapLine(level.vecMap);
            EXPECT_EQ(LevelGenerator::Check(level.vecMap, params), "") << strLine;
            EXPECT_EQ(ToolText::CountPieces(level.vecMap), nPieces) << strLine;
            EXPECT_LE(level.vecMap.size(), 10u);
            EXPECT_LE(level.vecMap.front().size(), 8u);
            // The tray's own layout, from scratch, reaches the recorded margin: 3 up to seven pieces, else 2.
            EXPECT_EQ(TrayFit::FitMargin(level.vecMap), level.nMargin) << strLine;
            EXPECT_GE(level.nMargin, nPieces <= 7 ? 3 : 2) << strLine;
            EXPECT_GE(level.solve.nSolutions, 1);
            EXPECT_EQ(LevelSolver::Count(level.vecMap).nSolutions, level.solve.nSolutions);
        }
    }
}

TEST(LevelGenerator, CheckNamesWhatIsWrong)
{
    tagLevelParams params;
    // With 0 no fixed piece count is asked for: the first case below passes with two pieces.
    params.nPieces = 0;
    params.nMinSize = 2;
    params.nMaxSize = 6;
    struct tagCase
    {
        const char* szLine;
        const char* szProblem;
    };
    const tagCase aCases[] = {
        {"1;1;2,2;2;-1", ""},
        {"1;1,2;2;2", "different length"},
        {"1;1;2,2;2;0", "fixed cell"},
        {"1;1;3,3;3;-1", "lacks piece code 2"},
        {"1;-1;1,2;2;-1", "not connected"},
        {"1;2;2,-1;-1;-1", "has 1 cells"},
        {"1;1;-1,2;2;-1", "repeats the shape"},
        {"1;1;2;2;3;3;4;4;5", "entries per row"},
        {"1;1,1;1,2;2,2;2,3;3,3;3,4;4,4;4,5;5,5;5,6;6", "map rows"},
    };
    for (const tagCase& c : aCases)
    {
        const std::string strProblem = LevelGenerator::Check(ToolText::ParseMapLine(c.szLine), params);
        // Searching for an empty string succeeds in any text, so the valid case needs an exact
        // comparison.
        if (std::string(c.szProblem).empty())
            EXPECT_EQ(strProblem, "") << c.szLine;
        else
            EXPECT_NE(strProblem.find(c.szProblem), std::string::npos) << c.szLine << ": " << strProblem;
    }
    // A level whose tray needs the margin of 1.
    params.nMinMargin = 2;
    // Builds eight rows of six equal codes, "1;1;1;1;1;1,2;2;..." up to 8, so each piece is a
    // straight line of six.
    std::string strTall;
    for (int p = 1; p <= 8; ++p)
        strTall += std::string(p > 1 ? "," : "") + std::to_string(p) + ";" + std::to_string(p) + ";" +
                   std::to_string(p) + ";" + std::to_string(p) + ";" + std::to_string(p) + ";" + std::to_string(p);
    // All eight pieces share one shape, so a lower limit would make this level break the shape
    // rule as well as the margin rule.
    params.nMaxSameShape = 8;
    EXPECT_NE(LevelGenerator::Check(ToolText::ParseMapLine(strTall), params).find("margin 1"), std::string::npos);
}
