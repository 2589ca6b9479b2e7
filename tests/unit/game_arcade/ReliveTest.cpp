// The relive's board clearing on the data model alone: the draws stay inside the board, end, and free room.

#include "../game_model/GameModelFixture.h"

#include "game/model/Relive.h"

#include <map>

namespace
{
using GameModelTest::GameModelFixture;

class Relive : public GameModelFixture
{
protected:
    // Every playable cell occupied, with sprites, as a lost game leaves the board.
    void FillAll()
    {
        std::vector<std::pair<int, int>> vec;
        for (size_t r = 0; r < Data().m_vecMapBlock.size(); ++r)
            for (size_t c = 0; c < Data().m_vecMapBlock[r].size(); ++c)
                if (Data().m_vecMapBlock[r][c].IsPlayable() && !Data().m_vecMapBlock[r][c].bFilled)
                    vec.emplace_back(static_cast<int>(r), static_cast<int>(c));
        Fill(vec);
    }

    std::map<std::pair<int, int>, bool> Occupancy()
    {
        std::map<std::pair<int, int>, bool> map;
        for (size_t r = 0; r < Data().m_vecMapBlock.size(); ++r)
            for (size_t c = 0; c < Data().m_vecMapBlock[r].size(); ++c)
                map[{static_cast<int>(r), static_cast<int>(c)}] = Data().m_vecMapBlock[r][c].bFilled;
        return map;
    }

