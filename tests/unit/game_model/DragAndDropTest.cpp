// Picking up, dragging and dropping pieces in both modes.

#include "GameModelFixture.h"

#include "game/ui/TutorialDlg.h"

using namespace GameModelTest;

// The tests drive the data model by touch: they send began, moved and ended events at world
// points, then read back the slots, the board cells, the event codes and the saved settings.
// HomeWorld gives the point to touch for a slot, and Cells gives the sprites whose place, scale
// and order show what the drag did. Arcade tests start from StartArcade and mostly drop through
// the fixture's Drop. PuzzleDragTest builds its own two pieces instead and splits a drag into
// picking up and finishing, so that a test can look at the state in between. Animations advance
// only when a test ticks frames.
class DragAndDropTest : public GameModelFixture
{
protected:
    // The home point is stored in tray coordinates while TouchEvent takes world coordinates, so
    // each touch on a slot goes through this conversion.
    Vec2 HomeWorld(int nSlot) { return m_pTray->ConvertToWorldSpace(Data().m_vecMoveBlock[nSlot].first.v2Home); }
    std::vector<Sprite*> Cells(int nSlot)
    {
        // The shape matrix also has empty entries, which are skipped. The order is row by row, so
        // for a piece lying in one row index i is its i-th column. The pointers belong to the
        // slot's present piece; a test that needs them after an accepted drop must collect them
        // before it, because the slots shift.
        std::vector<Sprite*> vec;
        for (auto& vecRow : Data().m_vecMoveBlock[nSlot].second)
            for (tagBlockMoveData& cell : vecRow)
                if (cell.IsCell())
                    vec.push_back(cell.pBlock);
        return vec;
    }
};

TEST_F(DragAndDropTest, ArcadePickRadiusAndSlotOrder)
{
    // The reach is a circle of radius 80 with the rim outside: 79.9 picks and 80.0 does not. The
    // diagonal case shows that it is no square, since (-56.6, -56.6) lies about 80.04 away
    // although both parts are well below 80.
    StartArcade();
    struct Case
    {
        Vec2 v2Offset;
        int nPicked;
    } cases[] = {{{79.9f, 0}, 0}, {{80.0f, 0}, -1}, {{0, -79.9f}, 0}, {{-56.6f, -56.6f}, -1}};
    for (const Case& c : cases)
    {
        Data().TouchEvent(HomeWorld(0) + c.v2Offset, eTouchBegan, -1);
        EXPECT_EQ(Data().m_nMoveIndex, c.nPicked) << c.v2Offset.x << "," << c.v2Offset.y;
        // Each case must end its touch, or a piece still held from one case would decide the
        // result of the next.
        Data().TouchEvent(HomeWorld(0) + c.v2Offset, eTouchEnded, -1);
        EXPECT_EQ(Data().m_nMoveIndex, -1);
    }
    // Two rest points within reach: the lower slot index wins.
    Data().m_vecMoveBlock[1].first.v2Home = Data().m_vecMoveBlock[0].first.v2Home + Vec2(50, 0);
    // The touch is 30 from slot 0 and only 20 from slot 1, so choosing the nearest piece would
    // give 1.
    Data().TouchEvent(HomeWorld(0) + Vec2(30, 0), eTouchBegan, -1);
    EXPECT_EQ(Data().m_nMoveIndex, 0);
}

