// The hint's choice and count, its blinking marks, and the completion animation with its one event.

#include "PuzzleFixture.h"

#include <algorithm>
#include <set>
#include <vector>

using namespace PuzzleTest;

namespace
{
// Three pieces of the same shape, one per map row.
const char* const kThreeRows = "1;1,2;2,3;3";
// Five map rows, five pieces.
const char* const kFiveRows = "1;1,2;2,3;3,4;4,5;5";
} // namespace

class HintTest : public PuzzleFixture
{
};

TEST_F(HintTest, ChoosesTheFirstPieceNeitherPlacedNorHintedAndCountsThePlacedOnesBefore)
{
    StartPuzzle(kThreeRows);
    ASSERT_TRUE(PlaceOnSolution(0).bAccepted);

    struct Step
    {
        bool bShown;
        int nIndex;            // what the int holds afterwards (99: untouched)
        const char* szCode;    // the piece hinted by this step
    } steps[] = {
        {true, 1, "2"},  // "1" placed and counted
        {true, 1, "3"},  // "1" counted, "2" hinted and not counted
        {false, 99, ""}, // nothing left: no change, the int untouched
    };
    size_t nTips = 0;
    for (const Step& step : steps)
    {
        int nIndex = 99;
        EXPECT_EQ(Data().ShowTips(&nIndex), step.bShown);
        EXPECT_EQ(nIndex, step.nIndex);
        nTips += step.bShown ? 1 : 0;
        ASSERT_EQ(Data().m_vecTips.size(), nTips);
        if (step.bShown)
        {
            EXPECT_EQ(Data().m_vecTips.back().first, step.szCode);
        }
    }
    EXPECT_FALSE(Data().ShowTips(nullptr));
    EXPECT_EQ(HintSpritesOnBoard(), 4);

    // With nothing placed the choice goes in index order, and the count is 0.
    StartPuzzle(kThreeRows);
    int nIndex = 99;
    ASSERT_TRUE(Data().ShowTips(&nIndex));
    EXPECT_EQ(nIndex, 0);
    EXPECT_EQ(Data().m_vecTips.back().first, "1");
    ASSERT_TRUE(Data().ShowTips(nullptr));
    EXPECT_EQ(Data().m_vecTips.back().first, "2");
}

TEST_F(HintTest, MarksThePiecesSolutionCellsWithBlinkingCopiesOfItsPicture)
{
    StartPuzzle(kThreeRows);
    // Piece "1" lies on the cells of "2": the hint for "2" still marks them.
    ASSERT_TRUE(Place(0, 1, 0).bAccepted);
    ASSERT_TRUE(Data().m_vecMapBlock[1][0].bFilled);
    int nIndex = -1;
    ASSERT_TRUE(Data().ShowTips(&nIndex));
    ASSERT_EQ(Data().m_vecTips.size(), 1u);
    const auto& [strCode, vecSprites] = Data().m_vecTips[0];
    EXPECT_EQ(strCode, "2");
    ASSERT_EQ(vecSprites.size(), 2u);
    for (size_t c = 0; c < 2; ++c)
    {
        const Sprite* pHint = vecSprites[c];
        const Sprite* pTop = Data().m_vecMapBlock[1][c].pTop;
        EXPECT_EQ(pHint->GetParent(), m_pBoard);
        EXPECT_EQ(pHint->GetLocalZOrder(), 4);
        EXPECT_EQ(pHint->GetPosition(), pTop->GetPosition());
        EXPECT_FLOAT_EQ(pHint->GetRotation(), pTop->GetRotation());
        EXPECT_EQ(pHint->GetPicturePath(), "block/block_2.png"); // the colour of piece "2"
        EXPECT_EQ(pHint->GetOpacity(), 255);
    }
    // Down to 60% (153) in half a second, back to full in the next, and again: never faint enough for the light
    // rim under it to wash the piece's colour out.
    struct Sample
    {
        int nFrames;
        int nOpacity;
    } samples[] = {{15, 204}, {15, 153}, {30, 255}, {30, 153}};
    for (const Sample& sample : samples)
    {
        Tick(sample.nFrames);
        EXPECT_NEAR(vecSprites[0]->GetOpacity(), sample.nOpacity, 2);
    }
}

