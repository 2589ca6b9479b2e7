// The saved arcade game: its keys, the resume, the interrupted game over and the clearing.

#include "GameModelFixture.h"

#include "game/app/AppDelegate.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

using namespace GameModelTest;

// Checks that an arcade game can be left and picked up again. A drop puts the board, the tray and
// the score into SettingsStore keys, and the next StartArcade builds a new scene from them. The
// tests either play some drops and start again, or write the keys by hand to stage a state that is
// hard to reach by playing. The last test looks at the database file itself through a second
// connection, because the store answers reads before its writer thread has committed.
class SaveResumeTest : public GameModelFixture
{
protected:
    SettingsStore& Store() { return SettingsStore::GetInstance(); }
    // Gives one colour per cell, or -1 where there is no sprite. Going by the sprite makes holes
    // and empty cells look alike, so two boards can be compared directly.
    std::vector<std::vector<int>> BoardColours()
    {
        std::vector<std::vector<int>> vec;
        for (const auto& vecRow : Data().m_vecMapBlock)
        {
            vec.emplace_back();
            for (const tagBlockData& cell : vecRow)
                vec.back().push_back(cell.pFill != nullptr ? cell.nColor : -1);
        }
        return vec;
    }
    std::vector<std::pair<int, int>> Tray()
    {
        std::vector<std::pair<int, int>> vec;
        for (const MoveBlock& slot : Data().m_vecMoveBlock)
            vec.emplace_back(slot.first.nShape, slot.first.nColor);
        return vec;
    }
};

TEST_F(SaveResumeTest, KeysOfTheNineByNineBoard)
{
    StartArcade();
    SetSlot(0, 2, 6);
    ASSERT_TRUE(Drop(0, 4, 3).bAccepted);
    int nMap = 0, nMove = 0;
    for (const auto& [strKey, nValue] : Store().AllValues())
    {
        // rfind with start position 0 can only match at the beginning, so this is a prefix test.
        nMap += strKey.rfind("map_", 0) == 0 ? 1 : 0;
        nMove += strKey.rfind("move_", 0) == 0 ? 1 : 0;
    }
    // All 9 x 9 cells have a key, holes included, and the three tray slots have two keys each.
    EXPECT_EQ(nMap, 81);
    EXPECT_EQ(nMove, 6);
    // The default -9 is no value the game saves here, so a missing key cannot pass for an empty
    // cell, which is stored as -1.
    EXPECT_EQ(Store().GetIntegerForKey("map_4_3", -9), 6);
    EXPECT_EQ(Store().GetIntegerForKey("map_4_4", -9), 6);
    EXPECT_EQ(Store().GetIntegerForKey("map_4_5", -9), -1);
    EXPECT_EQ(Store().GetIntegerForKey("map_0_0", -9), -1); // holes are saved too
    for (int i = 0; i < 3; ++i)
    {
        // The path key holds the colour of the slot's piece and the data key its shape.
        EXPECT_EQ(Store().GetIntegerForKey(DataManager::MovePathKey(i), -9), Data().m_vecMoveBlock[i].first.nColor);
        EXPECT_EQ(Store().GetIntegerForKey(DataManager::MoveDataKey(i), -9), Data().m_vecMoveBlock[i].first.nShape);
    }
    EXPECT_EQ(DataManager::MapKey(3, 5), "map_3_5");
    EXPECT_EQ(DataManager::MovePathKey(1), "move_1_path");
    EXPECT_EQ(DataManager::MoveDataKey(1), "move_1_data");
}

TEST_F(SaveResumeTest, ResumeGivesTheSameBoardTrayAndScore)
{
    StartArcade();
    for (int n = 0; n < 6; ++n)
    {
        // Shapes 1, 2 and 3 take turns while the colour follows n: for n = 4 this is shape 2 in
        // colour 4, dropped at the first column of row 4.
        SetSlot(0, 1 + n % 3, n);
        ASSERT_TRUE(Drop(0, n, kArcadeSpan[n][0]).bAccepted);
        Settle();
    }
    // These copies must be taken before the second StartArcade, which rebuilds the same data in
    // place.
    const auto vecBoard = BoardColours();
    const auto vecTray = Tray();
    const int nScore = Data().m_nScore;
    // With a score of 0 the comparison after the resume would also pass if nothing had been
    // restored.
    ASSERT_GT(nScore, 0);

    StartArcade(); // the next visit: a new scene
    EXPECT_EQ(BoardColours(), vecBoard);
    EXPECT_EQ(Tray(), vecTray);
    EXPECT_EQ(Data().m_nScore, nScore);
    // New sprites at rest, no slide-in.
    for (const auto& vecRow : Data().m_vecMapBlock)
        for (const tagBlockData& cell : vecRow)
            if (cell.pFill != nullptr)
            {
                EXPECT_EQ(cell.pFill->GetParent(), m_pBoard);
                EXPECT_EQ(cell.pFill->GetPosition(), cell.pTop->GetPosition());
                EXPECT_EQ(cell.pFill->GetLocalZOrder(), 4);
                EXPECT_EQ(cell.pFill->GetPicturePath(), Data().m_strArcadeBlockImg[cell.nColor]);
            }
    for (const MoveBlock& slot : Data().m_vecMoveBlock)
        for (const auto& vecRow : slot.second)
            for (const tagBlockMoveData& cell : vecRow)
                if (cell.IsCell())
                {
                    EXPECT_EQ(cell.pBlock->GetNumberOfRunningActions(), 0u);
                }
}

