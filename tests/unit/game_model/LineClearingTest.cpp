// Completed lines, their points, the fly-off and the game over that waits for it.

#include "GameModelFixture.h"

using namespace GameModelTest;


class LineClearingTest : public GameModelFixture
{
protected:
    int FilledCount()
    {
        int n = 0;
        for (const auto& vecRow : Data().m_vecMapBlock)
            for (const tagBlockData& cell : vecRow)
                n += cell.bFilled ? 1 : 0;
        return n;
    }
};

TEST_F(LineClearingTest, LinesOfOneDrop)
{
    // The corner-to-corner diagonal (0,2)..(8,6) and the down-right line through (3,2) that misses row 0.
    const std::vector<std::pair<int, int>> vecLong = {{0, 2}, {1, 2}, {2, 3}, {3, 3}, {4, 4},
                                                      {5, 4}, {6, 5}, {7, 5}, {8, 6}};
    const std::vector<std::pair<int, int>> vecShort = {{1, 1}, {2, 2}, {3, 2}, {4, 3},
                                                       {5, 3}, {6, 4}, {7, 4}, {8, 5}};
    std::vector<std::pair<int, int>> vecRow3;
    for (int c = 0; c <= 7; ++c)
        vecRow3.emplace_back(3, c);
    std::vector<std::pair<int, int>> vecRow4;
    for (int c = 0; c <= 8; ++c)
        vecRow4.emplace_back(4, c);

    struct Case
    {
        const char* szName;
        std::vector<std::pair<int, int>> vecFilled; // before the drop
        std::pair<int, int> drop;                   // a single cell
        int nPoints;                                // placed cell + line bonus
        int nRemoved;
    };
    auto without = [](std::vector<std::pair<int, int>> vec, std::pair<int, int> cell) {
        vec.erase(std::remove(vec.begin(), vec.end(), cell), vec.end());
        return vec;
    };
    std::vector<std::pair<int, int>> vecRowAndDiagonal = without(vecRow3, {3, 2});
    for (auto cell : without(vecShort, {3, 2}))
        vecRowAndDiagonal.push_back(cell);
    const Case cases[] = {
        {"one row", without(vecRow4, {4, 4}), {4, 4}, 1 + 10, 9},
        {"row and a crossing diagonal", vecRowAndDiagonal, {3, 2}, 1 + 30, 8 + 8 - 1},
        {"corner-to-corner diagonal counts twice", without(vecLong, {4, 4}), {4, 4}, 1 + 30, 9},
        {"no line", {{4, 0}, {4, 1}}, {4, 4}, 1, 0},
    };
    for (const Case& c : cases)
    {
        Data().ClearGameState(); // each case starts a new game
        StartArcade();
        m_pReceiver->m_vecCodes.clear();
        Fill(c.vecFilled);
        SetSlot(0, 1);
        const int nBefore = FilledCount();
        ASSERT_TRUE(Drop(0, c.drop.first, c.drop.second).bAccepted) << c.szName;
        EXPECT_EQ(Data().m_nScore, c.nPoints) << c.szName;
        EXPECT_EQ(FilledCount(), nBefore + 1 - c.nRemoved) << c.szName;
        EXPECT_EQ(Data().m_bActionRunning, c.nRemoved > 0) << c.szName;
        // A clearing drop raises event 2 twice: for the placed cells, then for the lines.
        EXPECT_EQ(m_pReceiver->Count(kEventScoreChanged), c.nRemoved > 0 ? 2 : 1) << c.szName;
        Settle();
        EXPECT_FALSE(Data().m_bActionRunning);
    }
}