TEST_F(DragAndDropTest, PickUpLiftsThePieceAboveTheFinger)
{
    StartArcade();
    SetSlot(1, 6);
    // The finger lands off the home point on purpose: only then can the checks tell a piece
    // centred on the finger from one centred on its home.
    const Vec2 p = m_pTray->ConvertToNodeSpace(HomeWorld(1) + Vec2(10, 5));
    Data().TouchEvent(HomeWorld(1) + Vec2(10, 5), eTouchBegan, -1);
    ASSERT_EQ(Data().m_nMoveIndex, 1);
    float fMinX = 1e9f, fMaxX = -1e9f, fMinY = 1e9f;
    for (Sprite* pCell : Cells(1))
    {
        EXPECT_FLOAT_EQ(pCell->GetScale(), 1.0f);
        EXPECT_EQ(pCell->GetLocalZOrder(), 10);
        fMinX = std::min(fMinX, pCell->GetPositionX());
        fMaxX = std::max(fMaxX, pCell->GetPositionX());
        fMinY = std::min(fMinY, pCell->GetPositionY());
    }
    // The piece is centred sideways on the finger, and the centres of its lowest cells sit 120
    // above it. Both are measured from the cell positions, so they hold for an uneven shape such
    // as number 6 too.
    EXPECT_NEAR((fMinX + fMaxX) / 2, p.x, 1e-3f);
    EXPECT_NEAR(fMinY, p.y + 120.0f, 1e-3f);
    // A move shifts the piece by the finger's motion.
    const Vec2 v2Before = Cells(1)[0]->GetPosition();
    // The finger went down at (10, 5) from home and is now at (40, 25), so the piece must shift by
    // (30, 20), not jump to the finger.
    Data().TouchEvent(HomeWorld(1) + Vec2(40, 25), eTouchMoved, -1);
    EXPECT_NEAR(Cells(1)[0]->GetPositionX() - v2Before.x, 30.0f, 1e-3f);
    EXPECT_NEAR(Cells(1)[0]->GetPositionY() - v2Before.y, 20.0f, 1e-3f);
    // A second finger touching down during the drag starts nothing; a cancel leaves the drag alone.
    Data().TouchEvent(HomeWorld(0), eTouchBegan, -1);
    Data().TouchEvent(HomeWorld(0), eTouchCancelled, -1);
    EXPECT_EQ(Data().m_nMoveIndex, 1);
}

TEST_F(DragAndDropTest, RefusedDropReturnsAtTrayScale)
{
    StartArcade();
    SetSlot(0, 3); // three in a row
    // The rest positions are taken before the drop, as the drag changes the positions of these
    // same sprites.
    std::vector<Vec2> vecRest;
    for (Sprite* pCell : Cells(0))
        vecRest.push_back(pCell->GetPosition());
    // The first cell on (0, 5): the third would be (0, 7), a hole.
    const ArcadeDropResult result = Drop(0, 0, 5);
    EXPECT_FALSE(result.bAccepted);
    const std::vector<Sprite*> vecCells = Cells(0);
    ASSERT_EQ(vecCells.size(), 3u);
    for (size_t i = 0; i < vecCells.size(); ++i)
    {
        // A refused drop has to undo everything the pick-up changed: scale 1.0 back to 0.6, order
        // 10 back to 5, and the exact rest position.
        EXPECT_FLOAT_EQ(vecCells[i]->GetScale(), 0.6f);
        EXPECT_EQ(vecCells[i]->GetPosition(), vecRest[i]);
        EXPECT_EQ(vecCells[i]->GetLocalZOrder(), 5);
    }
    for (auto& vecRow : Data().m_vecMoveBlock[0].second)
        for (tagBlockMoveData& cell : vecRow)
            if (cell.IsCell())
            {
                // The landing preview must go as well: a target left on a cell would outlive the
                // drag that found it.
                EXPECT_FALSE(cell.pFind->IsVisible());
                EXPECT_FALSE(cell.HasTarget());
            }
    // Refusal is all or nothing. The first two cells, (0, 5) and (0, 6), were free, yet no board
    // cell may be filled, no score given and no event sent.
    EXPECT_EQ(Data().m_nScore, 0);
    EXPECT_TRUE(m_pReceiver->m_vecCodes.empty());
    for (const auto& vecRow : Data().m_vecMapBlock)
        for (const tagBlockData& cell : vecRow)
            EXPECT_FALSE(cell.bFilled);
}

