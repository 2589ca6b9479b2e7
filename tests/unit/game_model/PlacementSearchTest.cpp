// Drop targets and previews, which tray pieces still fit, and the grey sweep.

#include "GameModelFixture.h"

using namespace GameModelTest;

namespace
{
// The grid in "doubled" columns: x2 = 2 * column + (odd row ? 1 : 0), so neighbours differ by small vectors and
// translations are plain additions. An independent way to say where a piece cell lands.
GridCell ByDoubledColumns(int i0, int j0, int r0, int c0, int i, int j)
{
    const int nX2Piece0 = 2 * j0 + (i0 & 1);
    const int nX2Piece = 2 * j + (i & 1);
    const int nX2Board0 = 2 * c0 + (r0 & 1);
    const int r = r0 + (i - i0);
    const int nX2 = nX2Board0 + (nX2Piece - nX2Piece0);
    return {r, (nX2 - (r & 1)) / 2};
}

// Seeds the shared generator so that its next draw from 0..3 is nPattern.
void SeedForPattern(int nPattern)
{
    for (uint32_t nSeed = 1;; ++nSeed)
    {
        Random::Seed(nSeed);
        std::mt19937 copy = Random::GetEngine();
        if (Random::IntFrom(copy, 0, 3) == nPattern)
        {
            Random::Seed(nSeed);
            return;
        }
    }
}
} // namespace

TEST(HexGridTest, TranslationRuleAcrossRowParities)
{
    for (int i0 = 0; i0 < 3; ++i0)
        for (int r0 = 2; r0 < 5; ++r0)
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 3; ++j)
                {
                    const GridCell got = HexGrid::Translate(i0, 1, r0, 4, i, j);
                    const GridCell want = ByDoubledColumns(i0, 1, r0, 4, i, j);
                    EXPECT_EQ(got, want) << "i0 " << i0 << " r0 " << r0 << " cell " << i << "," << j;
                }
    // The diagonal steps are one doubled column to either side, one row down or up.
    auto fromDoubled = [](int r, int nX2) { return GridCell{r, (nX2 - (r & 1)) / 2}; };
    for (int r = 1; r < 4; ++r)
        for (int c = 1; c < 4; ++c)
        {
            const int nX2 = 2 * c + (r & 1);
            EXPECT_EQ(HexGrid::DownRight({r, c}), fromDoubled(r + 1, nX2 + 1));
            EXPECT_EQ(HexGrid::DownLeft({r, c}), fromDoubled(r + 1, nX2 - 1));
            EXPECT_EQ(HexGrid::UpLeft({r, c}), fromDoubled(r - 1, nX2 - 1));
            EXPECT_EQ(HexGrid::UpRight({r, c}), fromDoubled(r - 1, nX2 + 1));
        }
}

class PlacementSearchTest : public GameModelFixture
{
protected:
    MoveGrid& Grid(int nSlot) { return Data().m_vecMoveBlock[nSlot].second; }
    void PickUp(int nSlot) { Data().TouchEvent(m_pTray->ConvertToWorldSpace(Data().m_vecMoveBlock[nSlot].first.v2Home), eTouchBegan, -1); }
    // Moves the dragged piece so that its cell (i, j) sits on board cell (r, c), plus an offset.
    void Hover(int nSlot, int i, int j, int r, int c, Vec2 v2Extra = Vec2())
    {
        Sprite* pCell = Grid(nSlot)[i][j].pBlock;
        const Vec2 v2Delta = WorldOf(Data().m_vecMapBlock[r][c].pTop) - WorldOf(pCell) + v2Extra;
        const Vec2 v2Finger = m_pTray->ConvertToWorldSpace(Data().m_v2TouchPos);
        Data().TouchEvent(v2Finger + v2Delta, eTouchMoved, -1);
    }
};

