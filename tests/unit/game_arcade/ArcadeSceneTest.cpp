// The arcade scene: its build, the tutorial steps, input routing, the back key, events 2 and 5, and resuming.

#include "ArcadeFixture.h"

#include "game/platform/ImageDecode.h"
#include "game/ui/GameOverDlg.h"
#include "game/ui/TutorialDlg.h"

namespace ArcadeTest
{
namespace
{
// Counts over the whole grid and gives 0 for a board that was never built, so a caller that
// expects 0 has to check the grid's size as well.
int CountFilled(const DataManager& data)
{
    int n = 0;
    for (const auto& vecRow : data.m_vecMapBlock)
        for (const tagBlockData& cell : vecRow)
            n += cell.bFilled ? 1 : 0;
    return n;
}

// The board is a hexagon of side 5 held in a square grid of 9 rows. The playable cells come to
// 5+6+7+8+9+8+7+6+5 = 61, and the places in the corners do not count.
int CountPlayable(const DataManager& data)
{
    int n = 0;
    for (const auto& vecRow : data.m_vecMapBlock)
        for (const tagBlockData& cell : vecRow)
            n += cell.IsPlayable() ? 1 : 0;
    return n;
}
} // namespace

class ArcadeScene : public ArcadeFixture
{
};

// FinishTutorial and the best score must be stored before StartScene, since the scene takes both
// from the settings while it is being built. Storing them afterwards would bring up the tutorial
// and another high score label.
TEST_F(ArcadeScene, BuildsBoardTrayLabelsAndReportsTheGameStart)
{
    FinishTutorial();
    Store().SetIntegerForKey("score_high", 40);
    GamePlaySingle* pScene = StartScene();
    ASSERT_NE(pScene, nullptr);

    EXPECT_FALSE(pScene->m_bShowTutorial);
    EXPECT_FALSE(pScene->m_bReliveOffer);
    EXPECT_EQ(pScene->GetChildByName("clip"), nullptr);
    EXPECT_EQ(Data().m_nGameMode, kGameModeArcade);
    ASSERT_EQ(Data().m_vecMapBlock.size(), 9u);
    EXPECT_EQ(CountPlayable(Data()), 61);
    EXPECT_EQ(CountFilled(Data()), 0);
    ASSERT_EQ(Data().m_vecMoveBlock.size(), 3u);
    for (const MoveBlock& slot : Data().m_vecMoveBlock)
    {
        EXPECT_TRUE(slot.first.bHasBlock);
        EXPECT_FALSE(slot.first.bDisable);
    }
    // The board and the tray are the layout's nodes.
    EXPECT_EQ(Data().m_pMapNode, pScene->FindChildRecursive("game_block"));
    EXPECT_EQ(Data().m_pButtomNode, pScene->FindChildRecursive("buttom_block"));
    ASSERT_NE(pScene->m_pCurScore, nullptr);
    ASSERT_NE(pScene->m_pHighScore, nullptr);
    EXPECT_EQ(pScene->m_pCurScore->GetString(), "0");
    EXPECT_EQ(pScene->m_pHighScore->GetString(), "40");
    EXPECT_EQ(Data().m_pCallBackTarget, pScene);
    EXPECT_EQ(UI().m_pCallBackTarget, pScene);

    // SetUp clears the call log, so these counts belong to this one scene. A second report from
    // the same build would show up as a size of 2.
    const std::vector<JavaCall> vecStart = Calls("RunGameStart");
    ASSERT_EQ(vecStart.size(), 1u);
    ASSERT_EQ(vecStart[0].m_vecArgs.size(), 1u);
    EXPECT_EQ(vecStart[0].m_vecArgs[0].m_nValue, 0);
    EXPECT_EQ(Calls("SetLevel").size(), 1u);
    // The settings store is new for this test and the key falls back to 0, so 1 means that
    // building the scene counted exactly one play.
    EXPECT_EQ(Store().GetIntegerForKey("arcade_play_count", 0), 1);
}

// The data and UI managers are singletons that outlive the scene. A callback or node pointer left
// in them would point into freed memory, so the scene has to take them back when it is destroyed.
TEST_F(ArcadeScene, DestroyedSceneWithdrawsItsRegistrationsAndTheBoard)
{
    FinishTutorial();
    ASSERT_NE(StartScene(), nullptr);
    ASSERT_FALSE(Data().m_vecMapBlock.empty());
    Director::GetInstance().ReplaceScene(Scene::Create());
    // Gives the director a frame to finish the swap before the managers are looked at.
    Tick();
    EXPECT_EQ(UI().m_pCallBackTarget, nullptr);
    EXPECT_FALSE(UI().m_pfnCallBack);
    EXPECT_FALSE(Data().HasCallBack());
    // Nothing of the old scene stays reachable through the data model.
    EXPECT_TRUE(Data().m_vecMapBlock.empty());
    EXPECT_TRUE(Data().m_vecMoveBlock.empty());
    EXPECT_EQ(Data().m_pMapNode, nullptr);
}

// Nothing is stored before the start, so the tutorial flag reads false and the step counter falls
// back to 0.
TEST_F(ArcadeScene, FreshInstallShowsTutorialStepZero)
{
    GamePlaySingle* pScene = StartScene();
    ASSERT_NE(pScene, nullptr);
    EXPECT_TRUE(pScene->m_bShowTutorial);
    EXPECT_TRUE(Data().m_bTutorial);
    // The cast gives null both when no child is called "clip" and when that child is another type,
    // so the one assert below covers both cases.
    auto* pOverlay = dynamic_cast<TutorialDlg*>(pScene->GetChildByName("clip"));
    ASSERT_NE(pOverlay, nullptr);
    EXPECT_EQ(pOverlay->GetLocalZOrder(), 100);
    EXPECT_EQ(pOverlay->GetPosition(), Vec2(0.0f, 0.0f));
    // Four windows over the targets and one over the tray piece; the hand points from one to the other.
    EXPECT_EQ(pOverlay->m_pStencilNode->GetChildrenCount(), 5u);
    EXPECT_NE(pOverlay->GetChildByName("hand"), nullptr);

    EXPECT_EQ(CountFilled(Data()), 13);
    for (const auto& [r, c] : std::vector<std::pair<int, int>>{{3, 2}, {3, 3}, {4, 3}, {4, 4}})
    {
        // The marked cells carry the same code as the tray piece below. They have to stay empty,
        // or the piece could not be dropped on them.
        EXPECT_EQ(Data().m_vecMapBlock[r][c].strCode, "123") << r << "," << c;
        EXPECT_FALSE(Data().m_vecMapBlock[r][c].bFilled);
    }
    // The step deals a single piece, in the middle slot. That is why the tutorial drops in these
    // tests use slot 1.
    EXPECT_FALSE(Data().m_vecMoveBlock[0].first.bHasBlock);
    EXPECT_TRUE(Data().m_vecMoveBlock[1].first.bHasBlock);
    EXPECT_EQ(Data().m_vecMoveBlock[1].first.nShape, 0);
    EXPECT_EQ(Data().m_vecMoveBlock[1].first.strCode, "123");
    EXPECT_FALSE(Data().m_vecMoveBlock[2].first.bHasBlock);
}

// Covers the three ways past the overlay: the back key, a tap on a button under the dim, and a
// touch near the piece but outside its window.
TEST_F(ArcadeScene, TutorialBlocksBackKeyPauseButtonAndTheDimmedArea)
{
    GamePlaySingle* pScene = StartScene();
    ASSERT_NE(pScene, nullptr);
    BackKey();
    Tick();
    EXPECT_FALSE(UI().GetUI(eUIPause));

    Node* pPause = pScene->FindChildRecursive("btn_pause");
    ASSERT_NE(pPause, nullptr);
    Tap(WorldOf(pPause));
    Tick();
    EXPECT_FALSE(UI().GetUI(eUIPause));

    // A touch on the tray piece lies in a window and reaches the drag logic; the same piece cannot be picked
    // through the dim elsewhere (the pick radius reaches outside the window).
    const Vec2 v2Home = Data().m_pButtomNode->ConvertToWorldSpace(Data().m_vecMoveBlock[1].first.v2Home);
    // Nothing is picked up here, yet the touch is still ended so that finger 0 is up again before
    // the next press. A move index of -1 means no piece is held.
    Touch(eTouchPhaseBegan, v2Home + Vec2(0.0f, 78.0f));
    EXPECT_EQ(Data().m_nMoveIndex, -1);
    Touch(eTouchPhaseEnded, v2Home + Vec2(0.0f, 78.0f));
    // The same finger on the piece's home position does pick it up, which shows that the refusal
    // above came from the overlay and not from a dead tray. Releasing without a move sets the
    // index back to -1.
    Touch(eTouchPhaseBegan, v2Home);
    EXPECT_EQ(Data().m_nMoveIndex, 1);
    Touch(eTouchPhaseEnded, v2Home);
    EXPECT_EQ(Data().m_nMoveIndex, -1);
}

TEST_F(ArcadeScene, TutorialRefusesOtherCellsThenPlaysThreeStepsAndANormalGame)
{
    ASSERT_NE(StartScene(), nullptr);
    // Free cells other than the marked ones are refused; the piece goes back.
    const ArcadeDropResult wrong = Drop(1, 6, 2);
    // A refused drop still reports exit status 0, so the status alone does not tell whether the
    // piece was taken. bAccepted has to be checked too.
    EXPECT_EQ(wrong.nExitStatus, 0);
    EXPECT_FALSE(wrong.bAccepted);
    EXPECT_TRUE(Data().m_vecMoveBlock[1].first.bHasBlock);
    EXPECT_TRUE(Running()->m_bShowTutorial);

    // First cell of each step's piece on the first target cell.
    const GridCell aFirstTarget[3] = {{3, 2}, {3, 4}, {2, 4}};
    // Steps 0, 1 and 2 run on three different scenes, because each accepted drop ends in a scene
    // change. The running scene is therefore fetched again at the top of the loop.
    for (int nStep = 0; nStep < 3; ++nStep)
    {
        GamePlaySingle* pStepScene = Running();
        ASSERT_NE(pStepScene, nullptr);
        ASSERT_TRUE(pStepScene->m_bShowTutorial) << "step " << nStep;
        EXPECT_EQ(Store().GetIntegerForKey("arcade_tutorial_data", 0), nStep);
        const ArcadeDropResult drop = Drop(1, aFirstTarget[nStep].nRow, aFirstTarget[nStep].nCol);
        ASSERT_TRUE(drop.bAccepted) << "step " << nStep << ": " << drop.strMessage;
        // The overlay goes at once; the scene is replaced when the cleared cells have landed.
        EXPECT_EQ(pStepScene->GetChildByName("clip"), nullptr);
        // Settle returns as soon as the board and the slides are at rest. The extra frame after it
        // lets the director bring in the next scene.
        Settle();
        Tick();
        // From here on pStepScene serves as an address to compare with. The scene behind it has
        // been replaced, so it must not be dereferenced.
        EXPECT_NE(Running(), pStepScene) << "step " << nStep;
        EXPECT_EQ(Data().m_nScore, 0);
        EXPECT_FALSE(HasBoardKeys()) << "the tutorial saves nothing";
    }

    // This is the fourth scene of the test: the first one plus three replacements. It is the first
    // to run with the tutorial marked as finished.
    GamePlaySingle* pGame = Running();
    ASSERT_NE(pGame, nullptr);
    EXPECT_FALSE(pGame->m_bShowTutorial);
    EXPECT_FALSE(Data().m_bTutorial);
    EXPECT_TRUE(Store().GetBoolForKey("arcade_tutorial"));
    EXPECT_EQ(pGame->GetChildByName("clip"), nullptr);
    EXPECT_EQ(CountFilled(Data()), 0);
    for (const MoveBlock& slot : Data().m_vecMoveBlock)
        EXPECT_TRUE(slot.first.bHasBlock);

    // A normal drop scores its cells and saves the board.
    const int nCells = static_cast<int>(Data().m_vecMoveBlock[0].second.size());
    // Which shape lies in slot 0 depends on the random draw, so the checks below ask for a score
    // above 0 and for a match with the saved score, not for a fixed number.
    ASSERT_GT(nCells, 0);
    const ArcadeDropResult drop = Drop(0, 4, 4);
    ASSERT_TRUE(drop.bAccepted) << drop.strMessage;
    EXPECT_GT(Data().m_nScore, 0);
    EXPECT_TRUE(HasBoardKeys());
    EXPECT_EQ(Store().GetIntegerForKey("score_current", -1), Data().m_nScore);
}

TEST_F(ArcadeScene, ScoreChangeBumpsTheLabelAndShowsTheNewScore)
{
    FinishTutorial();
    GamePlaySingle* pScene = StartScene();
    ASSERT_NE(pScene, nullptr);
    Data().m_nScore = 37;
    // The event carries no score. The handler reads m_nScore from the data model, so the new value
    // has to be set before the call.
    pScene->CallBackEvent(kEventScoreChanged);
    // The bump is sampled three times: at 0.15 s while the label grows, at 0.35 s when the count
    // has arrived, and at 0.7 s when the scale is back to 1. Changing the animation's timing means
    // moving these samples.
    TickSeconds(0.15f);
    EXPECT_GT(pScene->m_pCurScore->GetScaleX(), 1.05f);
    const int nHalfway = std::stoi(pScene->m_pCurScore->GetString());
    EXPECT_GT(nHalfway, 0) << "the score counts up while the label grows";
    EXPECT_LT(nHalfway, 37);
    TickSeconds(0.2f);
    EXPECT_EQ(pScene->m_pCurScore->GetString(), "37") << "and arrives at the top of the bump";
    EXPECT_EQ(pScene->FindChildRecursive("clear_points"), nullptr) << "no line, no \"+N\"";
    TickSeconds(0.35f);
    EXPECT_FLOAT_EQ(pScene->m_pCurScore->GetScaleX(), 1.0f);

    // Codes other than 2 and 5 change nothing.
    pScene->CallBackEvent(kEventLevelSolved);
    pScene->CallBackEvent(kEventTutorialDrop);
    // Waits as long as a whole bump takes, so that an animation started by mistake would have run
    // its course before the label is read.
    TickSeconds(0.7f);
    EXPECT_EQ(pScene->m_pCurScore->GetString(), "37");
    // The map must be empty, not merely without an open dialog, since no step of this test asks
    // for one.
    EXPECT_TRUE(UI().m_mapUI.empty());
}

// The filter goes by touch id and not by order of arrival: finger 1 is refused even though it is
// alone on the screen. Finger 0 on the same spot then picks the piece, so the position itself was
// good.
TEST_F(ArcadeScene, SecondFingerNeverReachesTheDragLogic)
{
    FinishTutorial();
    ASSERT_NE(StartScene(), nullptr);
    const Vec2 v2Home = Data().m_pButtomNode->ConvertToWorldSpace(Data().m_vecMoveBlock[0].first.v2Home);
    Touch(eTouchPhaseBegan, v2Home, 1);
    EXPECT_EQ(Data().m_nMoveIndex, -1);
    Touch(eTouchPhaseEnded, v2Home, 1);
    Touch(eTouchPhaseBegan, v2Home, 0);
    EXPECT_EQ(Data().m_nMoveIndex, 0);
    Touch(eTouchPhaseEnded, v2Home, 0);
}

TEST_F(ArcadeScene, BackKeyTogglesPauseAndDropsASecondPressDuringTheSlide)
{
    FinishTutorial();
    ASSERT_NE(StartScene(), nullptr);
    // Any code other than kKeyBack will do here.
    Director::GetInstance().DispatchKeyReleased(kKeyBack + 1);
    Tick();
    EXPECT_FALSE(UI().GetUI(eUIPause)) << "only the back key";

    BackKey();
    // The dialog counts as open from the key press on, while it is still sliding in. That is why
    // this check needs no frame in between.
    EXPECT_TRUE(UI().GetUI(eUIPause));
    TickSeconds(0.1f);
    BackKey(); // within the slide-in: dropped
    TickSeconds(0.5f);
    EXPECT_TRUE(UI().GetUI(eUIPause));

    // About 0.6 s have passed since the dialog opened, so the slide-in is over and this press is
    // accepted. Settle then waits for the slide-out before the state is read.
    BackKey(); // closes it
    Settle();
    EXPECT_FALSE(UI().GetUI(eUIPause));

    // Opening it once more shows that closing left no flag behind that would block the key.
    BackKey();
    EXPECT_TRUE(UI().GetUI(eUIPause));
}

TEST_F(ArcadeScene, BackKeyAndPauseButtonDoNothingWhileBlocked)
{
    FinishTutorial();
    GamePlaySingle* pScene = StartScene();
    ASSERT_NE(pScene, nullptr);
    Node* pPause = pScene->FindChildRecursive("btn_pause");
    ASSERT_NE(pPause, nullptr);
    // A pointer to member lets one loop body test three flags of the data manager, and the name
    // tells in a failure message which flag it was.
    struct Case
    {
        const char* szName;
        bool DataManager::*pFlag;
    };
    for (const Case& c :
         {Case{"actionRunning", &DataManager::m_bActionRunning}, Case{"levelComplete", &DataManager::m_bLevelComplete},
          Case{"gameOver", &DataManager::m_bGameOver}})
    {
        // The flag is set by hand with no animation behind it to clear it. Settle could then run
        // to its bound of 900 frames, or 15 s, so a fixed wait of 0.4 s is used instead.
        Data().*(c.pFlag) = true;
        BackKey();
        Tap(WorldOf(pPause));
        TickSeconds(0.4f);
        EXPECT_FALSE(UI().GetUI(eUIPause)) << c.szName;
        // Each flag is cleared before the next one is set, so every pass shows that its own flag
        // is enough to block both the key and the button.
        Data().*(c.pFlag) = false;
    }
    Tap(WorldOf(pPause));
    EXPECT_TRUE(UI().GetUI(eUIPause)) << "the pause button works once nothing blocks it";
}

TEST_F(ArcadeScene, ResumesTheSavedBoardTrayAndScore)
{
    FinishTutorial();
    const std::vector<std::pair<int, int>> vecCells = {{0, 2}, {0, 3}, {4, 0}, {4, 8}, {8, 6}};
    // Tray pairs are colour first, then shape: {5, 4} puts shape 4 in colour 5 into slot 1. Board
    // cells that are not listed are stored as -1, which the scene reads as empty, so exactly five
    // cells come back filled.
    SaveGame(vecCells, 3, {{2, 1}, {5, 4}, {7, 0}}, 57);
    GamePlaySingle* pScene = StartScene();
    ASSERT_NE(pScene, nullptr);
    EXPECT_EQ(CountFilled(Data()), static_cast<int>(vecCells.size()));
    for (const auto& [r, c] : vecCells)
    {
        EXPECT_TRUE(Data().m_vecMapBlock[r][c].bFilled);
        EXPECT_EQ(Data().m_vecMapBlock[r][c].nColor, 3);
    }
    const std::pair<int, int> aTray[3] = {{2, 1}, {5, 4}, {7, 0}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Data().m_vecMoveBlock[i].first.nColor, aTray[i].first);
        EXPECT_EQ(Data().m_vecMoveBlock[i].first.nShape, aTray[i].second);
    }
    EXPECT_EQ(Data().m_nScore, 57);
    EXPECT_EQ(pScene->m_pCurScore->GetString(), "57");
    EXPECT_FALSE(Data().m_bGameOver);
}