TEST_F(DragAndDropTest, AcceptedArcadeDropCommitsAndRefills)
{
    StartArcade();
    SetSlot(0, 2, 4); // a pair, colour 4
    // Sprites and shape numbers are noted now because the drop empties slot 0 and moves the other
    // pieces down.
    const std::vector<Sprite*> vecCells = Cells(0);
    const int nShape1 = Data().m_vecMoveBlock[1].first.nShape;
    const int nShape2 = Data().m_vecMoveBlock[2].first.nShape;
    const ArcadeDropResult result = Drop(0, 4, 3);
    ASSERT_TRUE(result.bAccepted);
    // The pair lies in row 4 from column 3, so it covers columns 3 and 4, and c - 3 is the index
    // of the tray sprite that belongs there.
    for (int c : {3, 4})
    {
        const tagBlockData& cell = Data().m_vecMapBlock[4][c];
        EXPECT_TRUE(cell.bFilled);
        EXPECT_TRUE(cell.bJustPlaced);
        EXPECT_EQ(cell.nColor, 4);
        ASSERT_NE(cell.pFill, nullptr);
        // The board takes over the very sprite that was dragged; it does not make a new one.
        EXPECT_EQ(cell.pFill, vecCells[c - 3]);
        // World positions are compared so that the check holds whichever parent each sprite has.
        const Vec2 v2Board = WorldOf(cell.pTop);
        EXPECT_NEAR(WorldOf(cell.pFill).x, v2Board.x, 1e-3f);
        EXPECT_NEAR(WorldOf(cell.pFill).y, v2Board.y, 1e-3f);
        EXPECT_EQ(cell.pFill->GetLocalZOrder(), 5);
    }
    // Two cells placed give two points. Row 4 has nine playable cells, so the pair completes no
    // line that could add more.
    EXPECT_EQ(Data().m_nScore, 2);
    // The default of -5 cannot be a score here, so a missing key fails the check instead of
    // passing for a stored value.
    EXPECT_EQ(SettingsStore::GetInstance().GetIntegerForKey("score_current", -5), 2);
    EXPECT_EQ(m_pReceiver->Count(kEventScoreChanged), 1);
    // The others slid one place to the left; a new piece fills the last slot.
    EXPECT_EQ(Data().m_vecMoveBlock[0].first.nShape, nShape1);
    EXPECT_EQ(Data().m_vecMoveBlock[1].first.nShape, nShape2);
    EXPECT_TRUE(Data().m_vecMoveBlock[2].first.bHasBlock);
    EXPECT_NE(Data().m_vecMoveBlock[2].first.nShape, -1);
    EXPECT_EQ(Data().m_nMoveIndex, -1);
    // A second drop clears bJustPlaced on the first drop's cells.
    SetSlot(0, 1);
    // Row 0 is playable from column 2, so the single cell fits at its left end. It is far from the
    // pair, whose cells therefore stay on the board and can be checked for the flag.
    ASSERT_TRUE(Drop(0, 0, 2).bAccepted);
    EXPECT_FALSE(Data().m_vecMapBlock[4][3].bJustPlaced);
    EXPECT_TRUE(Data().m_vecMapBlock[0][2].bJustPlaced);
}

TEST_F(DragAndDropTest, DisabledPieceCannotBePickedUpAndBlockingFlagsStopTouches)
{
    StartArcade();
    Data().m_vecMoveBlock[0].first.bDisable = true;
    Data().TouchEvent(HomeWorld(0), eTouchBegan, -1);
    EXPECT_EQ(Data().m_nMoveIndex, -1);
    Data().m_vecMoveBlock[0].first.bDisable = false;
    // Each flag is raised alone and lowered again, so every one of the three must block a touch by
    // itself.
    for (bool DataManager::*pFlag : {&DataManager::m_bGameOver, &DataManager::m_bLevelComplete,
                                     &DataManager::m_bActionRunning})
    {
        Data().*pFlag = true;
        Data().TouchEvent(HomeWorld(0), eTouchBegan, -1);
        EXPECT_EQ(Data().m_nMoveIndex, -1);
        Data().*pFlag = false;
    }
    // With all flags down the same touch picks the piece up, which proves that the flags caused
    // the refusals and not the touch point.
    Data().TouchEvent(HomeWorld(0), eTouchBegan, -1);
    EXPECT_EQ(Data().m_nMoveIndex, 0);
}