TEST_F(PlacementSearchTest, TargetsFollowTheCellsOnBothRowParities)
{
    StartArcade();
    // Shape 6: cells (0,1), (1,0), (1,1), (2,1).
    for (const auto& [r0, c0] : {std::pair{2, 4}, std::pair{5, 3}})
    {
        SetSlot(0, 6);
        PickUp(0);
        Hover(0, 0, 1, r0, c0);
        int nTargets = 0;
        for (size_t i = 0; i < Grid(0).size(); ++i)
            for (size_t j = 0; j < Grid(0)[i].size(); ++j)
            {
                tagBlockMoveData& cell = Grid(0)[i][j];
                if (!cell.IsCell())
                    continue;
                ASSERT_TRUE(cell.HasTarget()) << r0 << " " << i << "," << j;
                EXPECT_EQ((GridCell{cell.nRow, cell.nCol}),
                          HexGrid::Translate(0, 1, r0, c0, static_cast<int>(i), static_cast<int>(j)));
                // The cell really lies over its target, and the preview shows there.
                const Vec2 v2Target = WorldOf(Data().m_vecMapBlock[cell.nRow][cell.nCol].pTop);
                EXPECT_NEAR(WorldOf(cell.pBlock).x, v2Target.x, 1.0f);
                EXPECT_NEAR(WorldOf(cell.pBlock).y, v2Target.y, 1.0f);
                EXPECT_TRUE(cell.pFind->IsVisible());
                EXPECT_NEAR(WorldOf(cell.pFind).x, v2Target.x, 1e-3f);
                ++nTargets;
            }
        EXPECT_EQ(nTargets, 4);
        EXPECT_TRUE(Data().CheckMoveBlock());
        Data().TouchEvent(m_pTray->ConvertToWorldSpace(Data().m_v2TouchPos), eTouchEnded, -1);
        Settle();
    }
}

TEST_F(PlacementSearchTest, AnchorOnALaterCellAndPartialPreview)
{
    StartArcade();
    Fill({{4, 3}});
    SetSlot(0, 2); // a pair
    PickUp(0);
    Hover(0, 0, 0, 4, 3); // the first cell over an occupied cell, the second over (4, 4)
    EXPECT_FALSE(Grid(0)[0][0].HasTarget());
    EXPECT_FALSE(Grid(0)[0][0].pFind->IsVisible());
    ASSERT_TRUE(Grid(0)[0][1].HasTarget());
    EXPECT_EQ((GridCell{Grid(0)[0][1].nRow, Grid(0)[0][1].nCol}), (GridCell{4, 4}));
    EXPECT_TRUE(Grid(0)[0][1].pFind->IsVisible());
    EXPECT_FALSE(Data().CheckMoveBlock());

    // Half over the board's edge: the cell over the board shows its preview, the drop is refused.
    Hover(0, 0, 0, 0, 6);
    EXPECT_TRUE(Grid(0)[0][0].HasTarget());
    EXPECT_FALSE(Grid(0)[0][1].HasTarget()); // (0, 7) is a hole
    EXPECT_TRUE(Grid(0)[0][0].pFind->IsVisible());
    Data().TouchEvent(m_pTray->ConvertToWorldSpace(Data().m_v2TouchPos), eTouchEnded, -1);
    EXPECT_FALSE(Data().m_vecMapBlock[0][6].bFilled);

    // The anchor is the first free cell, in row order, whose half size holds the cell's centre.
    PickUp(0);
    struct Case
    {
        Vec2 v2Offset; // from the centre of (2, 3)
        GridCell anchor;
    } cases[] = {{{39, 34}, {1, 3}}, {{-39, -34}, {2, 2}}, {{0, 36}, {1, 2}}, {{41, 0}, {2, 4}}, {{0, 0}, {2, 3}}};
    for (const Case& c : cases)
    {
        Hover(0, 0, 0, 2, 3, c.v2Offset);
        EXPECT_EQ((GridCell{Grid(0)[0][0].nRow, Grid(0)[0][0].nCol}), c.anchor) << c.v2Offset.x << "," << c.v2Offset.y;
    }
}

TEST_F(PlacementSearchTest, DisableMoveAfterEmptiedLines)
{
    StartArcade();
    // Everything full except row 4; the tray holds pairs and a row of four.
    std::vector<std::pair<int, int>> vecFill;
    for (int r = 0; r < 9; ++r)
        for (int c = kArcadeSpan[r][0]; c <= kArcadeSpan[r][1]; ++c)
            if (r != 4)
                vecFill.emplace_back(r, c);
    for (int c = 0; c <= 8; ++c)
        if (c != 3 && c != 4)
            vecFill.emplace_back(4, c);
    Fill(vecFill);
    SetSlot(0, 2);
    SetSlot(1, 8); // four in a row: fits only once row 4 is emptied
    SetSlot(2, 4); // a down-right pair: fits nowhere
    EXPECT_FALSE(Data().DisableMove());
    EXPECT_FALSE(Data().m_vecMoveBlock[0].first.bDisable);
    EXPECT_TRUE(Data().m_vecMoveBlock[1].first.bDisable);
    EXPECT_TRUE(Data().m_vecMoveBlock[2].first.bDisable);
    for (auto& vecRow : Grid(1))
        for (tagBlockMoveData& cell : vecRow)
            if (cell.IsCell())
            {
                EXPECT_EQ(cell.pBlock->GetOpacity(), 128);
            }

    // The pair completes row 4: the line is emptied before the test, so the row of four is not greyed.
    ASSERT_TRUE(Drop(0, 4, 3).bAccepted);
    EXPECT_FALSE(Data().m_bGameOver);
    EXPECT_FALSE(Data().m_vecMoveBlock[0].first.bDisable); // the four, slid into slot 0
    EXPECT_EQ(Data().m_vecMoveBlock[0].first.nShape, 8);
    for (auto& vecRow : Grid(0))
        for (tagBlockMoveData& cell : vecRow)
            if (cell.IsCell())
            {
                EXPECT_EQ(cell.pBlock->GetOpacity(), 255);
            }
}