TEST_F(LineClearingTest, BonusGrowsWithTheNumberOfLines)
{
    StartArcade();
    const int vecBonus[] = {0, 10, 30, 60, 100, 150};
    for (int n = 1; n <= 5; ++n)
    {
        Fill({{4, 4}});
        const int nBefore = Data().m_nScore;
        Data().RemoveAction({{4, 4}}, n, nullptr);
        EXPECT_EQ(Data().m_nScore - nBefore, vecBonus[n]) << n;
        EXPECT_EQ(SettingsStore::GetInstance().GetIntegerForKey("score_current"), Data().m_nScore);
        Settle();
    }
    // A removal of zero lines (the relive) adds nothing but still stores the score and runs its completion.
    Fill({{4, 4}});
    int nDone = 0;
    const int nBefore = Data().m_nScore;
    m_pReceiver->m_vecCodes.clear();
    Data().RemoveAction({{4, 4}}, 0, [&nDone]() { ++nDone; });
    EXPECT_EQ(Data().m_nScore, nBefore);
    EXPECT_EQ(m_pReceiver->Count(kEventScoreChanged), 1);
    EXPECT_EQ(nDone, 0);
    Settle();
    EXPECT_EQ(nDone, 1);
    // An empty list does nothing at all, its completion included.
    Data().RemoveAction({}, 3, [&nDone]() { ++nDone; });
    Settle();
    EXPECT_EQ(nDone, 1);
    EXPECT_EQ(Data().m_nScore, nBefore);
}

TEST_F(LineClearingTest, HolesAndFixedCellsInsideALine)
{
    WriteData("data/arcade.txt", "-1;1;0;1;-1;1;-1,1;1;1;1;1;1;1\n1\n");
    StartArcade();
    Fill({{0, 1}, {0, 3}});
    SetSlot(0, 0);
    Sprite* pFixed = Data().m_vecMapBlock[0][2].pBottom;
    ASSERT_TRUE(Drop(0, 0, 5).bAccepted);
    EXPECT_EQ(Data().m_nScore, 11);
    for (int c : {1, 3, 5})
        EXPECT_FALSE(Data().m_vecMapBlock[0][c].bFilled) << c;
    EXPECT_EQ(Data().m_vecMapBlock[0][2].pBottom, pFixed);
    EXPECT_EQ(pFixed->GetParent(), m_pBoard);
}

TEST_F(LineClearingTest, BoardOfOneRowVisitsItsRowOnce)
{
    WriteData("data/arcade.txt", "1;1;1\n1\n");
    StartArcade();
    Fill({{0, 0}, {0, 1}});
    SetSlot(0, 0);
    ASSERT_TRUE(Drop(0, 0, 2).bAccepted);
    // Three one-cell diagonals from each end of the single row, twice, plus the row itself: 7 lines.
    EXPECT_EQ(Data().m_nScore, 1 + 5 * 7 * 8);
}

TEST_F(LineClearingTest, FlyOffLeavesTheBoardAndLands)
{
    StartArcade();
    std::vector<std::pair<int, int>> vecRow;
    for (int c = 0; c <= 7; ++c)
        vecRow.emplace_back(4, c);
    Fill(vecRow);
    SetSlot(0, 1);
    Sprite* pFlying = Data().m_vecMapBlock[4][0].pFill;
    const Vec2 v2Start = WorldOf(pFlying);
    ASSERT_TRUE(Drop(0, 4, 8).bAccepted);
    // Cleared at once; the sprite flies above board and tray, in the layout root, from where it was.
    EXPECT_EQ(Data().m_vecMapBlock[4][0].pFill, nullptr);
    EXPECT_EQ(Data().m_vecMapBlock[4][0].nColor, -1);
    EXPECT_EQ(pFlying->GetParent(), m_pRoot);
    EXPECT_EQ(pFlying->GetLocalZOrder(), 20);
    EXPECT_FLOAT_EQ(pFlying->GetGlobalZOrder(), 2.0f);
    EXPECT_NEAR(WorldOf(pFlying).x, v2Start.x, 1e-3f);
    EXPECT_NEAR(WorldOf(pFlying).y, v2Start.y, 1e-3f);
    const size_t nRootChildren = m_pRoot->GetChildrenCount();
    EXPECT_TRUE(Data().m_bActionRunning);
    Tick(47);
    EXPECT_EQ(m_pRoot->GetChildrenCount(), nRootChildren);
    Tick(1); // 0.8 s
    EXPECT_EQ(m_pRoot->GetChildrenCount(), nRootChildren - 9);
    EXPECT_FALSE(Data().m_bActionRunning);
}