TEST_F(DragAndDropTest, ArcadeTutorialDropScoresNothingAndRaisesEventThree)
{
    // The steps of StartArcade are written out here because the tutorial flag and the overlay have
    // to be in place after registration but before the map and tray data are built.
    WriteData("data/arcade.txt", ArcadeFile());
    BuildScene(Size(680, 600), Size(700, 260));
    DataManager& data = Data();
    int nScenes = 0;
    // The count shows when the model asks for its next scene; the factory returns a bare one, as
    // nothing in it is looked at.
    data.m_fnCreateArcadeScene = [&nScenes]() {
        ++nScenes;
        return Scene::Create();
    };
    data.m_nGameMode = kGameModeArcade;
    data.InitSceneData();
    data.setCallBackFunc(m_pReceiver, &EventReceiver::OnEvent);
    ASSERT_TRUE(data.GetTutorialState());
    data.m_bTutorial = true;
    // The overlay is a child of the event receiver under the name "clip", and the check after the
    // drop looks for it by that name.
    TutorialDlg* pOverlay = m_pReceiver->AddChild(TutorialDlg::createLayer(), 100, std::string("clip"));
    ASSERT_NE(pOverlay, nullptr);
    pOverlay->SetPosition(Vec2(0, 0));
    data.InitMapData();
    data.InitButtomData();
    data.InitMapBlock(m_pBoard);
    data.InitButtomBlock(m_pTray);
    // The tutorial fills the middle slot alone, with the four-cell shape 0, so the drops below use
    // slot 1.
    ASSERT_FALSE(data.m_vecMoveBlock[0].first.bHasBlock);
    ASSERT_TRUE(data.m_vecMoveBlock[1].first.bHasBlock);
    ASSERT_EQ(data.m_vecMoveBlock[1].first.nShape, 0);
    EXPECT_TRUE(data.m_vecMapBlock[3][0].bFilled);
    EXPECT_EQ(data.m_vecMapBlock[3][2].strCode, "123");
    // Windows over the four targets and the tray piece, and the hand pointing between them.
    EXPECT_EQ(pOverlay->m_pStencilNode->GetChildrenCount(), 5u);
    EXPECT_NE(pOverlay->GetChildByName("hand"), nullptr);

    // Free cells that are not the marked ones are refused.
    EXPECT_FALSE(Drop(1, 6, 3).bAccepted);
    EXPECT_EQ(m_pReceiver->Count(kEventTutorialDrop), 0);
    ASSERT_TRUE(Drop(1, 3, 2).bAccepted);
    EXPECT_EQ(m_pReceiver->Count(kEventTutorialDrop), 1);
    EXPECT_EQ(data.m_nScore, 0);
    EXPECT_FALSE(data.m_vecMoveBlock[2].first.bHasBlock); // no refill
    EXPECT_EQ(SettingsStore::GetInstance().GetIntegerForKey("arcade_tutorial_data", 0), 1);
    EXPECT_FALSE(SettingsStore::GetInstance().HasKey("map_3_2")); // the tutorial saves nothing
    EXPECT_TRUE(data.m_bActionRunning);
    EXPECT_EQ(m_pReceiver->GetChildByName("clip"), nullptr); // the overlay is gone as the lines fly
    // The scene is requested only after the lines have flown, so frames must run before the count
    // can change.
    TickSeconds(0.9f);
    EXPECT_EQ(nScenes, 1); // the next step opens in a new arcade scene
}

// --- Puzzle branches, with hand-built pieces ----------------------------------------------------------------

