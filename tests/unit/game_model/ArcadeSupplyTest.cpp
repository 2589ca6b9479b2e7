// The arcade tray: shapes, slots, random supply and the slides.

#include "GameModelFixture.h"

using namespace GameModelTest;

// Checks how the three tray slots are filled, drawn and refilled. SetSlot forces a slot's shape
// and colour, with -1 leaving that half to the random supply, and Drop plays a piece onto the
// board. After a drop the slot data shifts at once, while the sprites need 0.15 s of ticks to
// follow, so the tests look at data first and at positions after Tick. Tests that need other
// shapes or pictures put them in place before StartArcade.
class ArcadeSupplyTest : public GameModelFixture
{
protected:
    // Lists the sprites row by row, so the same index in the pBlock list and in the pSlot list
    // means the same cell. Entries that are not cells are skipped because they have no sprites.
    std::vector<Sprite*> Sprites(int nSlot, bool bSlot = false)
    {
        std::vector<Sprite*> vec;
        for (auto& vecRow : Data().m_vecMoveBlock[nSlot].second)
            for (tagBlockMoveData& cell : vecRow)
                if (cell.IsCell())
                    vec.push_back(bSlot ? cell.pSlot : cell.pBlock);
        return vec;
    }
    // Gives the middle of the box around the sprite positions, not their average: x positions 0,
    // 42 and 42 give 21, not 28. A slot without cells gives (0, 0), because the starting limits
    // cancel out.
    Vec2 Centre(int nSlot)
    {
        float fMinX = 1e9f, fMaxX = -1e9f, fMinY = 1e9f, fMaxY = -1e9f;
        for (Sprite* p : Sprites(nSlot))
        {
            fMinX = std::min(fMinX, p->GetPositionX());
            fMaxX = std::max(fMaxX, p->GetPositionX());
            fMinY = std::min(fMinY, p->GetPositionY());
            fMaxY = std::max(fMaxY, p->GetPositionY());
        }
        return Vec2((fMinX + fMaxX) / 2, (fMinY + fMaxY) / 2);
    }
};

TEST_F(ArcadeSupplyTest, SlotHomesAndCellSprites)
{
    StartArcade();
    ASSERT_EQ(Data().m_vecMoveBlock.size(), 3u);
    // In a tray 700 wide the homes lie at x = 175 - 20 = 155, 350 and 525 + 20 = 545, so the outer
    // slots are pushed 20 units outwards.
    const Vec2 vecHomes[] = {{700.0f / 4 - 20, 130}, {350, 130}, {700.0f * 3 / 4 + 20, 130}};
    for (int i = 0; i < 3; ++i)
    {
        const tagBlockMoveDataKey& key = Data().m_vecMoveBlock[i].first;
        EXPECT_EQ(key.v2Home, vecHomes[i]);
        EXPECT_TRUE(key.bHasBlock);
        EXPECT_TRUE(key.strCode.empty());
        EXPECT_NEAR(Centre(i).x, vecHomes[i].x, 1e-3f);
        EXPECT_NEAR(Centre(i).y, vecHomes[i].y, 1e-3f);
        for (auto& vecRow : Data().m_vecMoveBlock[i].second)
            for (tagBlockMoveData& cell : vecRow)
            {
                if (!cell.IsCell())
                {
                    EXPECT_EQ(cell.pSlot, nullptr);
                    EXPECT_EQ(cell.pFind, nullptr);
                    continue;
                }
                EXPECT_EQ(cell.pBlock->GetPicturePath(), Data().m_strArcadeBlockImg[key.nColor]);
                EXPECT_EQ(cell.pBlock->GetLocalZOrder(), 10);
                EXPECT_FLOAT_EQ(cell.pBlock->GetScale(), 0.6f);
                EXPECT_FLOAT_EQ(cell.pBlock->GetRotation(), -90.0f);
                EXPECT_TRUE(cell.pBlock->IsVisible());
                // Each cell has three sprites. The visible pBlock lies on top at z 10; pSlot is
                // hidden at the same place and scale; pFind is hidden too, but already has full
                // scale and half opacity, at the lower z 2.
                EXPECT_EQ(cell.pSlot->GetPicturePath(), "block/block_bg_3.png");
                EXPECT_EQ(cell.pSlot->GetPosition(), cell.pBlock->GetPosition());
                EXPECT_FLOAT_EQ(cell.pSlot->GetScale(), 0.6f);
                EXPECT_FALSE(cell.pSlot->IsVisible());
                EXPECT_EQ(cell.pFind->GetPicturePath(), cell.pBlock->GetPicturePath());
                EXPECT_EQ(cell.pFind->GetLocalZOrder(), 2);
                EXPECT_FLOAT_EQ(cell.pFind->GetScale(), 1.0f);
                EXPECT_FLOAT_EQ(cell.pFind->GetRotation(), -90.0f);
                EXPECT_EQ(cell.pFind->GetOpacity(), 128);
                EXPECT_FALSE(cell.pFind->IsVisible());
                EXPECT_EQ(cell.pBlock->GetParent(), m_pTray);
            }
    }
    EXPECT_EQ(m_pTray->GetLocalZOrder(), 5);
    EXPECT_TRUE(Data().m_bButtomInited);
}

