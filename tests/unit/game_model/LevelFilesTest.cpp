// Level catalogue, map lines and the per-scene reset.

#include "GameModelFixture.h"

#include <algorithm>

using namespace GameModelTest;

// Every separator ends one field and starts the next, so n separators give n + 1 fields: ";;"
// gives three empty ones. Spaces belong to their field and are kept.
TEST(LevelTextTest, SplitKeepsEmptyFieldsAndTrailingSeparators)
{
    struct Case
    {
        const char* szText;
        std::vector<std::string> vecFields;
    } cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a;", {"a", ""}},
        {";;", {"", "", ""}},
        {" 1 ;2", {" 1 ", "2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelText::Split(c.szText, ';'), c.vecFields) << c.szText;
}

TEST(LevelTextTest, MapLineSplitting)
{
    // The comma parts rows and the semicolon parts cells, so "-1,0" closes the first row at -1 and
    // opens the second at 0. Codes stay text at this stage.
    EXPECT_EQ(LevelText::SplitMapLine("1;1;-1,0;2;2"), (MapRows{{"1", "1", "-1"}, {"0", "2", "2"}}));
    // A line ending in "," gives a last row of one empty code; a row ending in ";" a last empty code.
    EXPECT_EQ(LevelText::SplitMapLine("1;2,"), (MapRows{{"1", "2"}, {""}}));
    EXPECT_EQ(LevelText::SplitMapLine("1;2;,3"), (MapRows{{"1", "2", ""}, {"3"}}));
    // An empty code is neither a hole nor a fixed cell.
    EXPECT_TRUE(LevelText::IsShapeCell(""));
}

// The lenient conversion: it skips leading spaces, takes a sign, stops at the first character that
// is no digit, gives 0 when no number starts the field and caps at the largest int. The level
// catalogue is stricter: there "12a" and " 42" are refused.
TEST(LevelTextTest, CountConversion)
{
    struct Case
    {
        const char* szField;
        int nValue;
    } cases[] = {{"12a", 12}, {"x", 0}, {"", 0}, {"  42", 42}, {"-3", -3}, {"+7", 7}, {"99999999999", 2147483647}};
    for (const Case& c : cases)
        EXPECT_EQ(LevelText::ToCount(c.szField), c.nValue) << c.szField;
}

// Lines are numbered from 1, so 0 selects nothing, just like a number past the last line. A last
// line without a newline still counts.
TEST(LevelTextTest, SelectLineNeverReadsPastTheText)
{
    std::string_view line;
    ASSERT_TRUE(LevelText::SelectLine("a\nb\r\nc", 2, line));
    // Only the newline is taken off. With Windows line ends the carriage return stays in the view
    // until DropCarriageReturn removes it.
    EXPECT_EQ(line, "b\r");
    EXPECT_EQ(LevelText::DropCarriageReturn(line), "b");
    ASSERT_TRUE(LevelText::SelectLine("a\nb\r\nc", 3, line));
    EXPECT_EQ(line, "c");
    EXPECT_FALSE(LevelText::SelectLine("a\nb", 3, line));
    EXPECT_FALSE(LevelText::SelectLine("a", 0, line));
}

class LevelFilesTest : public GameModelFixture
{
};

// The counts of all lines up to the first empty one are joined into a single list, one entry per
// pack: "60;100" and "210" give three packs, and the 5 after the empty line is not read.
TEST_F(LevelFilesTest, LevelCountsStopAtTheFirstEmptyLine)
{
    struct Case
    {
        const char* szText;
        std::vector<int> vecCounts;
    } cases[] = {
        {"60;100\n210\n\n5", {60, 100, 210}},
        {"30;40;50\n", {30, 40, 50}},
        {"30\n40\n50", {30, 40, 50}},
        {"200;200\r\n", {200, 200}},
    };
    for (const Case& c : cases)
    {
        WriteData("data/levels_ct.txt", c.szText);
        Data().ResetForTests();
        LogCapture log;
        Data().InitLevelData();
        EXPECT_EQ(Data().m_vecLevelCt, c.vecCounts) << c.szText;
        // Only lines about this file are looked for, since the pass also reads data/block_ct.json,
        // which is absent here and gets a log line of its own.
        EXPECT_FALSE(log.Contains("levels_ct")) << c.szText;
    }
}

// Garbage is not a catalogue: rather than packs of 0 levels (or of two billion), no packs and one line naming the
// file and the first bad field.
TEST_F(LevelFilesTest, GarbageLevelCountsGiveNoPacksAndOneLine)
{
    struct Case
    {
        // This has to be a std::string: the first case is 64 zero bytes, which a plain C string
        // would cut to an empty text.
        std::string strText;
        const char* szLine;
    } cases[] = {
        {std::string(64, '\0'), "line 1, field 1 (\"\\x00\\x00"},
        {"12a;x;;3\r\n", "line 1, field 1 (\"12a\")"},
        {"20;x", "line 1, field 2 (\"x\")"},
        {"20;;3", "line 1, field 2 (\"\")"},
        // A line of only a carriage return is not empty: it is read as a (bad) count.
        {"7\n\r\n8\n", "line 2, field 1 (\"\")"},
        {"0;5", "field 1 (\"0\")"},
        {"-3", "field 1 (\"-3\")"},
        {" 42", "field 1 (\" 42\")"},
        {"99999999999", "field 1 (\"99999999999\")"},
        {"10001", "field 1 (\"10001\")"},
        {"\x89PNG\r\n\x1a\n", "field 1 (\"\\x89PNG\")"},
        {[] { std::string s; for (int i = 0; i < 101; ++i) s += "1;"; return s; }(), "more than 100 packs"},
    };
    for (const Case& c : cases)
    {
        WriteData("data/levels_ct.txt", c.strText);
        Data().ResetForTests();
        LogCapture log;
        Data().InitLevelData();
        EXPECT_TRUE(Data().m_vecLevelCt.empty()) << c.szLine;
        // Exactly one line may name the file, even where several fields are bad: "12a;x;;3"
        // reports field 1 and stays silent about fields 2 and 3.
        EXPECT_EQ(std::count_if(log.m_vecLines.begin(), log.m_vecLines.end(),
                                [](const std::string& s) { return s.find("data/levels_ct.txt") != std::string::npos; }),
                  1)
            << c.szLine;
        // EXPECT carries on after a failure, so the message must not index the first log line when
        // nothing was logged.
        EXPECT_TRUE(log.Contains(c.szLine)) << c.szLine << "\n" << (log.m_vecLines.empty() ? "" : log.m_vecLines[0]);
    }
}

TEST_F(LevelFilesTest, MissingLevelCountsGiveNoPacks)
{
    LogCapture log;
    Data().InitLevelData();
    EXPECT_TRUE(Data().m_vecLevelCt.empty());
    EXPECT_TRUE(log.Contains("data/levels_ct.txt"));
}

// A key missing from an entry reads as 0 and unknown keys are ignored, so {"nMin":4} becomes (4,
// 0) and still keeps its place in the list.
TEST_F(LevelFilesTest, BlockCountsAndShaderStates)
{
    WriteData("data/block_ct.json",
              R"({"block_ct":[{"nMin":3,"nMax":5},{"nMin":4},{"other":1,"nMax":9}],"extra":true})");
    // Cleared first, so that finding them set afterwards shows that InitLevelData made them.
    Data().m_pGrayProgram = nullptr;
    Data().m_pNormalProgram = nullptr;
    Data().InitLevelData();
    EXPECT_EQ(Data().m_vecPackBlockCt, (std::vector<std::pair<int, int>>{{3, 5}, {4, 0}, {0, 9}}));
    // Packs count from 1, and -1 stands for the current pack: with m_nPack at 2 it gives the
    // second entry, (4, 0). A pack past the list gives (0, 0).
    Data().m_nPack = 2;
    EXPECT_EQ(Data().GetPackBlockCt(-1), (std::pair<int, int>{4, 0}));
    EXPECT_EQ(Data().GetPackBlockCt(1), (std::pair<int, int>{3, 5}));
    EXPECT_EQ(Data().GetPackBlockCt(9), (std::pair<int, int>{0, 0}));
    ASSERT_NE(Data().m_pGrayProgram, nullptr);
    ASSERT_NE(Data().m_pNormalProgram, nullptr);
    EXPECT_TRUE(Data().m_pGrayProgram->bGrayscale);
    EXPECT_FALSE(Data().m_pNormalProgram->bGrayscale);
}

TEST_F(LevelFilesTest, UnparsableBlockCountsStillGiveBothShaderStates)
{
    for (const char* szJson : {"{not json", R"({"block_ct":7})", ""})
    {
        // The empty entry stands for a missing file. The previous case's file has to be removed,
        // or it would be read again.
        if (*szJson != '\0')
            WriteData("data/block_ct.json", szJson);
        else
            std::filesystem::remove(m_pathRoot / "data/block_ct.json");
        Data().ResetForTests();
        LogCapture log;
        Data().InitLevelData();
        EXPECT_TRUE(Data().m_vecPackBlockCt.empty()) << szJson;
        EXPECT_NE(Data().m_pGrayProgram, nullptr) << szJson;
        EXPECT_NE(Data().m_pNormalProgram, nullptr) << szJson;
        EXPECT_TRUE(log.Contains("data/block_ct.json")) << szJson;
    }
}

// Each line carries its own number in its cells, so the rows show which line was taken. The last
// code must come out as "-1", without the carriage return that ends the line.
TEST_F(LevelFilesTest, PuzzleMapComesFromTheLevelsLineOfThePackFile)
{
    std::string strPack;
    for (int i = 1; i <= 8; ++i)
        strPack += std::to_string(i) + ";" + std::to_string(i) + ",0;-1\r\n";
    WriteData("data/3.txt", strPack);
    Data().m_nGameMode = kGameModePuzzle;
    Data().m_nPack = 3;
    Data().m_nLevel = 7;
    Data().InitMapData();
    EXPECT_EQ(Data().m_vecMapRows, (MapRows{{"7", "7"}, {"0", "-1"}}));
}

TEST_F(LevelFilesTest, ArcadeAlwaysReadsLineOne)
{
    WriteData("data/arcade.txt", "1;1,1;-1\n1\n");
    Data().m_nGameMode = kGameModeArcade;
    Data().m_nLevel = 5;
    Data().InitMapData();
    // The level itself is set back to 1, not just ignored for the lookup.
    EXPECT_EQ(Data().m_nLevel, 1);
    EXPECT_EQ(Data().m_vecMapRows, (MapRows{{"1", "1"}, {"1", "-1"}}));
}

TEST_F(LevelFilesTest, MissingMapLineGivesAnEmptyBoard)
{
    WriteData("data/1.txt", "1;1\n2;2");
    // Two lines past the end of a two-line file, a pack whose file does not exist, and a mode that
    // has no map.
    struct Case
    {
        int nMode;
        int nPack;
        int nLevel;
    } cases[] = {{kGameModePuzzle, 1, 3}, {kGameModePuzzle, 1, 9}, {kGameModePuzzle, 4, 1}, {kGameModeNone, 1, 1}};
    for (const Case& c : cases)
    {
        Data().m_vecMapRows.clear();
        Data().m_nGameMode = c.nMode;
        Data().m_nPack = c.nPack;
        Data().m_nLevel = c.nLevel;
        LogCapture log;
        Data().InitMapData();
        EXPECT_TRUE(Data().m_vecMapRows.empty()) << c.nPack << "/" << c.nLevel;
        EXPECT_FALSE(log.m_vecLines.empty());
    }
}

// Rows of three and two cells: a puzzle map must be rectangular. Arcade shapes may be ragged, as
// the next test shows.
TEST_F(LevelFilesTest, RaggedPuzzleMapIsRefused)
{
    WriteData("data/1.txt", "1;1;1,2;2\n");
    Data().m_nGameMode = kGameModePuzzle;
    LogCapture log;
    Data().InitMapData();
    EXPECT_TRUE(Data().m_vecMapRows.empty());
    EXPECT_TRUE(log.Contains("data/1.txt"));
}

TEST_F(LevelFilesTest, ArcadeShapesStopAtTheFirstEmptyLine)
{
    WriteData("data/arcade.txt", "1;1\n1;1,1;1\r\n0;1,1\n\n1;1;1\n");
    Data().InitButtomData();
    EXPECT_EQ(Data().m_vecArcadeShapes, (std::vector<MapRows>{{{"1", "1"}, {"1", "1"}}, {{"0", "1"}, {"1"}}}));
}

// The reset drops board, tray, shapes, flags and receiver, but reloads both scores from the
// settings and keeps the game mode, which is chosen before the scene starts.
TEST_F(LevelFilesTest, SecondSceneStartsFromScratch)
{
    StartArcade();
    Data().m_nMoveIndex = 1;
    Data().m_bGameOver = true;
    Data().m_bActionRunning = true;
    SettingsStore::GetInstance().SetIntegerForKey("score_high", 40);
    SettingsStore::GetInstance().SetIntegerForKey("score_current", 12);
    Data().InitSceneData();
    EXPECT_TRUE(Data().m_vecMapBlock.empty());
    EXPECT_TRUE(Data().m_vecMoveBlock.empty());
    EXPECT_TRUE(Data().m_vecArcadeShapes.empty());
    EXPECT_EQ(Data().m_nMoveIndex, -1);
    EXPECT_FALSE(Data().m_bGameOver);
    EXPECT_FALSE(Data().m_bActionRunning);
    EXPECT_EQ(Data().m_pMapNode, nullptr);
    EXPECT_FALSE(Data().HasCallBack());
    EXPECT_EQ(Data().m_nHighScore, 40);
    EXPECT_EQ(Data().m_nScore, 12);
    EXPECT_EQ(Data().m_nGameMode, kGameModeArcade);
    // With no receiver, raising a code does nothing.
    Data().RaiseEvent(kEventScoreChanged);
    // The first scene's receiver still exists but is no longer registered, so it must not hear the
    // event.
    EXPECT_TRUE(m_pReceiver->m_vecCodes.empty());
}

TEST_F(LevelFilesTest, ConstructionValues)
{
    DataManager& data = Data();
    EXPECT_FLOAT_EQ(data.m_fGapX, 0.2f);
    EXPECT_FLOAT_EQ(data.m_fGapY, 0.1f);
    EXPECT_EQ(data.m_nButtomCt, 3);
    EXPECT_FLOAT_EQ(data.m_fButtomScale, 0.6f);
    EXPECT_EQ(data.m_nGameMode, kGameModeNone);
    EXPECT_EQ(data.m_nPack, 1);
    EXPECT_EQ(data.m_nLevel, 1);
    // The arrays count from 0 and the image names from 1, so index 9 is block_10.
    EXPECT_EQ(data.m_strBlockImg[0], "block/block_1.png");
    EXPECT_EQ(data.m_strBlockImg[9], "block/block_10.png");
    EXPECT_EQ(data.m_strArcadeBlockImg[0], "block/arcade/block_1.png");
    EXPECT_EQ(data.m_strArcadeBlockImg[9], "block/arcade/block_10.png");
    EXPECT_STREQ(data.m_szKeyArcadePlayCount, "arcade_play_count");
    // Three bytes are less than the two 32-bit words that XXTEA needs at least, and they come back
    // unchanged.
    EXPECT_EQ(DataManager::DecodeXXTea({1, 2, 3}), (std::vector<uint8_t>{1, 2, 3}));
}
