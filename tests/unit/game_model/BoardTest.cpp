// Building the board on the hexagonal grid, in both orientations.

#include "GameModelFixture.h"

using namespace GameModelTest;

namespace
{
// Size of a cell's picture in pixels. The expected positions below are all worked out from it.
constexpr float w = 80.0f;
constexpr float h = 70.0f;
// How far neighbouring rows interlock: 70 * 0.5 * 0.8660254 * 0.57735026 is 17.5, which leaves a
// row pitch of w - q = 62.5 before the small gap is added.
constexpr float q = h * 0.5f * 0.8660254f * 0.57735026f;

// Shifts raw (uncentred) positions the way the board centres its playable cells in a node of size sz.
std::vector<Vec2> Centred(const std::vector<Vec2>& vecRaw, Size sz)
{
    // The first point seeds the bounds, so vecRaw must not be empty.
    float fMinX = vecRaw[0].x, fMaxX = vecRaw[0].x, fMinY = vecRaw[0].y, fMaxY = vecRaw[0].y;
    for (Vec2 v : vecRaw)
    {
        fMinX = std::min(fMinX, v.x);
        fMaxX = std::max(fMaxX, v.x);
        fMinY = std::min(fMinY, v.y);
        fMaxY = std::max(fMaxY, v.y);
    }
    // The middle of the bounding box goes to the middle of the node, not the average of the
    // points. For x values 0 and 62.67 in a width of 680 the shift is 340 - 31.34 = 308.66.
    const Vec2 v2Offset(sz.width / 2 - (fMinX + fMaxX) / 2, sz.height / 2 - (fMinY + fMaxY) / 2);
    std::vector<Vec2> vecOut;
    for (Vec2 v : vecRaw)
        vecOut.push_back(v + v2Offset);
    return vecOut;
}
} // namespace

class BoardTest : public GameModelFixture
{
protected:
    // Builds a board from rows given in the test. The mode is set before the scene data is
    // initialised, and the rows go directly into m_vecMapRows, without InitMapData, before
    // InitMapBlock turns them into sprites.
    void Build(int nMode, const MapRows& vecRows, Size szNode = Size(680, 620))
    {
        BuildScene(szNode, Size(700, 420));
        Data().m_nGameMode = nMode;
        Data().InitSceneData();
        Data().m_vecMapRows = vecRows;
        Data().InitMapBlock(m_pBoard);
    }
    // For playable cells only: holes and fixed cells have no pTop.
    Vec2 Pos(int r, int c) { return Data().m_vecMapBlock[r][c].pTop->GetPosition(); }
};

TEST_F(BoardTest, CellPositionsOfBothOrientations)
{
    // In puzzle mode a step in column goes 70.1 down, and a step in row goes 62.67 right and 35.05
    // down. In arcade mode the grid is turned: a column step goes 70.2 right, and a row step 62.59
    // down and 35.1 right. The gaps differ slightly between the two, so one is not an exact
    // rotation of the other.
    struct Case
    {
        int nMode;
        float fRotation;
        std::vector<Vec2> vecRaw; // (0,0), (0,1), (1,0), (1,1) before centring
    } cases[] = {
        {kGameModePuzzle,
         0.0f,
         {{0, 0}, {0, -(h + 0.1f)}, {(w - q) + 0.2f * 0.8660254f, -h * 0.5f - 0.05f},
          {(w - q) + 0.2f * 0.8660254f, -h * 0.5f - 0.05f - (h + 0.1f)}}},
        {kGameModeArcade,
         -90.0f,
         {{0, 0}, {h + 0.2f, 0}, {h * 0.5f + 0.1f, -((w - q) + 0.1f * 0.8660254f)},
          {h * 0.5f + 0.1f + h + 0.2f, -((w - q) + 0.1f * 0.8660254f)}}},
    };
    for (const Case& c : cases)
    {
        Build(c.nMode, {{"1", "1"}, {"1", "1"}});
        const std::vector<Vec2> vecWant = Centred(c.vecRaw, Size(680, 620));
        const Vec2 vecGot[] = {Pos(0, 0), Pos(0, 1), Pos(1, 0), Pos(1, 1)};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(vecGot[i].x, vecWant[i].x, 1e-3f) << "mode " << c.nMode << " cell " << i;
            EXPECT_NEAR(vecGot[i].y, vecWant[i].y, 1e-3f) << "mode " << c.nMode << " cell " << i;
        }
        // All layers of a cell must share one place and one rotation, or the picture would come
        // apart when the arcade board turns its tiles by -90 degrees.
        for (const auto& vecRow : Data().m_vecMapBlock)
            for (const tagBlockData& cell : vecRow)
                for (Sprite* pSprite : {cell.pTop, cell.pMiddle, cell.pBottom, cell.vecBack[0]})
                {
                    EXPECT_FLOAT_EQ(pSprite->GetRotation(), c.fRotation);
                    EXPECT_EQ(pSprite->GetPosition(), cell.pTop->GetPosition());
                }
    }
}