TEST_F(ArcadeSupplyTest, ShapeIsDrawnBeforeColour)
{
    StartArcade();
    // Copying the engine forks its state, so drawing from the copy foretells what SetSlot will
    // draw next. Colour before shape would use the same numbers for other ranges and change every
    // seeded sequence.
    std::mt19937 copy = Random::GetEngine();
    const int nShape = Random::IntFrom(copy, 0, static_cast<int>(ArcadeShapes().size()) - 1);
    const int nColor = Random::IntFrom(copy, 0, 9);
    SetSlot(0, -1, -1);
    EXPECT_EQ(Data().m_vecMoveBlock[0].first.nShape, nShape);
    EXPECT_EQ(Data().m_vecMoveBlock[0].first.nColor, nColor);
}

TEST_F(ArcadeSupplyTest, OneShapeEveryColour)
{
    WriteData("data/arcade.txt", ArcadeBoardLine() + "\n0;1;1;1\n");
    StartArcade();
    std::set<int> setColours;
    // With ten equally likely colours, the chance that 200 draws miss a given one is 0.9^200,
    // below one in a billion.
    for (int i = 0; i < 200; ++i)
    {
        SetSlot(0, -1, -1);
        EXPECT_EQ(Data().m_vecMoveBlock[0].first.nShape, 0);
        setColours.insert(Data().m_vecMoveBlock[0].first.nColor);
    }
    EXPECT_EQ(setColours.size(), 10u);
    // A row of four codes whose first is "0" draws three cells, one pitch from the row's start.
    const auto& row = Data().m_vecMoveBlock[0].second[0];
    ASSERT_EQ(row.size(), 4u);
    EXPECT_FALSE(row[0].IsCell());
    // One pitch is 70.2 * 0.6 = 42.12 units.
    const float fPitch = (70.0f + 0.2f) * 0.6f;
    EXPECT_NEAR(row[2].pBlock->GetPositionX() - row[1].pBlock->GetPositionX(), fPitch, 1e-3f);
    EXPECT_NEAR(row[3].pBlock->GetPositionX() - row[1].pBlock->GetPositionX(), 2 * fPitch, 1e-3f);
    // Centring counts only real cells. If the leading "0" took part, the piece would sit half a
    // pitch, 21.06 units, off its home.
    EXPECT_NEAR(Centre(0).x, Data().m_vecMoveBlock[0].first.v2Home.x, 1e-3f);
}