TEST_F(PlacementSearchTest, SlotsWithoutCells)
{
    StartArcade();
    // No rows: stays marked. Rows but no cell (the tutorial's dropped slot): unmarked.
    Data().m_vecMoveBlock[0].second.clear();
    Data().m_vecMoveBlock[1].second.assign(1, std::vector<tagBlockMoveData>(2));
    Data().m_vecMoveBlock[2].second.assign(1, std::vector<tagBlockMoveData>());
    EXPECT_FALSE(Data().DisableMove());
    EXPECT_TRUE(Data().m_vecMoveBlock[0].first.bDisable);
    EXPECT_FALSE(Data().m_vecMoveBlock[1].first.bDisable);
    EXPECT_TRUE(Data().m_vecMoveBlock[2].first.bDisable);
}

TEST_F(PlacementSearchTest, SweepPatternsAndTheirDelays)
{
    struct Case
    {
        int nPattern;
        std::pair<int, int> early; // turns grey at once
        std::pair<int, int> late;  // turns grey after 0.64 s
    } cases[] = {{0, {0, 2}, {8, 6}}, {1, {0, 6}, {8, 2}}, {2, {4, 0}, {4, 8}}, {3, {4, 8}, {4, 0}}};
    for (const Case& c : cases)
    {
        StartArcade();
        Fill({c.early, c.late, {4, 4}});
        SeedForPattern(c.nPattern);
        m_pReceiver->m_vecCodes.clear();
        Data().Block2Gray(true);
        EXPECT_TRUE(Data().m_bActionRunning);
        Sprite* pEarly = Data().m_vecMapBlock[c.early.first][c.early.second].pFill;
        Sprite* pLate = Data().m_vecMapBlock[c.late.first][c.late.second].pFill;
        Tick(1);
        EXPECT_TRUE(pEarly->IsGrayscale()) << c.nPattern;
        EXPECT_FALSE(pLate->IsGrayscale()) << c.nPattern;
        Tick(37); // 38 frames: 0.633 s
        EXPECT_FALSE(pLate->IsGrayscale()) << c.nPattern;
        EXPECT_EQ(m_pReceiver->Count(kEventSweepDone), 0);
        Tick(1); // 0.65 s
        EXPECT_TRUE(pLate->IsGrayscale()) << c.nPattern;
        EXPECT_EQ(m_pReceiver->Count(kEventSweepDone), 1);
        EXPECT_FALSE(Data().m_bActionRunning);
        Tick(60);
        EXPECT_EQ(m_pReceiver->Count(kEventSweepDone), 1);
        // The same sweep backwards restores the colours.
        Data().Block2Gray(false);
        Tick(60);
        EXPECT_FALSE(pLate->IsGrayscale());
        EXPECT_EQ(m_pReceiver->Count(kEventSweepDone), 2);
    }
}

TEST_F(PlacementSearchTest, SweepOverAnEmptyBoardEndsAtOnce)
{
    StartArcade();
    Data().Block2Gray(true);
    EXPECT_FALSE(Data().m_bActionRunning);
    EXPECT_EQ(m_pReceiver->Count(kEventSweepDone), 1);
}

TEST_F(PlacementSearchTest, ColumnSweepSkipsShorterRows)
{
    WriteData("data/arcade.txt", "1;1;1,1\n1\n");
    for (int nPattern : {2, 3})
    {
        StartArcade();
        Fill({{0, 0}, {0, 2}, {1, 0}});
        SeedForPattern(nPattern);
        m_pReceiver->m_vecCodes.clear();
        Data().Block2Gray(true);
        Tick(11); // 0.183 s: past the last column's 0.16 s
        EXPECT_TRUE(Data().m_vecMapBlock[0][2].pFill->IsGrayscale());
        EXPECT_TRUE(Data().m_vecMapBlock[1][0].pFill->IsGrayscale());
        EXPECT_EQ(m_pReceiver->Count(kEventSweepDone), 1);
    }
}