TEST_F(SaveResumeTest, CompletedLinesAreNotSaved)
{
    StartArcade();
    std::vector<std::pair<int, int>> vecRow;
    for (int c = 0; c <= 7; ++c)
        vecRow.emplace_back(4, c);
    Fill(vecRow);
    SetSlot(0, 1);
    ASSERT_TRUE(Drop(0, 4, 8).bAccepted);
    // There is no Settle after the drop, so the nine cells must already be saved as empty at once.
    // A game left at this moment then resumes without the completed row.
    for (int c = 0; c <= 8; ++c)
        EXPECT_EQ(Store().GetIntegerForKey(DataManager::MapKey(4, c), -9), -1) << c;
    EXPECT_EQ(Store().GetIntegerForKey("score_current"), 11);
}

TEST_F(SaveResumeTest, InterruptedGameOverEndsAgainAtOnce)
{
    // A full board except one cell, and a tray of pairs: no move. The score was already set to 0 at game over.
    StartArcade();
    // kArcadeSpan holds the first and last column of each row, so only real cells are written and
    // the holes are left out.
    for (int r = 0; r < 9; ++r)
        for (int c = kArcadeSpan[r][0]; c <= kArcadeSpan[r][1]; ++c)
            if (!(r == 4 && c == 4))
                Store().SetIntegerForKey(DataManager::MapKey(r, c), (r + c) % 10);
    for (int i = 0; i < 3; ++i)
    {
        Store().SetIntegerForKey(DataManager::MovePathKey(i), i);
        // Shape 2 covers two cells, so none of the three pieces fits the single free cell at row
        // 4, column 4.
        Store().SetIntegerForKey(DataManager::MoveDataKey(i), 2);
    }
    Store().SetIntegerForKey("score_current", 0);
    // Starting again loads the keys written above, finds no possible move and ends the game
    // without a drop.
    StartArcade();
    EXPECT_EQ(Data().m_nScore, 0);
    EXPECT_TRUE(Data().m_vecMapBlock[8][6].bFilled);
    // The colours were written as (r + c) % 10, so row 8, column 6 gives 14 % 10 = 4.
    EXPECT_EQ(Data().m_vecMapBlock[8][6].nColor, 4);
    EXPECT_TRUE(Data().m_bGameOver);
    EXPECT_TRUE(Data().m_bActionRunning); // the grey sweep runs
    Settle();
    EXPECT_EQ(m_pReceiver->Count(kEventSweepDone), 1);
    EXPECT_TRUE(Data().m_vecMapBlock[8][6].pFill->IsGrayscale());
    // The saved board stays until the result dialog clears it.
    EXPECT_EQ(Store().GetIntegerForKey("map_8_6", -9), 4);
}

TEST_F(SaveResumeTest, ValuesThatCannotBeDrawnCountAsEmpty)
{
    StartArcade();
    Store().SetIntegerForKey("map_4_4", 12);  // no such colour
    Store().SetIntegerForKey("map_0_0", 3);   // a hole
    Store().SetIntegerForKey("map_2_2", -7);
    Store().SetIntegerForKey("map_3_3", 5);   // fine
    // Only the shape of slot 0 is bad and only the colour of slot 1. The checks below expect the
    // good half of each pair to be kept.
    Store().SetIntegerForKey("move_0_data", 99);
    Store().SetIntegerForKey("move_0_path", 4);
    Store().SetIntegerForKey("move_1_path", 10);
    Store().SetIntegerForKey("move_1_data", 2);
    // Capturing begins once the bad values are stored, so the messages come from the resume.
    LogCapture log;
    StartArcade();
    EXPECT_FALSE(Data().m_vecMapBlock[4][4].bFilled);
    EXPECT_EQ(Data().m_vecMapBlock[0][0].pFill, nullptr);
    EXPECT_FALSE(Data().m_vecMapBlock[2][2].bFilled);
    EXPECT_TRUE(Data().m_vecMapBlock[3][3].bFilled);
    EXPECT_EQ(Data().m_vecMoveBlock[0].first.nColor, 4);
    // The replacement shape is not fixed, so only its range is checked.
    EXPECT_GE(Data().m_vecMoveBlock[0].first.nShape, 0);
    EXPECT_LT(Data().m_vecMoveBlock[0].first.nShape, static_cast<int>(ArcadeShapes().size()));
    EXPECT_EQ(Data().m_vecMoveBlock[1].first.nShape, 2);
    EXPECT_LE(Data().m_vecMoveBlock[1].first.nColor, 9);
    EXPECT_TRUE(log.Contains("map_4_4"));
    EXPECT_TRUE(log.Contains("move_0_data"));
}