TEST_F(ArcadeSupplyTest, RestoredHalvesKeepTheirValue)
{
    StartArcade();
    // Repeated because the other half is random each time: a given value that was ignored could
    // match once by luck, but hardly twenty times.
    for (int i = 0; i < 20; ++i)
    {
        SetSlot(1, -1, 7);
        EXPECT_EQ(Data().m_vecMoveBlock[1].first.nColor, 7);
        SetSlot(1, 3, -1);
        EXPECT_EQ(Data().m_vecMoveBlock[1].first.nShape, 3);
    }
    // Values no piece can have (a hand-edited store) are drawn afresh.
    SetSlot(1, 99, 12);
    EXPECT_GE(Data().m_vecMoveBlock[1].first.nShape, 0);
    EXPECT_LT(Data().m_vecMoveBlock[1].first.nShape, static_cast<int>(ArcadeShapes().size()));
    EXPECT_GE(Data().m_vecMoveBlock[1].first.nColor, 0);
    EXPECT_LE(Data().m_vecMoveBlock[1].first.nColor, 9);
}

TEST_F(ArcadeSupplyTest, ReferenceSizeComesFromColourZero)
{
    // Picture files count from 1, so block_4.png belongs to colour index 3. The cached texture is
    // removed first so that the 120 x 100 picture takes its place.
    TextureCache::GetInstance().RemoveTextureForKey("block/arcade/block_4.png");
    AddPicture("block/arcade/block_4.png", 120, 100);
    StartArcade();
    SetSlot(0, 2, 3); // colour index 3: the larger picture
    const std::vector<Sprite*> vecCells = Sprites(0);
    ASSERT_EQ(vecCells.size(), 2u);
    // The spacing still follows the 70 unit picture of colour 0. Measured from the piece's own
    // picture it would be 120.2 * 0.6 = 72.12 instead of 42.12.
    EXPECT_NEAR(vecCells[1]->GetPositionX() - vecCells[0]->GetPositionX(), (70.0f + 0.2f) * 0.6f, 1e-3f);
    Director::GetInstance().Reset();
    // The texture cache is a singleton shared with other tests, so the usual picture is put back.
    TextureCache::GetInstance().RemoveTextureForKey("block/arcade/block_4.png");
    AddPicture("block/arcade/block_4.png");
}

TEST_F(ArcadeSupplyTest, DropFromSlotZeroSlidesTheOthersLeft)
{
    StartArcade();
    SetSlot(0, 1);
    SetSlot(1, 2, 5);
    SetSlot(2, 3, 6);
    // The homes are copied before the drop, so the later checks show that pieces move between
    // fixed homes and the homes do not travel with them.
    const Vec2 v2Home0 = Data().m_vecMoveBlock[0].first.v2Home;
    const Vec2 v2Home1 = Data().m_vecMoveBlock[1].first.v2Home;
    const Vec2 v2Home2 = Data().m_vecMoveBlock[2].first.v2Home;
    ASSERT_TRUE(Drop(0, 4, 4).bAccepted);
    // Data moved at once: slot 1's piece is now slot 0's, slot 2's is slot 1's, slot 2 has a new one.
    EXPECT_EQ(Data().m_vecMoveBlock[0].first.nShape, 2);
    EXPECT_EQ(Data().m_vecMoveBlock[0].first.nColor, 5);
    EXPECT_EQ(Data().m_vecMoveBlock[1].first.nShape, 3);
    EXPECT_TRUE(Data().m_vecMoveBlock[2].first.bHasBlock);
    // The new piece starts 100 units beyond the screen's right edge (in the tray's space), centred on its row.
    EXPECT_NEAR(Centre(2).x, g_szScreen.width + 100.0f, 1e-3f);
    EXPECT_NEAR(Centre(2).y, v2Home2.y, 1e-3f);
    EXPECT_FALSE(Data().m_bActionRunning); // no line: touches are not blocked during the slide
    // Eight ticks are 0.133 s, so the 0.15 s slide must still be under way; the ninth tick
    // completes it.
    Tick(8);
    EXPECT_GT(Centre(0).x, v2Home0.x + 1.0f);
    Tick(1); // 0.15 s
    EXPECT_NEAR(Centre(0).x, v2Home0.x, 1e-3f);
    EXPECT_NEAR(Centre(1).x, v2Home1.x, 1e-3f);
    EXPECT_NEAR(Centre(2).x, v2Home2.x, 1e-3f);
    for (int i = 0; i < 3; ++i)
    {
        // The hidden pSlot sprites must make the slide too, since they mark where a refused piece
        // comes to rest.
        const std::vector<Sprite*> vecBlock = Sprites(i);
        const std::vector<Sprite*> vecSlot = Sprites(i, true);
        for (size_t k = 0; k < vecBlock.size(); ++k)
            EXPECT_EQ(vecBlock[k]->GetPosition(), vecSlot[k]->GetPosition());
    }
}

