/*
 * Table-driven checks of the level tools' text handling. Raw text is cut into lines, a map line
 * into rows at commas and cells at semicolons, and number text into ints, with the odd inputs
 * (empty text, trailing separators, stray carriage returns, overflow) pinned beside the ordinary
 * ones. The piece counts are taken from parsed map lines, so those cases depend on the parser as
 * well as on the counting.
 */
#include "game/model/tools/ToolText.h"

#include <gtest/gtest.h>

namespace
{
// Copies the views into owning strings, so that results compare directly with the expected string
// vectors.
std::vector<std::string> Strings(const std::vector<std::string_view>& vec)
{
    return std::vector<std::string>(vec.begin(), vec.end());
}
} // namespace

TEST(ToolText, SplitsLinesAtLineFeedsDroppingOneCarriageReturn)
{
    struct tagCase
    {
        std::string strText;
        std::vector<std::string> vecLines;
    };
    // A final line feed ends the last line and opens no new one, so "a\n" is one line, while "\n"
    // alone is one empty line.
    const tagCase aCases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\r\n", {"a\r"}},
        {"\n", {""}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\n\r", {"a", ""}}, // the tail is not empty, so it is a line, and its carriage return goes
        {" a ;b\n", {" a ;b"}},
    };
    for (const tagCase& c : aCases)
        EXPECT_EQ(Strings(ToolText::SplitLines(c.strText)), c.vecLines) << "text: " << c.strText;
}

TEST(ToolText, SplitLinesStopsAtTheLimit)
{
    EXPECT_EQ(Strings(ToolText::SplitLines("1\n2\n3\n", 2)), (std::vector<std::string>{"1", "2"}));
    // A limit of 0 yields no lines at all; it does not mean unlimited.
    EXPECT_TRUE(ToolText::SplitLines("1\n2\n", 0).empty());
    EXPECT_EQ(ToolText::SplitLines("1\n2", 5).size(), 2u);
}

TEST(ToolText, ParsesMapLinesAndJoinsThemBack)
{
    const LevelMap vecMap = ToolText::ParseMapLine("1;1;-1,0;2;2");
    ASSERT_EQ(vecMap.size(), 2u);
    EXPECT_EQ(vecMap[0], (std::vector<std::string>{"1", "1", "-1"}));
    EXPECT_EQ(vecMap[1], (std::vector<std::string>{"0", "2", "2"}));

    // A trailing separator opens one more empty cell or row, and empty text is still one row with
    // one empty cell.
    EXPECT_EQ(ToolText::ParseMapLine("1;2,"), (LevelMap{{"1", "2"}, {""}}));
    EXPECT_EQ(ToolText::ParseMapLine("1;"), (LevelMap{{"1", ""}}));
    EXPECT_EQ(ToolText::ParseMapLine(""), (LevelMap{{""}}));

    // Joining must give back the exact input, so cells have to stay raw text: blanks, tabs and
    // empty cells all survive the round trip.
    for (const char* sz : {"1;1;-1,0;2;2", "", ",", ";;,;", "a b; c,\t", "-1;-1;3,4;4;4,5"})
        EXPECT_EQ(ToolText::JoinMapLine(ToolText::ParseMapLine(sz)), sz);
}

TEST(ToolText, ConvertsNumbersLikeTheStandardDecimalConversion)
{
    struct tagCase
    {
        const char* sz;
        int nValue;
    };
    // Reading stops at the first character that is no digit, text without a leading number gives
    // 0, and values out of range clamp to the int limits. The lowest int is written as a
    // subtraction because 2147483648 does not fit an int literal.
    const tagCase aCases[] = {{"12", 12},
                              {"12a", 12},
                              {"x", 0},
                              {"", 0},
                              {" 7", 7},
                              {"-1", -1},
                              {"+3", 3},
                              {"007", 7},
                              {"- 1", 0},
                              {"99999999999", 2147483647},
                              {"-99999999999", -2147483647 - 1}};
    for (const tagCase& c : aCases)
        EXPECT_EQ(ToolText::ToInt(c.sz), c.nValue) << c.sz;
}

TEST(ToolText, ReadsLevelCountsUntilTheFirstEmptyLine)
{
    EXPECT_EQ(ToolText::ParseLevelCounts("60;100\n210\n\n5\n"), (std::vector<int>{60, 100, 210}));
    // A line holding only a carriage return does not count as empty here: it reads as 0 and the 5
    // after it is still taken.
    EXPECT_EQ(ToolText::ParseLevelCounts("60\r\n\r\n5"), (std::vector<int>{60, 0, 5}));
    // An empty field between two semicolons keeps its place as 0, so later counts do not move up.
    EXPECT_EQ(ToolText::ParseLevelCounts("12a;x;;3"), (std::vector<int>{12, 0, 0, 3}));
    EXPECT_EQ(ToolText::ParseLevelCounts("30;40;50\n"), (std::vector<int>{30, 40, 50}));
    EXPECT_TRUE(ToolText::ParseLevelCounts("").empty());
    EXPECT_TRUE(ToolText::ParseLevelCounts("\n7").empty());
}

TEST(ToolText, CountsPiecesAsDistinctPositiveNumbers)
{
    struct tagCase
    {
        const char* szLine;
        int nPieces;
    };
    // Repeats count once and only values above 0 count: "12;3;12;4,10" holds 12, 3, 4 and 10,
    // which makes 4.
    const tagCase aCases[] = {
        {"1;1;2,2;3;3", 3}, {"-1;0;1,0;-1;1", 1}, // void and fixed cells are no pieces
        {"a;b;c,x1;1", 1},                        // text that does not start with digits reads as 0
        {"01;1;2a;2", 2},                         // "01" and "1" are the same number, "2a" reads as 2
        {"-3;-1;0", 0},     {"12;3;12;4,10", 4},
    };
    for (const tagCase& c : aCases)
        EXPECT_EQ(ToolText::CountPieces(ToolText::ParseMapLine(c.szLine)), c.nPieces) << c.szLine;
}