TEST_F(ArcadeScene, ResumedDeadBoardSweepsGreyThenShowsTheResult)
{
    FinishTutorial();
    // The best of 40 lies above the resumed 25, so this result is not a new record.
    Store().SetIntegerForKey("score_high", 40);
    // With all 61 playable cells filled no shape can fit, whatever the tray holds. The scene thus
    // finds the game over while it is being built, before any drop.
    SaveGame(AllPlayable(), 2, {{1, 0}, {2, 3}, {3, 6}}, 25);
    GamePlaySingle* pScene = StartScene();
    ASSERT_NE(pScene, nullptr);
    EXPECT_TRUE(Data().m_bGameOver);
    EXPECT_TRUE(Data().m_bActionRunning) << "the grey sweep runs";
    // The stored score is reset as soon as the game is found to be over, not when the result
    // appears. Leaving during the sweep therefore does not bring the 25 points back.
    EXPECT_EQ(Store().GetIntegerForKey("score_current", -1), 0);
    EXPECT_FALSE(UI().GetUI(eUISettle));
    // The result follows the sweep. Settle waits for the board to come to rest, and the further
    // half second leaves time for the dialog to open.
    Settle();
    TickSeconds(0.5f);
    ASSERT_TRUE(UI().GetUI(eUISettle));
    for (const auto& vecRow : Data().m_vecMapBlock)
        for (const tagBlockData& cell : vecRow)
        {
            // Places without a fill picture are skipped, since they have nothing to turn grey.
            if (cell.pFill != nullptr)
            {
                EXPECT_TRUE(cell.pFill->IsGrayscale());
            }
        }
    // The result ends the game: the saved board is gone.
    EXPECT_FALSE(HasBoardKeys());
    const std::vector<JavaCall> vecUmeng = Calls("SetUmengWin");
    ASSERT_EQ(vecUmeng.size(), 1u);
    EXPECT_EQ(vecUmeng[0].m_vecArgs[0].m_nValue, 0);
    EXPECT_EQ(vecUmeng[0].m_vecArgs[1].m_nValue, 1);
    // No relive offer unless enabled, and its one chance stays unused.
    EXPECT_FALSE(UI().GetUI(eUIGameOver));
    EXPECT_TRUE(Data().GetReliveState());
    BackKey();
    TickSeconds(0.4f);
    EXPECT_FALSE(UI().GetUI(eUIPause)) << "back does nothing after game over";
    (void)pScene;
}