TEST_F(ArcadeSupplyTest, DropFromTheLastSlotMovesNothingElse)
{
    StartArcade();
    const Vec2 v2Before0 = Centre(0);
    const Vec2 v2Before1 = Centre(1);
    const int nShape0 = Data().m_vecMoveBlock[0].first.nShape;
    SetSlot(2, 1);
    ASSERT_TRUE(Drop(2, 4, 4).bAccepted);
    EXPECT_EQ(Data().m_vecMoveBlock[0].first.nShape, nShape0);
    // Exact equality is right here: sprites that are not moved keep their coordinates to the last
    // bit.
    EXPECT_EQ(Centre(0), v2Before0);
    EXPECT_EQ(Centre(1), v2Before1);
    EXPECT_NEAR(Centre(2).x, g_szScreen.width + 100.0f, 1e-3f);
    Tick(9);
    EXPECT_NEAR(Centre(2).x, Data().m_vecMoveBlock[2].first.v2Home.x, 1e-3f);
}

TEST_F(ArcadeSupplyTest, QuickSecondDropStillLandsEveryPieceHome)
{
    StartArcade();
    SetSlot(0, 1);
    SetSlot(1, 1);
    ASSERT_TRUE(Drop(0, 4, 4).bAccepted);
    // The next drop comes while the slides of the first still run.
    ASSERT_TRUE(Drop(0, 0, 2).bAccepted);
    // Twelve ticks are 0.2 s, longer than one 0.15 s slide. A second slide that added its full
    // distance to positions reached halfway through the first would end beside the home.
    Tick(12);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(Centre(i).x, Data().m_vecMoveBlock[i].first.v2Home.x, 1e-3f) << i;
        EXPECT_NEAR(Centre(i).y, Data().m_vecMoveBlock[i].first.v2Home.y, 1e-3f) << i;
    }
}

TEST_F(ArcadeSupplyTest, EmptyShapeListDrawsNothing)
{
    WriteData("data/arcade.txt", ArcadeBoardLine() + "\n");
    // The capture has to exist before StartArcade, which loads the shape file and reports the
    // missing shapes.
    LogCapture log;
    StartArcade();
    EXPECT_TRUE(Data().m_vecArcadeShapes.empty());
    for (const MoveBlock& slot : Data().m_vecMoveBlock)
    {
        EXPECT_FALSE(slot.first.bHasBlock);
        EXPECT_TRUE(slot.second.empty());
    }
    EXPECT_TRUE(log.Contains("data/arcade.txt"));
    // No piece fits anywhere: the game is over at once, and nothing can be picked up.
    EXPECT_TRUE(Data().m_bGameOver);
    // The flag is cleared so that the touch is tried in a running game, and the index of -1 does
    // not rest on the game being over.
    Data().m_bGameOver = false;
    // Even an empty slot has a home. It is in tray coordinates, so it is converted to the world
    // point that TouchEvent takes.
    Data().TouchEvent(m_pTray->ConvertToWorldSpace(Data().m_vecMoveBlock[1].first.v2Home), eTouchBegan, -1);
    EXPECT_EQ(Data().m_nMoveIndex, -1);
}