TEST_F(HintTest, EveryHintCellHasASteadyLightRimUnderItThatGoesWithTheHint)
{
    StartPuzzle(kFiveRows);
    ASSERT_TRUE(PlaceOnSolution(0).bAccepted);
    const auto rimsOnBoard = [this]() {
        std::vector<const Sprite*> vecRims;
        for (const Node* pChild : m_pBoard->GetChildren())
            if (pChild->GetLocalZOrder() == 3)
                vecRims.push_back(dynamic_cast<const Sprite*>(pChild));
        return vecRims;
    };
    EXPECT_TRUE(rimsOnBoard().empty());

    // Two hints: pieces "2" and "3", two cells each, each cell over its own rim.
    ASSERT_TRUE(Data().ShowTips(nullptr));
    ASSERT_TRUE(Data().ShowTips(nullptr));
    const std::vector<const Sprite*> vecRims = rimsOnBoard();
    ASSERT_EQ(vecRims.size(), 4u);
    ASSERT_EQ(Data().m_vecTipRims.size(), 4u);
    std::set<const Sprite*> setRims(vecRims.begin(), vecRims.end());
    for (const auto& [strCode, vecSprites] : Data().m_vecTips)
        for (const Sprite* pHint : vecSprites)
        {
            const auto it = std::find_if(vecRims.begin(), vecRims.end(), [&](const Sprite* pRim) {
                return pRim != nullptr && pRim->GetPosition() == pHint->GetPosition();
            });
            ASSERT_NE(it, vecRims.end()) << "no rim under a cell of piece " << strCode;
            const Sprite* pRim = *it;
            setRims.erase(pRim);
            EXPECT_FLOAT_EQ(pRim->GetRotation(), pHint->GetRotation());
            // Larger than the cell so that it shows round it; grey, so the same light rim on every colour.
            EXPECT_GT(pRim->GetScaleX(), 1.1f);
            EXPECT_FLOAT_EQ(pRim->GetScaleY(), pRim->GetScaleX());
            EXPECT_TRUE(pRim->IsGrayscale());
            EXPECT_NE(pRim->GetPicturePath(), "");
            EXPECT_EQ(pRim->GetOpacity(), 255);
        }
    EXPECT_TRUE(setRims.empty()) << "a rim under no hint cell";

    // The cells blink; the rims stay.
    const Sprite* pCell = Data().m_vecTips[0].second[0];
    for (int nFrames : {15, 15, 30})
    {
        const int nBefore = pCell->GetOpacity();
        Tick(nFrames);
        EXPECT_NE(pCell->GetOpacity(), nBefore);
        for (const Sprite* pRim : vecRims)
            EXPECT_EQ(pRim->GetOpacity(), 255);
    }

    // Solving the level takes the rims away with the hint cells.
    for (int n = 1; n < 5; ++n)
        ASSERT_TRUE(PlaceOnSolution(n).bAccepted) << n;
    ASSERT_TRUE(Data().m_bLevelComplete);
    EXPECT_EQ(HintSpritesOnBoard(), 0);
    EXPECT_TRUE(rimsOnBoard().empty());
    EXPECT_TRUE(Data().m_vecTipRims.empty());
}

class CompletionTest : public PuzzleFixture
{
};