TEST_F(ArcadeScene, DropThatClearsLinesButLeavesNoMoveEndsTheGameAfterTheFlight)
{
    FinishTutorial();
    // Ten pieces too long for any row of the board, and one single cell (shape 10).
    std::string strFile = GameModelTest::ArcadeBoardLine() + "\n";
    // The longest row has nine cells, so a piece of ten in a row never fits, even on an empty
    // board. These lines become shapes 0 to 9, which makes the single cell shape 10.
    for (int i = 0; i < 10; ++i)
        strFile += "1;1;1;1;1;1;1;1;1;1\n";
    strFile += "1\n";
    WriteData("data/arcade.txt", strFile);
    // Row 4 and the two corner-to-corner diagonals through (4, 4), all but their shared centre.
    std::vector<std::pair<int, int>> vecCells = {{0, 2}, {1, 2}, {2, 3}, {3, 3}, {5, 4}, {6, 5}, {7, 5}, {8, 6},
                                                 {0, 6}, {1, 5}, {2, 5}, {3, 4}, {5, 3}, {6, 3}, {7, 2}, {8, 2}};
    for (int c = 0; c <= 8; ++c)
        if (c != 4) vecCells.emplace_back(4, c);
    // Slot 0 holds the single cell, and the other two slots hold pieces that cannot be placed. The
    // one possible move is the single on the free centre, so the game is not over at the start.
    SaveGame(vecCells, 4, {{1, 10}, {2, 0}, {3, 0}}, 10);
    // The slot is refilled with a random shape after the drop. Drawing shape 10 would leave a move
    // and keep the game going, so the seed is fixed here, and the assert on slot 2 reports a seed
    // that no longer suits.
    Random::Seed(11u);
    GamePlaySingle* pScene = StartScene();
    ASSERT_NE(pScene, nullptr);
    ASSERT_FALSE(Data().m_bGameOver);

    // The single on the centre completes row 4 and the two corner-to-corner diagonals (each counted from both
    // ends): five lines, 150 points, plus the cell.
    const ArcadeDropResult drop = Drop(0, 4, 4);
    ASSERT_TRUE(drop.bAccepted) << drop.strMessage;
    ASSERT_NE(Data().m_vecMoveBlock[2].first.nShape, 10) << "this seed refills with a single; pick another";
    // Row 4 counts once and the two diagonals twice each, 1 + 2 + 2 = 5 lines for 150 points. With
    // the saved 10 and 1 for the placed cell that makes 161. The model holds the full sum at once,
    // while the label gets there later.
    EXPECT_EQ(Data().m_nScore, 10 + 1 + 150);
    // The game is already over in the model although the cells are still in flight. The clear
    // empties 25 cells, yet none of the pieces left is short enough to use them.
    EXPECT_TRUE(Data().m_bGameOver);
    // The clear's points rise from amid the five lines: the board's centre cell.
    auto* pPoints = dynamic_cast<BitmapLabel*>(pScene->FindChildRecursive("clear_points"));
    ASSERT_NE(pPoints, nullptr);
    EXPECT_EQ(pPoints->GetString(), "+150");
    const Vec2 v2Centre = Data().m_pMapNode->ConvertToWorldSpace(Data().m_vecMapBlock[4][4].pTop->GetPosition());
    const Vec2 v2Points = pPoints->GetParent()->ConvertToWorldSpace(pPoints->GetPosition());
    // The cell and the label hang under different parents, so both positions were turned into
    // world space first. The tolerance of 40 is half the width of an 80 unit cell picture.
    EXPECT_NEAR(v2Points.x, v2Centre.x, 40.0f);
    EXPECT_NEAR(v2Points.y, v2Centre.y, 40.0f);
    // Half a second falls inside the flight, so a result that opened without waiting for the cells
    // would be caught here.
    TickSeconds(0.5f);
    EXPECT_FALSE(UI().GetUI(eUISettle)) << "the cells are still flying";
    Settle();
    TickSeconds(0.5f);
    EXPECT_TRUE(UI().GetUI(eUISettle));
    EXPECT_EQ(pScene->m_pCurScore->GetString(), "161");
    EXPECT_EQ(pScene->FindChildRecursive("clear_points"), nullptr) << "gone with the flight";
    EXPECT_FALSE(HasBoardKeys());
}
} // namespace ArcadeTest