    // The checks every draw must pass: each cell once, on the board, playable, occupied before, empty after.
    void ExpectSoundDraw(const ReliveDraw& draw, const std::map<std::pair<int, int>, bool>& mapBefore)
    {
        std::set<std::pair<int, int>> setSeen;
        for (const auto& cell : draw.vecCells)
        {
            EXPECT_TRUE(setSeen.insert(cell).second) << "twice: " << cell.first << "," << cell.second;
            ASSERT_GE(cell.first, 0);
            ASSERT_LT(cell.first, static_cast<int>(Data().m_vecMapBlock.size()));
            ASSERT_GE(cell.second, 0);
            ASSERT_LT(cell.second, static_cast<int>(Data().m_vecMapBlock[cell.first].size()));
            const tagBlockData& board = Data().m_vecMapBlock[cell.first][cell.second];
            EXPECT_TRUE(board.IsPlayable());
            EXPECT_TRUE(mapBefore.at(cell)) << "was empty: " << cell.first << "," << cell.second;
            EXPECT_FALSE(board.bFilled);
        }
        EXPECT_LE(draw.nPasses, 2 * kReliveMaxRounds);
        EXPECT_EQ(draw.nPasses % 2, 0);
    }
};

TEST_F(Relive, DrawsOnTheGameBoardStayInsideAndFreeRoomForAPiece)
{
    const std::vector<int> vecShapes = {0, 3, 6, 7, 8, 9};
    for (uint32_t nSeed = 1; nSeed <= 60; ++nSeed)
    {
        SCOPED_TRACE("seed " + std::to_string(nSeed));
        TearDown();
        SetUp();
        Random::Seed(nSeed);
        StartArcade();
        for (int i = 0; i < 3; ++i)
            SetSlot(i, vecShapes[(nSeed + static_cast<uint32_t>(i)) % vecShapes.size()]);
        FillAll();
        ASSERT_TRUE(Data().DisableMove());
        const auto mapBefore = Occupancy();
        const ReliveDraw draw = DrawReliveCells(Data());
        ExpectSoundDraw(draw, mapBefore);
        EXPECT_TRUE(draw.bFits);
        EXPECT_FALSE(draw.bClearedAll) << "a few rounds always suffice on the game's board";
        EXPECT_FALSE(Data().DisableMove());
        // At least the first pass's row is emptied.
        EXPECT_GE(draw.vecCells.size(), 5u);
    }
}

TEST_F(Relive, DrawsOnOtherBoardsStayInside)
{
    struct Case
    {
        const char* szName;
        const char* szBoard;
    };
    // Short first and last rows (the usual start columns 2..6 would lie outside), few rows (the usual row draw
    // 0..8 would), a single row, and holes on the start rows.
    const Case aCases[] = {
        {"three short rows", "1;1,1;1;1,1;1"},
        {"one-cell ends", "1,1;1;1,1;1;1;1,1;1;1,1"},
        {"single row", "1;1;1;1;1;1;1;1;1;1;1"},
        {"holes on the start rows", "-1;1;-1;1;-1;1;-1;1,1;1;1;1;1;1;1;1,1;-1;1;-1;1;-1;1;-1"},
    };
    for (const Case& c : aCases)
    {
        for (uint32_t nSeed = 1; nSeed <= 20; ++nSeed)
        {
            SCOPED_TRACE(std::string(c.szName) + ", seed " + std::to_string(nSeed));
            TearDown();
            SetUp();
            std::string strFile = std::string(c.szBoard) + "\n";
            for (const std::string& strShape : GameModelTest::ArcadeShapes())
                strFile += strShape + "\n";
            WriteData("data/arcade.txt", strFile);
            Random::Seed(nSeed);
            StartArcade();
            for (int i = 0; i < 3; ++i)
                SetSlot(i, 1); // single cells: they fit once anything is free
            FillAll();
            ASSERT_TRUE(Data().DisableMove());
            const auto mapBefore = Occupancy();
            const ReliveDraw draw = DrawReliveCells(Data());
            ExpectSoundDraw(draw, mapBefore);
            EXPECT_TRUE(draw.bFits);
            EXPECT_FALSE(draw.vecCells.empty());
        }
    }
}

TEST_F(Relive, EndsWithinTheBoundWhenNoPieceCanEverFit)
{
    // A board of one row of three cells; every tray piece is four cells in a row.
    WriteData("data/arcade.txt", "1;1;1\n1;1;1;1\n");
    StartArcade();
    FillAll();
    ASSERT_TRUE(Data().DisableMove());
    const auto mapBefore = Occupancy();
    const ReliveDraw draw = DrawReliveCells(Data(), 4);
    EXPECT_FALSE(draw.bFits);
    EXPECT_TRUE(draw.bClearedAll);
    EXPECT_EQ(draw.nPasses, 8);
    EXPECT_TRUE(draw.vecCells.empty());
    EXPECT_EQ(Occupancy(), mapBefore) << "the board stays as the game left it";

    // The relive then gives up at once and the scene hears that the game is still over.
    const int nSweepsBefore = m_pReceiver->Count(kEventSweepDone);
    ReliveGame(Data());
    EXPECT_TRUE(Data().m_bGameOver);
    EXPECT_EQ(m_pReceiver->Count(kEventSweepDone), nSweepsBefore + 1);
    EXPECT_FALSE(Data().m_bActionRunning);
}

TEST_F(Relive, TakesTheWholeBoardWhenTheRoundsRunOut)
{
    // With no rounds allowed the relive goes straight to the most it can give.
    StartArcade();
    for (int i = 0; i < 3; ++i)
        SetSlot(i, 8);
    FillAll();
    const auto mapBefore = Occupancy();
    const ReliveDraw draw = DrawReliveCells(Data(), 0);
    EXPECT_TRUE(draw.bClearedAll);
    EXPECT_TRUE(draw.bFits);
    EXPECT_EQ(draw.vecCells.size(), 61u);
    ExpectSoundDraw(draw, mapBefore);
}

TEST_F(Relive, ReliveFliesTheCellsOffWithoutPointsAndUngreysTheBoard)
{
    Random::Seed(5u);
    StartArcade();
    FillAll();
    Data().m_nScore = 44;
    Data().m_bGameOver = Data().DisableMove();
    ASSERT_TRUE(Data().m_bGameOver);
    Data().Block2Gray(true);
    Settle();
    ASSERT_EQ(m_pReceiver->Count(kEventSweepDone), 1);

    ReliveGame(Data());
    EXPECT_FALSE(Data().m_bGameOver);
    EXPECT_TRUE(Data().m_bActionRunning) << "touches wait for the animations";
    EXPECT_EQ(Data().m_nScore, 44);
    EXPECT_EQ(SettingsStore::GetInstance().GetIntegerForKey("score_current", -1), 44);
    Settle();
    EXPECT_EQ(m_pReceiver->Count(kEventSweepDone), 2) << "one more sweep: the un-greying";
    EXPECT_FALSE(Data().m_bActionRunning);
    EXPECT_FALSE(Data().m_bGameOver);
    EXPECT_EQ(Data().m_nScore, 44);
    for (const auto& vecRow : Data().m_vecMapBlock)
        for (const tagBlockData& cell : vecRow)
        {
            if (cell.pFill != nullptr)
            {
                EXPECT_FALSE(cell.pFill->IsGrayscale());
            }
        }
}
} // namespace