TEST_F(BoardTest, OnePlayableCellSitsAtTheCentre)
{
    // r and c name the only playable cell. Its bounding box is a single point, so it must land on
    // the middle of the 680x600 node, (340, 300), whatever surrounds it.
    struct Case
    {
        int nMode;
        MapRows vecRows;
        int r, c;
    } cases[] = {
        {kGameModePuzzle, {{"1"}}, 0, 0},
        {kGameModeArcade, {{"1"}}, 0, 0},
        // Outer cells all fixed: the board is centred on its playable cells only.
        {kGameModePuzzle, {{"0", "0", "0"}, {"0", "1", "0"}, {"0", "0"}}, 1, 1},
        {kGameModeArcade, {{"0", "0", "0", "0"}, {"-1", "1", "0"}}, 1, 1},
    };
    for (const Case& c : cases)
    {
        Build(c.nMode, c.vecRows, Size(680, 600));
        EXPECT_NEAR(Pos(c.r, c.c).x, 340.0f, 1e-3f);
        EXPECT_NEAR(Pos(c.r, c.c).y, 300.0f, 1e-3f);
    }
}

TEST_F(BoardTest, LeadingHolesKeepColumnIndices)
{
    Build(kGameModePuzzle, {{"-1", "1"}, {"1", "1", "1"}});
    // A "-1" entry still takes up its place in the row, without sprites, so column numbers match
    // the map's.
    ASSERT_EQ(Data().m_vecMapBlock[0].size(), 2u);
    EXPECT_EQ(Data().m_vecMapBlock[0][0].pTop, nullptr);
    // Column 1 is one in-row step below the row's start; row 1 is laid out on its own, longer.
    const Vec2 v01 = Pos(0, 1);
    const Vec2 v10 = Pos(1, 0);
    EXPECT_NEAR(v10.x - v01.x, (w - q) + 0.2f * 0.8660254f, 1e-3f);
    // Row 1 starts 35.05 below the start of row 0, but cell (0, 1) is already 70.1 below it, so
    // (1, 0) ends up 35.05 above (0, 1).
    EXPECT_NEAR(v10.y - v01.y, -h * 0.5f - 0.05f + (h + 0.1f), 1e-3f);
    EXPECT_NEAR(Pos(1, 2).y - Pos(1, 0).y, -2 * (h + 0.1f), 1e-3f);
}