namespace ArcadeTest
{
// The same scene on the layouts, board and shapes of the asset build (a dependency of this test).
class ArcadeRealAssets : public ArcadeFixture
{
protected:
    // ArcadeFixture::SetUp asks this to choose the search path and the cell pictures. The override
    // is reached because gtest calls SetUp after the object is fully constructed, not from the
    // constructor.
    bool UseRealAssets() const override { return true; }
    void SetUp() override
    {
        // Runs before the base set-up so that a missing asset build is reported by name and not as
        // a row of null nodes. A failure here returns at once, and gtest then skips the test body.
        // The directory is joined without a separator, so the macro has to end in a slash.
        ASSERT_TRUE(std::filesystem::exists(std::string(PENTAVO_ASSET_RES_DIR) + "res/csb/game_arcade.csb"))
            << "no asset build in " << PENTAVO_ASSET_RES_DIR;
        ArcadeFixture::SetUp();
    }
};

TEST_F(ArcadeRealAssets, SceneFindsEveryNodeAndRunsTheFirstTutorialStep)
{
    GamePlaySingle* pScene = StartScene();
    ASSERT_NE(pScene, nullptr);
    ASSERT_NE(Data().m_pMapNode, nullptr);
    ASSERT_NE(Data().m_pButtomNode, nullptr);
    EXPECT_EQ(Data().m_pMapNode->GetContentSize(), Size(680.0f, 600.0f));
    EXPECT_EQ(Data().m_pButtomNode->GetContentSize(), Size(700.0f, 260.0f));
    EXPECT_EQ(CountPlayable(Data()), 61);
    ASSERT_NE(pScene->m_pCurScore, nullptr);
    ASSERT_NE(pScene->m_pHighScore, nullptr);
    EXPECT_NE(pScene->m_pCurScore->GetFont(), nullptr);
    // The cast also fails for a plain node, so the button has to be loaded as a widget and not
    // merely exist under this name.
    EXPECT_NE(dynamic_cast<Widget*>(pScene->FindChildRecursive("btn_pause")), nullptr);

    // The tutorial step of the real board and shapes: the piece fits the marked cells exactly.
    ASSERT_TRUE(pScene->m_bShowTutorial);
    EXPECT_EQ(CountFilled(Data()), 13);
    const ArcadeDropResult drop = Drop(1, 3, 2);
    EXPECT_TRUE(drop.bAccepted) << drop.strMessage;
    Settle();
    Tick();
    EXPECT_NE(Running(), pScene);
    EXPECT_EQ(Store().GetIntegerForKey("arcade_tutorial_data", 0), 1);
}

TEST_F(ArcadeRealAssets, ResultAndReliveDialogsFindTheirNodes)
{
    FinishTutorial();
    LaunchOptions::GetInstance().bReliveOffer = true;
    SaveGame(AllPlayable(), 2, {{1, 0}, {2, 3}, {3, 6}}, 25);
    ASSERT_NE(StartScene(), nullptr);
    Settle();
    Node* pOffer = UI().GetUIDlg(eUIGameOver);
    ASSERT_NE(pOffer, nullptr);
    for (const char* szName : {"btn_relive", "btn_close"})
        EXPECT_NE(dynamic_cast<Widget*>(pOffer->FindChildRecursive(szName)), nullptr) << szName;
    // The static cast relies on the dialog stored under eUIGameOver being a GameOverDlg. The bar
    // is a member that the dialog fills in from its layout, so null means that the node was not
    // found.
    EXPECT_NE(static_cast<GameOverDlg*>(pOffer)->m_pCountdownBar, nullptr);
    // No button is pressed. The wait is long enough for the offer's countdown to run out, after
    // which the result takes its place.
    TickSeconds(5.5f);
    Node* pSettle = UI().GetUIDlg(eUISettle);
    ASSERT_NE(pSettle, nullptr);
    for (const char* szName : {"btn_menu", "btn_replay"})
        EXPECT_NE(dynamic_cast<Widget*>(pSettle->FindChildRecursive(szName)), nullptr) << szName;
    EXPECT_EQ(LabelText(pSettle->FindChildRecursive("tx_cur_score")), "25");
    Node* pHigh = pSettle->FindChildRecursive("high");
    ASSERT_NE(pHigh, nullptr);
    EXPECT_EQ(LabelText(pHigh->FindChildRecursive("tx_high_score")), "0");
}
} // namespace ArcadeTest