TEST_F(CompletionTest, FiveRowsTurnInOnePointTwoSecondsAndRaiseTheEventOnce)
{
    StartPuzzle(kFiveRows);
    ASSERT_EQ(Data().m_vecMoveBlock.size(), 5u);
    for (int n = 0; n < 4; ++n)
        ASSERT_TRUE(PlaceOnSolution(n).bAccepted) << n;
    ASSERT_TRUE(Data().ShowTips(nullptr)); // a hint on show for the last piece
    EXPECT_EQ(HintSpritesOnBoard(), 2);
    EXPECT_FALSE(Data().m_bLevelComplete);

    ASSERT_TRUE(PlaceOnSolution(4).bAccepted);
    EXPECT_TRUE(Data().m_bLevelComplete);
    EXPECT_TRUE(Data().m_bActionRunning);
    EXPECT_TRUE(Data().m_vecTips.empty());
    EXPECT_EQ(HintSpritesOnBoard(), 0);
    for (const MoveBlock& piece : Data().m_vecMoveBlock)
        for (const auto& vecRow : piece.second)
            for (const tagBlockMoveData& cell : vecRow)
                if (cell.IsCell())
                {
                    EXPECT_FALSE(cell.pFind->IsVisible());
                }

    // Row r starts turning 0.15 s after row r - 1: at 0.3 s row 0 is half round and row 2 not yet started.
    Tick(18);
    EXPECT_NEAR(Data().m_vecMapBlock[0][0].pFill->GetRotation(), 180.0f, 0.5f);
    EXPECT_NEAR(Data().m_vecMapBlock[2][0].pFill->GetRotation(), 0.0f, 0.5f);
    // Touches wait for the end.
    Data().TouchEvent(WorldOf(Data().m_vecMoveBlock[0].second[0][0].pBlock), eTouchBegan, -1);
    EXPECT_EQ(Data().m_nMoveIndex, -1);

    // 4 x 0.15 s of delay and 0.6 s of turning: 72 frames.
    Tick(71 - 18);
    EXPECT_EQ(m_pReceiver->Count(kEventLevelSolved), 0);
    EXPECT_TRUE(Data().m_bActionRunning);
    Tick(1);
    EXPECT_EQ(m_pReceiver->Count(kEventLevelSolved), 1);
    EXPECT_FALSE(Data().m_bActionRunning);
    Tick(120);
    EXPECT_EQ(m_pReceiver->Count(kEventLevelSolved), 1);
    EXPECT_EQ(HintSpritesOnBoard(), 0);
    for (const auto& vecRow : Data().m_vecMapBlock)
        for (const tagBlockData& cell : vecRow)
            EXPECT_NEAR(cell.pFill->GetRotation(), 360.0f, 1e-3f);
}

TEST_F(CompletionTest, APieceMovedAcrossTheBoardTurnsOnceAndLeavesNoTraceWhereItWas)
{
    StartPuzzle(kThreeRows);
    // Piece "1" first on row 2, then moved to row 1: row 2 forgets it.
    ASSERT_TRUE(Place(0, 2, 0).bAccepted);
    EXPECT_EQ(Data().m_vecMapBlock[2][0].nColor, 0);
    ASSERT_TRUE(Place(0, 1, 0).bAccepted);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_FALSE(Data().m_vecMapBlock[2][c].bFilled);
        EXPECT_EQ(Data().m_vecMapBlock[2][c].pFill, nullptr);
        EXPECT_EQ(Data().m_vecMapBlock[2][c].nColor, -1);
        EXPECT_EQ(Data().m_vecMapBlock[1][c].pFill, Data().m_vecMoveBlock[0].second[0][c].pBlock);
    }
    // The others fill whatever is left; the arrangement differs from the solution and still completes.
    ASSERT_TRUE(Place(1, 0, 0).bAccepted);
    ASSERT_TRUE(Place(2, 2, 0).bAccepted);
    ASSERT_TRUE(Data().m_bLevelComplete);

    std::set<const Sprite*> setTurning;
    for (const auto& vecRow : Data().m_vecMapBlock)
        for (const tagBlockData& cell : vecRow)
        {
            ASSERT_NE(cell.pFill, nullptr);
            EXPECT_EQ(cell.pFill->GetNumberOfRunningActions(), 1u);
            setTurning.insert(cell.pFill);
        }
    EXPECT_EQ(setTurning.size(), 6u);
    // Three rows: 0.3 s of delay and 0.6 s of turning.
    EXPECT_EQ(TickUntilSolved(200), 54);
    Tick(60);
    EXPECT_EQ(m_pReceiver->Count(kEventLevelSolved), 1);
}

TEST_F(CompletionTest, TurnsOfALevelLeftDuringTheFadeNeverReachTheNextScene)
{
    StartPuzzle(kFiveRows);
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(PlaceOnSolution(n).bAccepted) << n;
    ASSERT_TRUE(Data().m_bActionRunning);
    Tick(10);
    // The next scene builds itself while this one still turns its cells (the first half of the fade).
    EventReceiver* pNext = m_pScene->AddChild(std::make_unique<EventReceiver>());
    Data().InitSceneData();
    Data().setCallBackFunc(pNext, &EventReceiver::OnEvent);
    Data().m_bActionRunning = true; // the next scene's own work
    TickSeconds(2.0f);
    EXPECT_EQ(pNext->Count(kEventLevelSolved), 0) << "the next scene was told that a level was solved";
    EXPECT_EQ(m_pReceiver->Count(kEventLevelSolved), 0);
    EXPECT_TRUE(Data().m_bActionRunning);
}