TEST_F(SaveResumeTest, ClearDeletesEveryKeyOfTheGame)
{
    StartArcade();
    SetSlot(0, 1);
    ASSERT_TRUE(Drop(0, 4, 4).bAccepted);
    // Row 12 lies outside this board, so clearing cell by cell over the nine rows would miss the
    // key.
    Store().SetIntegerForKey("map_12_3", 2); // left by a larger board
    Store().SetIntegerForKey("hint_number", 9);
    Data().ClearGameState();
    for (const auto& [strKey, nValue] : Store().AllValues())
    {
        EXPECT_NE(strKey.rfind("map_", 0), 0u) << strKey;
        EXPECT_NE(strKey.rfind("move_", 0), 0u) << strKey;
    }
    // The score is set to 0 and not deleted: a missing key would give the default -1 here.
    EXPECT_EQ(Store().GetIntegerForKey("score_current", -1), 0);
    EXPECT_EQ(Store().GetIntegerForKey("hint_number"), 9);
    StartArcade();
    for (const auto& vecRow : Data().m_vecMapBlock)
        for (const tagBlockData& cell : vecRow)
            EXPECT_FALSE(cell.bFilled);
}

// The saves run behind the game on the store's writer thread. Going to the background and leaving the app wait for
// them: a phone may end a background app without a word, and the last drop must be in the file by then.
TEST_F(SaveResumeTest, BackgroundAndLeavingTheAppWaitForPendingSaves)
{
    const std::string strFile = Store().GetDatabasePath();
    ASSERT_FALSE(strFile.empty());
    auto fileValue = [&](const std::string& strKey)
    {
        // A second connection, as another process would read the file.
        sqlite3* pDb = nullptr;
        // This value comes back when the file cannot be read or has no such row, and it equals
        // none of the colours compared below.
        int nValue = -99;
        sqlite3_open_v2(strFile.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* pStmt = nullptr;
        if (sqlite3_prepare_v2(pDb, "SELECT value FROM settings WHERE key = ?1", -1, &pStmt, nullptr) == SQLITE_OK)
        {
            sqlite3_bind_text(pStmt, 1, strKey.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(pStmt) == SQLITE_ROW)
                nValue = sqlite3_column_int(pStmt, 0);
        }
        // The statement has to go before the connection, since sqlite3_close refuses to close
        // while one is open. Finalizing a null statement does nothing.
        sqlite3_finalize(pStmt);
        sqlite3_close(pDb);
        return nValue;
    };
    StartArcade();
    // Saves from starting the scene are written out first, so that only the drops below meet the
    // slow commits.
    Store().Flush();
    // A slow flash chip: every commit takes 150 ms.
    Store().SetCommitListener(
        [](uint64_t, bool bDurable)
        {
            if (!bDurable)
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
        });
    struct Quiet
    {
        // The store outlives this test, so the listener is removed in a destructor, which also
        // runs when a failed ASSERT leaves the test early.
        ~Quiet() { SettingsStore::GetInstance().SetCommitListener(nullptr); }
    } quiet;

    SetSlot(0, 2, 6);
    ASSERT_TRUE(Drop(0, 4, 3).bAccepted);
    EXPECT_EQ(Store().GetIntegerForKey("map_4_3", -9), 6); // the game reads its own state at once
    // This read has to happen within the 150 ms the commit is held back.
    EXPECT_NE(fileValue("map_4_3"), 6);                    // the file has not caught up yet
    {
        // The inner block sets the life of the app object: its destructor at the closing brace is
        // the leaving of the app.
        AppDelegate app;
        app.ApplicationDidEnterBackground();
        // No Flush is called here, so the background call itself must have waited for the writer.
        EXPECT_EQ(fileValue("map_4_3"), 6);
        app.ApplicationWillEnterForeground();

        SetSlot(1, 2, 3);
        ASSERT_TRUE(Drop(1, 6, 3).bAccepted);
        // The second drop is still pending here, which shows that the value found after the block
        // was written while the app object was destroyed.
        EXPECT_NE(fileValue("map_6_3"), 3);
    }
    EXPECT_EQ(fileValue("map_6_3"), 3);
}