TEST_F(LineClearingTest, GameOverWaitsForTheLastRemovedSprite)
{
    WriteData("data/arcade.txt", "1;1;1,1;1;1,1;1;1\n1;1;1;1\n");
    StartArcade();
    // Such a tray fits nowhere from the start: that first game over is not the one under test.
    ASSERT_TRUE(Data().m_bGameOver);
    Settle();
    Data().m_bGameOver = false;
    // Only four-in-a-row pieces come from the supply, and they never fit a board three cells wide; the one
    // single piece is made by hand.
    Data().m_vecArcadeShapes = {{{"1"}}};
    SetSlot(0, 0);
    Data().m_vecArcadeShapes = {{{"1", "1", "1", "1"}}};
    SetSlot(1, 0);
    SetSlot(2, 0);
    Fill({{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {2, 2}});
    ASSERT_FALSE(Data().DisableMove()); // the single fits
    m_pReceiver->m_vecCodes.clear();
    ASSERT_TRUE(Drop(0, 1, 1).bAccepted);
    EXPECT_TRUE(Data().m_bGameOver);
    const int nScore = Data().m_nScore;
    EXPECT_GT(nScore, 1);
    EXPECT_EQ(SettingsStore::GetInstance().GetIntegerForKey("score_current"), nScore);
    Tick(47);
    EXPECT_EQ(SettingsStore::GetInstance().GetIntegerForKey("score_current"), nScore);
    EXPECT_EQ(m_pReceiver->Count(kEventSweepDone), 0);
    Tick(1);
    EXPECT_EQ(SettingsStore::GetInstance().GetIntegerForKey("score_current", -1), 0);
    Settle();
    EXPECT_EQ(m_pReceiver->Count(kEventSweepDone), 1);
    EXPECT_EQ(Data().m_nScore, nScore); // kept for the result dialog
    // Touches are ignored from now on.
    Data().TouchEvent(m_pTray->ConvertToWorldSpace(Data().m_vecMoveBlock[1].first.v2Home), eTouchBegan, -1);
    EXPECT_EQ(Data().m_nMoveIndex, -1);
}

TEST_F(LineClearingTest, NewBestIsStoredAtOnceButTheCachedBestStays)
{
    SettingsStore::GetInstance().SetIntegerForKey("score_high", 3);
    StartArcade();
    EXPECT_EQ(Data().m_nHighScore, 3);
    for (int c : {2, 4})
    {
        SetSlot(0, 2);
        ASSERT_TRUE(Drop(0, 0, c).bAccepted);
        Settle();
    }
    EXPECT_EQ(Data().m_nScore, 4);
    EXPECT_EQ(SettingsStore::GetInstance().GetIntegerForKey("score_high"), 4);
    EXPECT_EQ(Data().m_nHighScore, 3);
}

TEST_F(LineClearingTest, GameOverDuringAnEarlierFlightSweepsOnce)
{
    // The refill's slide frees the touches after 0.15 s while the cleared cells still fly; a drop that ends the
    // game meanwhile must not start a second sweep when that flight lands.
    WriteData("data/arcade.txt", "1;1;1,1;1;1,1;1;1\n1;1;1;1\n");
    StartArcade();
    Settle();
    Data().m_bGameOver = false;
    Data().m_vecArcadeShapes = {{{"1"}}};
    SetSlot(0, 0);
    SetSlot(1, 0);
    Data().m_vecArcadeShapes = {{{"1", "1", "1", "1"}}};
    SetSlot(2, 0);
    Fill({{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {2, 2}});
    ASSERT_FALSE(Data().DisableMove());
    m_pReceiver->m_vecCodes.clear();

    ASSERT_TRUE(Drop(0, 1, 1).bAccepted); // clears row 1 and both diagonals through (1, 1)
    EXPECT_FALSE(Data().m_bGameOver);
    Tick(12);
    ASSERT_FALSE(Data().m_bActionRunning);
    ASSERT_TRUE(Drop(0, 1, 0).bAccepted); // completes nothing, and no piece fits any more
    EXPECT_TRUE(Data().m_bGameOver);
    EXPECT_EQ(m_pReceiver->Count(kEventSweepDone), 0);
    Settle();
    EXPECT_EQ(m_pReceiver->Count(kEventSweepDone), 1);
    EXPECT_EQ(SettingsStore::GetInstance().GetIntegerForKey("score_current", -1), 0);
}