class PuzzleDragTest : public DragAndDropTest
{
protected:
    // Board "a;a,b;b": piece 0 covers row 0, piece 1 row 1. Pieces rest in the tray at scale 0.6.
    void SetUp() override
    {
        // The base set-up must come first: it clears the model, to whose piece list this one
        // appends.
        DragAndDropTest::SetUp();
        BuildScene(Size(680, 620), Size(700, 420));
        DataManager& data = Data();
        data.m_nGameMode = kGameModePuzzle;
        data.InitSceneData();
        data.setCallBackFunc(m_pReceiver, &EventReceiver::OnEvent);
        data.m_vecMapRows = {{"a", "a"}, {"b", "b"}};
        data.InitMapBlock(m_pBoard);
        // The tray node is handed over directly because InitButtomBlock, which receives it in the
        // arcade build, is not called here.
        data.m_pButtomNode = m_pTray;
        const char* aszCodes[] = {"a", "b"};
        for (int n = 0; n < 2; ++n)
        {
            MoveBlock piece;
            piece.first.strCode = aszCodes[n];
            piece.first.nColor = n;
            piece.second.assign(2, std::vector<tagBlockMoveData>(2));
            for (int j = 0; j < 2; ++j)
            {
                // Piece n uses only row n of its 2 by 2 matrix and the other row stays empty. A
                // test must therefore take piece 1's first cell from [1][0].
                tagBlockMoveData& cell = piece.second[n][j];
                // Piece 0 rests at x 150 and 195, piece 1 at 450 and 495, far enough apart that
                // their hit areas do not meet.
                const Vec2 v2Rest(150.0f + 300.0f * n + 45.0f * j, 200.0f);
                auto pBlock = Sprite::Create(data.m_strBlockImg[n]);
                pBlock->SetScale(0.6f);
                pBlock->SetPosition(v2Rest);
                auto pSlot = Sprite::Create("block/block_bg_3.png");
                pSlot->SetScale(0.6f);
                pSlot->SetPosition(v2Rest);
                pSlot->SetVisible(false);
                auto pFind = Sprite::Create(data.m_strBlockImg[n]);
                pFind->SetVisible(false);
                // The tray node owns the three sprites and the cell keeps plain pointers, which
                // stay valid when the piece is moved into the model's list.
                cell.pBlock = m_pTray->AddChild(std::move(pBlock), 5);
                cell.pSlot = m_pTray->AddChild(std::move(pSlot));
                cell.pFind = m_pTray->AddChild(std::move(pFind), 2);
            }
            data.m_vecMoveBlock.push_back(std::move(piece));
        }
    }

    // Drags piece n by its first cell onto board cell (r, c).
    void Place(int n, int r, int c, Vec2 v2Pick)
    {
        // A failed ASSERT in this helper returns from the helper alone, so the calling test runs
        // on and has to check the outcome itself.
        Data().TouchEvent(v2Pick, eTouchBegan, -1);
        ASSERT_EQ(Data().m_nMoveIndex, n);
        FinishDrag(n, r, c, v2Pick);
    }
    void FinishDrag(int n, int r, int c, Vec2 v2Pick)
    {
        const Sprite* pFirst = nullptr;
        for (auto& vecRow : Data().m_vecMoveBlock[n].second)
            for (tagBlockMoveData& cell : vecRow)
                if (cell.IsCell() && pFirst == nullptr)
                    pFirst = cell.pBlock;
        // The path is measured after the pick-up, so any lift is already in the first cell's
        // position. As a move shifts the piece by the finger's motion, the finger travels exactly
        // the distance from that cell to its target.
        const Vec2 v2To = v2Pick + (WorldOf(Data().m_vecMapBlock[r][c].pTop) - WorldOf(pFirst));
        Data().TouchEvent(v2To, eTouchMoved, -1);
        Data().TouchEvent(v2To, eTouchEnded, -1);
    }
};

TEST_F(PuzzleDragTest, HitAreaIsTwiceTheDrawnCell)
{
    Sprite* pCell = Data().m_vecMoveBlock[0].second[0][0].pBlock;
    const Rect box = pCell->GetBoundingBox(); // 48 x 42 drawn
    // An 80 wide picture at scale 0.6 is drawn 48 wide; half of that, 24, is added on each side.
    // For the height, 70 * 0.6 = 42 adds 21, so 20.5 above the box hits and 21.5 misses. The
    // sideways probes are on the left because the piece's second cell would extend the reach on
    // the right.
    const float fGrowX = 80.0f * 0.6f * 0.5f;
    struct Case
    {
        Vec2 v2Tray;
        int nPicked;
    } cases[] = {
        {{box.GetMinX() - fGrowX + 0.5f, box.GetMidY()}, 0},
        {{box.GetMinX() - fGrowX - 0.5f, box.GetMidY()}, -1},
        {{box.GetMidX(), box.GetMaxY() + 20.5f}, 0},
        {{box.GetMidX(), box.GetMaxY() + 21.5f}, -1},
    };
    for (const Case& c : cases)
    {
        Data().TouchEvent(m_pTray->ConvertToWorldSpace(c.v2Tray), eTouchBegan, -1);
        EXPECT_EQ(Data().m_nMoveIndex, c.nPicked) << c.v2Tray.x << "," << c.v2Tray.y;
        Data().TouchEvent(m_pTray->ConvertToWorldSpace(c.v2Tray), eTouchEnded, -1);
    }
    // The filter admits only its piece.
    Data().TouchEvent(WorldOf(pCell), eTouchBegan, 1);
    EXPECT_EQ(Data().m_nMoveIndex, -1);
}

