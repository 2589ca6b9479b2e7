// The renaming that keeps two pieces of one tray colour apart, on a small map and on every shipped level.

#include "game/model/tools/TrayColours.h"
#include "LevelTestFiles.h"
#include "game/model/tools/LevelTools.h"
#include "game/model/tools/PackReport.h"
#include "game/model/tools/TrayFit.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Eleven one-cell pieces in a row: in tray order "1", "10", "11", "2" ... "9", so "9" takes the colour of "1".
const LevelMap kRow = ToolText::ParseMapLine("1;9;2;3;4;5;6;7;8;10;11");

// Every cell keeps its place and every piece one code: old code -> new code is one-to-one.
void ExpectRenaming(const LevelMap& vecBefore, const LevelMap& vecAfter)
{
    ASSERT_EQ(vecBefore.size(), vecAfter.size());
    std::map<std::string, std::string> mapTo, mapFrom;
    for (std::size_t r = 0; r < vecBefore.size(); ++r)
    {
        ASSERT_EQ(vecBefore[r].size(), vecAfter[r].size());
        for (std::size_t c = 0; c < vecBefore[r].size(); ++c)
        {
            const std::string &strOld = vecBefore[r][c], &strNew = vecAfter[r][c];
            if (strOld == "-1" || strOld == "0")
            {
                EXPECT_EQ(strNew, strOld);
                continue;
            }
            EXPECT_EQ(mapTo.emplace(strOld, strNew).first->second, strNew) << "piece " << strOld << " split";
            EXPECT_EQ(mapFrom.emplace(strNew, strOld).first->second, strOld) << "code " << strNew << " given twice";
        }
    }
}
} // namespace

TEST(TrayColours, FindsThePairOfOneColourThatTouches)
{
    const auto vecTwins = TrayColours::TouchingTwins(kRow);
    ASSERT_EQ(vecTwins.size(), 1u);
    EXPECT_EQ(vecTwins[0], std::make_pair(std::string("1"), std::string("9")));
    // Ten pieces have no pairs at all; apart, a pair is no fault.
    EXPECT_TRUE(TrayColours::TouchingTwins(ToolText::ParseMapLine("1;2;3;4;5;6;7;8;9;10")).empty());
    EXPECT_TRUE(TrayColours::TouchingTwins(ToolText::ParseMapLine("1;2;9;3;4;5;6;7;8;10;11")).empty());
    // Neighbours across rows count: odd rows sit half a cell lower, so (1, 0) touches (0, 0) and (0, 1).
    EXPECT_EQ(
        TrayColours::TouchingTwins(ToolText::ParseMapLine("1;2;3;4;5;6;7;8;10;11,9;-1;-1;-1;-1;-1;-1;-1;-1;-1")).size(),
        1u);
}

TEST(TrayColours, RenamesCodesUntilNoPairTouches)
{
    LevelMap vecMap = kRow;
    ASSERT_TRUE(TrayColours::SeparateTwins(vecMap, 1));
    EXPECT_TRUE(TrayColours::TouchingTwins(vecMap).empty()) << ToolText::JoinMapLine(vecMap);
    ExpectRenaming(kRow, vecMap);
    EXPECT_GE(TrayFit::FitMargin(vecMap), 1);

    // A map that passes stays as it is.
    LevelMap vecApart = ToolText::ParseMapLine("1;2;9;3;4;5;6;7;8;10;11");
    ASSERT_TRUE(TrayColours::SeparateTwins(vecApart, 1));
    EXPECT_EQ(ToolText::JoinMapLine(vecApart), "1;2;9;3;4;5;6;7;8;10;11");
}

TEST(TrayColours, GivesUpWhenEveryPieceTouchesEveryOther)
{
    // Eleven pieces can never all touch one another on a hexagonal grid, but a margin the tray cannot give makes
    // every renaming fail: the map must then come back untouched.
    LevelMap vecMap = kRow;
    EXPECT_FALSE(TrayColours::SeparateTwins(vecMap, 99));
    EXPECT_EQ(ToolText::JoinMapLine(vecMap), ToolText::JoinMapLine(kRow));
}

TEST(TrayColours, NoShippedLevelShowsTwoPiecesOfOneColourSideBySide)
{
    const std::string strData = std::string(PENTAVO_BINARY_DIR) + "/res/res/data";
    const auto vecPacks = PackReport::ReadPacks(strData, LevelTools::kPacks);
    ASSERT_EQ(vecPacks.size(), 5u);
    int nManyPieces = 0;
    for (std::size_t p = 0; p < vecPacks.size(); ++p)
        for (std::size_t n = 0; n < vecPacks[p].size(); ++n)
        {
            const LevelMap& vecMap = vecPacks[p][n];
            if (ToolText::CountPieces(vecMap) > TrayColours::kPictures) ++nManyPieces;
            const auto vecTwins = TrayColours::TouchingTwins(vecMap);
            EXPECT_TRUE(vecTwins.empty())
                << "pack " << p + 1 << " level " << n + 1 << ": pieces \"" << vecTwins.front().first << "\" and \""
                << vecTwins.front().second << "\" share a colour and touch";
        }
    // The check has something to look at: the last pack is made of levels of ten to twelve pieces.
    EXPECT_GT(nManyPieces, 50);
}