TEST_F(BoardTest, SpritesOfEachCellKind)
{
    // One cell of each kind: "-1" is a hole, "0" a fixed cell and "7" a playable one, whose code
    // is kept as text.
    Build(kGameModeArcade, {{"-1", "0", "7"}});
    const tagBlockData& hole = Data().m_vecMapBlock[0][0];
    const tagBlockData& fixed = Data().m_vecMapBlock[0][1];
    const tagBlockData& play = Data().m_vecMapBlock[0][2];

    EXPECT_EQ(hole.pTop, nullptr);
    EXPECT_EQ(hole.pMiddle, nullptr);
    EXPECT_EQ(hole.pBottom, nullptr);
    EXPECT_TRUE(hole.vecBack.empty());
    EXPECT_EQ(hole.strCode, "-1");

    EXPECT_EQ(fixed.pTop, nullptr);
    EXPECT_EQ(fixed.pMiddle, nullptr);
    ASSERT_NE(fixed.pBottom, nullptr);
    EXPECT_EQ(fixed.pBottom->GetPicturePath(), "block/block_fixed.png");
    // A fixed cell keeps its visible tile in pBottom, yet at order 2, where a playable cell has
    // pTop. The layers beneath it are in vecBack instead of pMiddle and pBottom.
    EXPECT_EQ(fixed.pBottom->GetLocalZOrder(), 2);
    ASSERT_EQ(fixed.vecBack.size(), 3u);
    // The list is in vecBack order, which is not the drawing order: the second entry lies above
    // the third.
    const std::pair<const char*, int> fixedBack[] = {
        {"block/block_bg.png", -1}, {"block/block_bg_2.png", 1}, {"block/block_bg_1.png", 0}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(fixed.vecBack[i]->GetPicturePath(), fixedBack[i].first);
        EXPECT_EQ(fixed.vecBack[i]->GetLocalZOrder(), fixedBack[i].second);
    }

    ASSERT_NE(play.pTop, nullptr);
    EXPECT_EQ(play.pTop->GetPicturePath(), "block/block_bg_3.png");
    EXPECT_EQ(play.pTop->GetLocalZOrder(), 2);
    EXPECT_EQ(play.pMiddle->GetPicturePath(), "block/block_bg_2.png");
    EXPECT_EQ(play.pMiddle->GetLocalZOrder(), 1);
    EXPECT_EQ(play.pBottom->GetPicturePath(), "block/block_bg_1.png");
    EXPECT_EQ(play.pBottom->GetLocalZOrder(), 0);
    ASSERT_EQ(play.vecBack.size(), 1u);
    EXPECT_EQ(play.vecBack[0]->GetLocalZOrder(), -1);
    EXPECT_EQ(play.strCode, "7");
    EXPECT_FALSE(play.bFilled);
    EXPECT_EQ(play.nColor, -1);
    EXPECT_EQ(play.pFill, nullptr);
    // No sprites for the hole, four for the fixed cell (tile and three backs) and four for the
    // playable one (three layers and one back).
    EXPECT_EQ(m_pBoard->GetChildrenCount(), 8u);
}

TEST_F(BoardTest, ArcadeBoardHasSixtyOnePlayableCells)
{
    // The map file has to be in place before StartArcade builds the board.
    WriteData("data/arcade.txt", ArcadeFile());
    StartArcade();
    int nPlayable = 0;
    ASSERT_EQ(Data().m_vecMapBlock.size(), 9u);
    for (const auto& vecRow : Data().m_vecMapBlock)
    {
        EXPECT_EQ(vecRow.size(), 9u);
        for (const tagBlockData& cell : vecRow)
            nPlayable += cell.IsPlayable() ? 1 : 0;
    }
    // A hexagon with five cells to a side has 5+6+7+8+9+8+7+6+5 = 61 cells; the other 20 of the
    // 9x9 entries are not playable.
    EXPECT_EQ(nPlayable, 61);
    // The middle row is centred in the node, and odd rows sit half a pitch to the right.
    EXPECT_NEAR(Pos(4, 4).x, 340.0f, 1e-3f);
    EXPECT_NEAR(Pos(4, 4).y, 300.0f, 1e-3f);
    // Half of the 70.2 pitch, so 35.1.
    EXPECT_NEAR(Pos(3, 4).x - Pos(4, 4).x, (h + 0.2f) / 2, 1e-3f);
}