namespace ArcadeTest
{
TEST_F(ArcadeRealAssets, ResultDialogCentresCrownBestAndNumberAsOneRow)
{
    // The caption picture as the loading scene leaves it, unscrambled in the cache.
    ASSERT_NE(of_get_texture_decode("res/velora/win/overtopscore.png"), nullptr);
    // One digit and seven digits make the row narrow and wide, so a fixed offset that happens to
    // centre one of them fails on the other.
    for (int nBest : {7, 1234567})
    {
        SCOPED_TRACE("best " + std::to_string(nBest));
        FinishTutorial();
        // Stored again on every pass, because showing a result wipes the saved board. The score of
        // 5 is below both bests, 7 and 1234567, so neither pass sets a new record.
        SaveGame(AllPlayable(), 2, {{1, 0}, {2, 3}, {3, 6}}, 5);
        Store().SetIntegerForKey("score_high", nBest);
        ASSERT_NE(StartScene(), nullptr);
        Settle();
        TickSeconds(1.0f);
        Node* pSettle = UI().GetUIDlg(eUISettle);
        ASSERT_NE(pSettle, nullptr);
        Node* pHigh = pSettle->FindChildRecursive("high");
        ASSERT_NE(pHigh, nullptr);
        Node* pNumber = pHigh->FindChildRecursive("tx_high_score");
        ASSERT_NE(pNumber, nullptr);
        EXPECT_EQ(LabelText(pNumber), std::to_string(nBest));
        // From the crown (the picture's left edge) to the number's last digit, in the card's space (its centre
        // is the origin).
        const float fLeft = pHigh->GetBoundingBox().GetMinX();
        // The left edge is already in the card's space, as a bounding box is given in the parent's
        // space. The right edge lies one level deeper, so it goes through world space, and the
        // world x of the card's origin is taken off.
        const float fRight = pHigh->ConvertToWorldSpace(Vec2(pNumber->GetBoundingBox().GetMaxX(), 0.0f)).x -
                             pHigh->GetParent()->ConvertToWorldSpace(Vec2(0.0f, 0.0f)).x;
        // Guards the next check: a row collapsed onto the origin would have edges 0 and 0 and pass
        // as centred.
        EXPECT_GT(fRight - fLeft, 150.0f);
        // Around an origin in the middle the edges cancel out. Edges of -120 and 121 add up to 1,
        // which is within the 2 units allowed.
        EXPECT_NEAR(fLeft + fRight, 0.0f, 2.0f) << fLeft << " .. " << fRight;
        // Drops this pass's dialog from the UI manager, so the next pass finds its own result and
        // not this one.
        UI().ResetUI();
    }
}

TEST_F(ArcadeRealAssets, SevenDigitScoresStayInsideTheirPills)
{
    FinishTutorial();
    Store().SetIntegerForKey("score_high", 9999999);
    // Just the scores are stored and no board, yet the label still starts from the stored score.
    Store().SetIntegerForKey("score_current", 9999999);
    // The pills' pictures as the loading scene leaves them, unscrambled in the cache.
    for (const char* szPill : {"res/velora/game/number/ui.png", "res/velora/game/number/ui2.png"})
        ASSERT_NE(of_get_texture_decode(szPill), nullptr) << szPill;
    GamePlaySingle* pScene = StartScene();
    ASSERT_NE(pScene, nullptr);
    ASSERT_NE(pScene->m_pCurScore, nullptr);
    ASSERT_NE(pScene->m_pHighScore, nullptr);
    Node* pScorePill = pScene->FindChildRecursive("score_bg");
    Node* pHighPill = pScene->FindChildRecursive("high_bg");
    ASSERT_NE(pScorePill, nullptr);
    ASSERT_NE(pHighPill, nullptr);
    // Labels and pills share the title bar, so their boxes compare in its space. The best score also keeps
    // clear of the crown at its pill's left end (the left quarter of the pill).
    auto fnInside = [](const Node* pLabel, const Node* pPill, float fLeftKeep)
    {
        const Rect label = pLabel->GetBoundingBox();
        const Rect pill = pPill->GetBoundingBox();
        // Sideways the label must fit exactly, while above and below it may stick out by 1 unit.
        // fLeftKeep moves the left limit inwards: a quarter of a pill 200 wide keeps the first 50
        // units free.
        return label.GetMinX() >= pill.GetMinX() + fLeftKeep && label.GetMaxX() <= pill.GetMaxX() &&
               label.GetMinY() >= pill.GetMinY() - 1.0f && label.GetMaxY() <= pill.GetMaxY() + 1.0f;
    };
    EXPECT_EQ(pScene->m_pCurScore->GetString(), "9999999");
    EXPECT_EQ(pScene->m_pHighScore->GetString(), "9999999");
    EXPECT_TRUE(fnInside(pScene->m_pCurScore, pScorePill, 0.0f));
    EXPECT_TRUE(fnInside(pScene->m_pHighScore, pHighPill, 0.25f * pHighPill->GetBoundingBox().size.width));

    // A score that grows to seven digits stays inside through its bump, and a short one is drawn full size.
    Data().m_nScore = 9999998;
    pScene->CallBackEvent(kEventScoreChanged);
    // 45 frames are 0.75 s, a little longer than the whole bump. Checking every frame matters
    // because the label is widest at the top of the bump, which a check at the end would miss.
    for (int i = 0; i < 45; ++i)
    {
        Tick();
        EXPECT_TRUE(fnInside(pScene->m_pCurScore, pScorePill, 0.0f)) << "frame " << i;
    }
    EXPECT_EQ(pScene->m_pCurScore->GetString(), "9999998");
    Data().m_nScore = 12;
    pScene->CallBackEvent(kEventScoreChanged);
    // Going down from seven digits to two shows that the shrinking is worked out anew for each
    // score. If the smaller scale stuck, the short number would stay below full size.
    TickSeconds(0.7f);
    EXPECT_EQ(pScene->m_pCurScore->GetString(), "12");
    EXPECT_FLOAT_EQ(pScene->m_pCurScore->GetScaleX(), 1.0f);
}
} // namespace ArcadeTest