TEST_F(PuzzleDragTest, LiftingFromTheBoardFreesItsCellsAndTheLastPieceCompletes)
{
    Place(0, 1, 0, WorldOf(Data().m_vecMoveBlock[0].second[0][0].pBlock)); // the wrong row, but it fits
    ASSERT_TRUE(Data().m_vecMoveBlock[0].first.bPlaced);
    EXPECT_TRUE(Data().m_vecMapBlock[1][0].bFilled);
    EXPECT_TRUE(Data().m_vecMapBlock[1][1].bFilled);
    EXPECT_FLOAT_EQ(Data().m_vecMoveBlock[0].second[0][0].pBlock->GetScale(), 1.0f);

    // Picking it up again frees its cells at once, and it is already at full size.
    const Vec2 v2OnBoard = WorldOf(Data().m_vecMoveBlock[0].second[0][0].pBlock);
    // The touch is sent directly and not through Place, so that the cells can be checked while the
    // piece is in the air.
    Data().TouchEvent(v2OnBoard, eTouchBegan, -1);
    ASSERT_EQ(Data().m_nMoveIndex, 0);
    EXPECT_FALSE(Data().m_vecMapBlock[1][0].bFilled);
    EXPECT_FALSE(Data().m_vecMoveBlock[0].first.bPlaced);
    EXPECT_FLOAT_EQ(Data().m_vecMoveBlock[0].second[0][0].pBlock->GetScale(), 1.0f);
    FinishDrag(0, 1, 0, v2OnBoard);
    ASSERT_TRUE(Data().m_vecMoveBlock[0].first.bPlaced);
    EXPECT_TRUE(Data().m_vecMapBlock[1][0].bFilled);
    EXPECT_FALSE(Data().m_bLevelComplete);

    // The other piece on the other row completes the level, in whatever arrangement.
    Place(1, 0, 0, WorldOf(Data().m_vecMoveBlock[1].second[1][0].pBlock));
    EXPECT_TRUE(Data().m_bLevelComplete);
    EXPECT_TRUE(Data().m_bActionRunning);
    EXPECT_EQ(m_pReceiver->Count(kEventLevelSolved), 0);
    // Two map rows: 0.15 s + 0.6 s of turning, 45 frames.
    Tick(44);
    EXPECT_EQ(m_pReceiver->Count(kEventLevelSolved), 0);
    Tick(1);
    EXPECT_EQ(m_pReceiver->Count(kEventLevelSolved), 1);
    EXPECT_FALSE(Data().m_bActionRunning);
    EXPECT_EQ(Data().m_nScore, 0);
}

TEST_F(PuzzleDragTest, TutorialAcceptsOnlyThePiecesOwnPlace)
{
    Data().m_bTutorial = true;
    // Row 1 is free and takes this piece in normal play, so only the tutorial rule can refuse it
    // here.
    Place(0, 1, 0, WorldOf(Data().m_vecMoveBlock[0].second[0][0].pBlock));
    EXPECT_FALSE(Data().m_vecMoveBlock[0].first.bPlaced);
    EXPECT_EQ(m_pReceiver->Count(kEventTutorialDrop), 0);
    // The pick point is read again from the sprite, which the refused drop has sent back to the
    // tray.
    Place(0, 0, 0, WorldOf(Data().m_vecMoveBlock[0].second[0][0].pBlock));
    EXPECT_TRUE(Data().m_vecMoveBlock[0].first.bPlaced);
    EXPECT_EQ(m_pReceiver->Count(kEventTutorialDrop), 1);
}
