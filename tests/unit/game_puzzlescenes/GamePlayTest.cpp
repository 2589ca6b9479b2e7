// The puzzle scene: what it shows when built, the hint button and its two looks, adding hints, the back key and
// the pause dialog, the tutorial windows and hand, a solved level (dialog first, unlock level after), and the
// first finger only.

#include "PuzzleScenesFixture.h"

#include "engine/audio/AudioPlayer.h"
#include "game/app/SwitchScene.h"
#include "game/audio/AudioManager.h"
#include "game/scenes/GamePlay.h"
#include "game/scenes/SelectLevel.h"
#include "game/ui/CompleteDlg.h"
#include "game/ui/TutorialDlg.h"
#include "game/ui/VDRewardDlg.h"

namespace PuzzleScenesTest
{
namespace
{
// Adds to the fixture what the tests below share: opening a puzzle scene on a given pack and
// level, finding and reading its hint button, and solving the board by dragging the pieces as a
// finger would. The tests then compare the scene's nodes with the shared DataManager, the UI
// manager and the log of Java calls, which the fixture resets around each test.
class GamePlayTest : public PuzzleScenesFixture
{
protected:
    // Store and model are filled in before Create, because the scene takes its pack, level and
    // tutorial mode from there. Run hands the scene to the director and ticks one frame, so the
    // returned pointer is borrowed: do not use it once another scene has replaced this one. It is
    // null when Create returned null.
    GamePlay* Open(int nPack, int nLevel, bool bTutorialDone = true)
    {
        if (bTutorialDone) FinishTutorial();
        Data().m_nPack = nPack;
        Data().m_nLevel = nLevel;
        return Run(GamePlay::Create());
    }
    // The lookup goes through the "title" bar first. Find tries the direct children, then the
    // whole subtree, and gives null for a null parent, so a missing bar ends as a null button
    // rather than a crash.
    Node* TipButton(GamePlay* pScene) { return Find(Find(pScene->m_pRootNode, "title"), "btn_tip"); }
    // Counts hinted cells, not hints: each entry of m_vecTips holds the cells of one hint, so one
    // hint for a three-cell piece adds 1 to the size of m_vecTips but 3 here.
    int TipCount() const
    {
        int n = 0;
        for (const auto& tip : DataManager::GetInstance().m_vecTips)
            n += static_cast<int>(tip.second.size());
        return n;
    }
    // Hint button looks: (number shown, plus shown, caption y).
    void ExpectLook(GamePlay* pScene, bool bEmpty)
    {
        Node* pTip = TipButton(pScene);
        // A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_NE(pTip, nullptr);
        EXPECT_EQ(pScene->m_pHintNumber->IsVisible(), !bEmpty);
        EXPECT_EQ(pTip->GetChildByName("plus")->IsVisible(), bEmpty);
        // The button is 100 high: the caption sits at 53 over an empty stock, at 63 over the number.
        EXPECT_FLOAT_EQ(pTip->GetChildByName("title")->GetPositionY(), bEmpty ? 53.0f : 63.0f);
    }
    // Drags the pieces home one by one through the touch listener. PlacePiece ticks a frame after
    // the press, the move and the release, so one frame of the completion sequence has already run
    // when this returns. Tests that time the sequence start from there.
    void SolveAll()
    {
        for (int i = 0; i < static_cast<int>(Data().m_vecMoveBlock.size()); ++i)
            PlacePiece(i);
    }
};

TEST_F(GamePlayTest, BuildShowsTheLevelTheStockAndTheBoard)
{
    // The Java methods have to be registered before the scene is built, since the build itself is
    // expected to call RunGameStart and SetLevel. With an empty map every method answers 0.
    InstallServices({});
    GamePlay* pScene = Open(2, 7);
    ASSERT_NE(pScene, nullptr);
    EXPECT_EQ(Data().m_nGameMode, kGameModePuzzle);
    EXPECT_FALSE(pScene->m_bShowTutorial);
    // "clip" is the name of the tutorial overlay, so its absence shows that no tutorial was
    // started.
    EXPECT_EQ(pScene->GetChildByName("clip"), nullptr);
    ASSERT_NE(pScene->m_pHintNumber, nullptr);
    // The fresh store has no "hint_number" entry, so this is the starting stock of three.
    EXPECT_EQ(pScene->m_pHintNumber->GetString(), "3");
    ExpectLook(pScene, false);

    // The name "title" is used twice, for the bar under the root and for the caption inside it,
    // hence the nested lookup.
    Node* pCaption = Find(Find(pScene->m_pRootNode, "title"), "title");
    Node* pText = Find(pCaption, "text");
    EXPECT_EQ(LabelText(pText), "7");
    auto* pPackTitle = dynamic_cast<Sprite*>(Find(pText, "level_title"));
    ASSERT_NE(pPackTitle, nullptr);
    // Pack 2 takes the second name of the fixture's picture list. Its underscored picture is made
    // 120 + 20 * 1 = 140 wide, which is the width behind the caption shift checked below.
    EXPECT_EQ(pPackTitle->GetPicturePath(), "btn/REGULAR_.png");
    // The test label has no font (width 0); the caption picture grew from 100 to 140: half of it plus 2.
    EXPECT_FLOAT_EQ(pCaption->GetPositionX(), 300.0f + 0.5f * 40.0f + 2.0f);

    // DataManager points at the scene's own nodes, so the model and the scene must agree on which
    // nodes hold the board and the pieces.
    EXPECT_EQ(Data().m_pMapNode, pScene->m_pGameItem);
    EXPECT_EQ(Data().m_pButtomNode, pScene->m_pButtomItem);
    EXPECT_EQ(pScene->m_pGameItem->GetName(), "game_item");
    EXPECT_EQ(pScene->m_pButtomItem->GetName(), "buttom_item");
    // The test map has three comma-separated rows and the piece codes 1, 2 and 3, so both counts
    // are three.
    EXPECT_EQ(Data().m_vecMapBlock.size(), 3u);
    EXPECT_EQ(Data().m_vecMoveBlock.size(), 3u);

    const auto vecStart = Calls("RunGameStart");
    ASSERT_EQ(vecStart.size(), 1u);
    // Pack and level travel as one number, pack * 100 + level: 2 * 100 + 7 = 207.
    EXPECT_EQ(vecStart[0][0].m_nValue, 207);
    EXPECT_EQ(Calls("SetLevel").size(), 1u);
}

TEST_F(GamePlayTest, EmptyStockShowsThePlus)
{
    // Has to be stored before Open, because the counter and the button's look are set while the
    // scene is built.
    SettingsStore::GetInstance().SetIntegerForKey("hint_number", 0);
    GamePlay* pScene = Open(1, 2);
    ASSERT_NE(pScene, nullptr);
    EXPECT_EQ(pScene->m_pHintNumber->GetString(), "0");
    ExpectLook(pScene, true);
}

TEST_F(GamePlayTest, HintButtonSpendsOnlyWhatItShows)
{
    SettingsStore::GetInstance().SetIntegerForKey("hint_number", 2);
    GamePlay* pScene = Open(1, 2);
    ASSERT_NE(pScene, nullptr);
    Tap(TipButton(pScene));
    EXPECT_EQ(pScene->m_pHintNumber->GetString(), "1");
    EXPECT_EQ(Data().GetHintNumber(), 1);
    // One hint was added, and it covers all three cells of its piece, hence one entry but a tip
    // count of 3.
    EXPECT_EQ(Data().m_vecTips.size(), 1u);
    EXPECT_EQ(TipCount(), 3);
    ExpectLook(pScene, false);
    // The last hint: the button turns to its empty look at once.
    Tap(TipButton(pScene));
    EXPECT_EQ(pScene->m_pHintNumber->GetString(), "0");
    EXPECT_EQ(Data().GetHintNumber(), 0);
    EXPECT_EQ(Data().m_vecTips.size(), 2u);
    ExpectLook(pScene, true);
}

TEST_F(GamePlayTest, NothingLeftToHintCostsNothing)
{
    // Nine is more than the three pieces can use up, so the later refusal cannot come from an
    // empty stock.
    SettingsStore::GetInstance().SetIntegerForKey("hint_number", 9);
    GamePlay* pScene = Open(1, 2);
    ASSERT_NE(pScene, nullptr);
    // No piece is placed between the taps, so each tap has to choose a piece that has no hint yet:
    // 9 - 3 = 6 remain.
    for (int i = 0; i < 3; ++i)
        Tap(TipButton(pScene));
    EXPECT_EQ(Data().GetHintNumber(), 6);
    // Every piece has its hint on show now.
    Tap(TipButton(pScene));
    EXPECT_EQ(Data().GetHintNumber(), 6);
    EXPECT_EQ(pScene->m_pHintNumber->GetString(), "6");
    EXPECT_EQ(Data().m_vecTips.size(), 3u);
}

TEST_F(GamePlayTest, EmptyStockOpensTheHintDialogAndWaitsForAVideo)
{
    SettingsStore::GetInstance().SetIntegerForKey("hint_number", 0);
    GamePlay* pScene = Open(1, 2);
    ASSERT_NE(pScene, nullptr);
    Tap(TipButton(pScene));
    EXPECT_TRUE(UI().GetUI(eUIHint));
    // Opening the dialog also registers the scene as the one to be rewarded when a video finishes.
    // The tap alone neither shows a hint nor changes the stock.
    EXPECT_EQ(VideoAdState::GetInstance().m_pWaitNode, pScene);
    EXPECT_TRUE(Data().m_vecTips.empty());
    EXPECT_EQ(Data().GetHintNumber(), 0);
}

TEST_F(GamePlayTest, AddHintNumberRestoresTheCounterAndShowsTheRewardOnRequest)
{
    SettingsStore::GetInstance().SetIntegerForKey("hint_number", 0);
    GamePlay* pScene = Open(1, 2);
    ASSERT_NE(pScene, nullptr);
    // The first argument is the number of hints to add, the second asks for the reward dialog. The
    // call updates the stock, the label and the button's look together.
    pScene->AddHintNumber(3, false);
    EXPECT_EQ(pScene->m_pHintNumber->GetString(), "3");
    EXPECT_EQ(Data().GetHintNumber(), 3);
    ExpectLook(pScene, false);
    EXPECT_FALSE(UI().GetUI(eUIVideoReward));

    VideoAdState::GetInstance().SetCBData(pScene);
    pScene->AddHintNumber(1, true);
    EXPECT_EQ(pScene->m_pHintNumber->GetString(), "4");
    auto* pReward = dynamic_cast<VDRewardDlg*>(UI().GetUIDlg(eUIVideoReward));
    ASSERT_NE(pReward, nullptr);
    // The dialog names the amount just added, 1, and not the new total of 4.
    EXPECT_EQ(LabelText(Find(Find(Find(pReward->m_pRootNode, "logo"), "text"), "text")), "1");
    // Showing the reward also ends the wait set up above, so a later video result does not reach
    // this scene again.
    EXPECT_EQ(VideoAdState::GetInstance().m_pWaitNode, nullptr);
}

TEST_F(GamePlayTest, VideoResultRewardsTheWaitingSceneOnceThenSilently)
{
    SettingsStore::GetInstance().SetIntegerForKey("hint_number", 0);
    GamePlay* pScene = Open(1, 2);
    ASSERT_NE(pScene, nullptr);
    VideoAdState::GetInstance().SetCBData(pScene);
    VideoAdState::GetInstance().FinishState(true);
    EXPECT_EQ(pScene->m_pHintNumber->GetString(), "1");
    ExpectLook(pScene, false);
    EXPECT_EQ(VideoAdState::GetInstance().m_pWaitNode, nullptr);
    // Nobody waits any more, so this second reward goes straight into the stock: it becomes 2
    // while the scene's label still reads 1.
    VideoAdState::GetInstance().FinishState(true);
    EXPECT_EQ(Data().GetHintNumber(), 2);
    EXPECT_EQ(pScene->m_pHintNumber->GetString(), "1");
}

TEST_F(GamePlayTest, LeavingTheSceneEndsItsWaitForAVideo)
{
    GamePlay* pScene = Open(1, 2);
    ASSERT_NE(pScene, nullptr);
    VideoAdState::GetInstance().SetCBData(pScene);
    Run(Scene::Create());
    // Gives the director frames to finish replacing the scene. From here on pScene may point at a
    // destroyed object and is not touched again.
    Tick(2);
    EXPECT_EQ(VideoAdState::GetInstance().m_pWaitNode, nullptr);
    EXPECT_FALSE(Data().HasCallBack());
    VideoAdState::GetInstance().FinishState(true);
    // The starting stock of 3 plus the one rewarded hint: a video that ends after the scene has
    // gone still counts.
    EXPECT_EQ(Data().GetHintNumber(), 4);
}

TEST_F(GamePlayTest, BackKeyTogglesThePauseDialog)
{
    GamePlay* pScene = Open(1, 2);
    ASSERT_NE(pScene, nullptr);
    Director& director = Director::GetInstance();
    director.DispatchKeyReleased(kKeyBack);
    EXPECT_TRUE(UI().GetUI(eUIPause));
    // A second press during the slide-in is dropped.
    Tick();
    director.DispatchKeyReleased(kKeyBack);
    // Lets the slide-in finish. The dialog being open afterwards also shows that the dropped press
    // was not kept and played later.
    TickSeconds(0.5f);
    EXPECT_TRUE(UI().GetUI(eUIPause));
    director.DispatchKeyReleased(kKeyBack);
    TickSeconds(0.5f);
    EXPECT_FALSE(UI().GetUI(eUIPause));
    // Other keys do nothing.
    director.DispatchKeyReleased(kKeyBack + 1);
    EXPECT_FALSE(UI().GetUI(eUIPause));
    // The pause button opens it as well.
    Tap(Find(Find(pScene->m_pRootNode, "title"), "btn_pause"));
    EXPECT_TRUE(UI().GetUI(eUIPause));
}

TEST_F(GamePlayTest, BackKeyAndButtonsRestWhileTheLevelCompletes)
{
    GamePlay* pScene = Open(1, 2);
    ASSERT_NE(pScene, nullptr);
    SolveAll();
    ASSERT_TRUE(Data().m_bLevelComplete);
    // The map rows are turning now. The key press and the two taps below take four frames in all,
    // so they fall well inside the 0.9 s of turning, before the level-complete dialog is due.
    ASSERT_TRUE(Data().m_bActionRunning);
    Director::GetInstance().DispatchKeyReleased(kKeyBack);
    Tap(Find(Find(pScene->m_pRootNode, "title"), "btn_pause"));
    const int nHints = Data().GetHintNumber();
    Tap(TipButton(pScene));
    EXPECT_FALSE(UI().GetUI(eUIPause));
    EXPECT_EQ(Data().GetHintNumber(), nHints);
}

TEST_F(GamePlayTest, SolvingOpensTheDialogThenRaisesTheUnlockLevel)
{
    InstallServices({});
    // The level played is the unlock level itself, the case in which solving it moves the unlock
    // level on, here from 7 to 8.
    SetUnlock(2, 7);
    GamePlay* pScene = Open(2, 7);
    ASSERT_NE(pScene, nullptr);
    SolveAll();
    EXPECT_TRUE(Data().m_bLevelComplete);
    // Three map rows turn one after the other: 2 * 0.15 + 0.6 s.
    TickSeconds(0.85f);
    // 51 frames, plus the one inside PlacePiece, are still short of the 54 that 0.9 s takes. The
    // next 0.1 s crosses that mark.
    EXPECT_EQ(Data().GetUnlockLevel_2(2), 7);
    EXPECT_FALSE(UI().GetUI(eUIComplete));
    TickSeconds(0.1f);
    const auto vecUmeng = Calls("SetUmengWin");
    ASSERT_EQ(vecUmeng.size(), 1u);
    EXPECT_EQ(vecUmeng[0][0].m_nValue, 207);
    EXPECT_EQ(vecUmeng[0][1].m_nValue, 1);
    EXPECT_TRUE(UI().GetUI(eUIComplete));
    EXPECT_EQ(Data().GetUnlockLevel_2(2), 8);
}

TEST_F(GamePlayTest, CompleteDialogSeesTheOldUnlockLevel)
{
    InstallServices({});
    // Level 20 of pack 4 (its last) solved for the first time: the dialog still sees unlock level 20, so it is a
    // gift; the ribbons fly; the leaderboard hears the total from before; then the unlock level becomes 21.
    SetUnlock(4, 20);
    SettingsStore::GetInstance().SetIntegerForKey("hint_number", 3);
    GamePlay* pScene = Open(4, 20);
    ASSERT_NE(pScene, nullptr);
    SolveAll();
    TickSeconds(1.0f);
    auto* pDialog = dynamic_cast<CompleteDlg*>(UI().GetUIDlg(eUIComplete));
    ASSERT_NE(pDialog, nullptr);
    EXPECT_EQ(pDialog->m_strLayout, "res/csb/complete_gift.csb");
    // The size of the gift is drawn at random, so the test accepts the range 1 to 3 and checks the
    // stock against the number the dialog kept.
    EXPECT_GE(pDialog->m_nGiftHints, 1);
    EXPECT_LE(pDialog->m_nGiftHints, 3);
    EXPECT_EQ(Data().GetHintNumber(), 3 + pDialog->m_nGiftHints);
    // Pack 4 has 20 levels, so an unlock level of 21 means that the whole pack is solved.
    EXPECT_EQ(Data().GetUnlockLevel_2(4), 21);
    const auto vecRank = Calls("Set_RankValue");
    ASSERT_EQ(vecRank.size(), 1u);
    // Unlock level 20 stands for 19 solved levels and the other packs are untouched. A value of 20
    // would mean that the unlock level was raised before the dialog reported the total.
    EXPECT_EQ(vecRank[0][0].m_nValue, 19);
    EXPECT_EQ(vecRank[0][1].m_nValue, 1);
}

TEST_F(GamePlayTest, CompleteDialogRefusedForWantOfAParentGrantsNoGift)
{
    InstallServices({});
    SetUnlock(4, 20);
    SettingsStore::GetInstance().SetIntegerForKey("hint_number", 3);
    ASSERT_NE(Open(4, 20), nullptr);
    // The request is made directly, with no parent node. The gift and the leaderboard call must
    // depend on the dialog really opening, not on the request.
    UI().ShowUI(nullptr, eUIComplete, true);
    EXPECT_FALSE(UI().GetUI(eUIComplete));
    EXPECT_EQ(Data().GetHintNumber(), 3) << "a refused level-complete dialog has granted its gift";
    EXPECT_TRUE(Calls("Set_RankValue").empty());
}

TEST_F(GamePlayTest, CompleteDialogWaitsForABusyUIManagerThenOpens)
{
    InstallServices({});
    SetUnlock(2, 7);
    ASSERT_NE(Open(2, 7), nullptr);
    SolveAll();
    // Stops about 0.1 s before the last turn ends, so that the UI manager is already busy when the
    // scene first asks for the dialog.
    TickSeconds(0.8f);
    UI().m_bMoving = true; // a slide runs when the last turn ends
    TickSeconds(0.5f);
    EXPECT_FALSE(UI().GetUI(eUIComplete));
    EXPECT_EQ(Data().GetUnlockLevel_2(2), 7) << "the unlock level waits for the dialog";
    UI().m_bMoving = false;
    // A few frames are enough because the scene keeps asking while it waits; nothing else prompts
    // it here.
    TickSeconds(0.1f);
    EXPECT_TRUE(UI().GetUI(eUIComplete));
    EXPECT_EQ(Data().GetUnlockLevel_2(2), 8);
    // As long as the wait after which the next test expects the scene to give up. Staying in
    // GamePlay with the level still at 8 shows that the dialog's opening cancelled that way out.
    TickSeconds(3.0f);
    EXPECT_EQ(Data().GetUnlockLevel_2(2), 8) << "raised once";
    EXPECT_NE(Running<GamePlay>(), nullptr);
}

TEST_F(GamePlayTest, CompleteDialogThatNeverOpensLeavesForTheLevelSelection)
{
    InstallServices({});
    SetUnlock(2, 7);
    ASSERT_NE(Open(2, 7), nullptr);
    SolveAll();
    TickSeconds(0.8f);
    LogCapture log;
    UI().m_bMoving = true; // and it never ends
    TickSeconds(3.0f);
    TickSeconds(0.5f); // the fade
    EXPECT_NE(Running<SelectLevel>(), nullptr) << "a solved level with no dialog blocks every button";
    // The player keeps the progress even though no dialog was shown.
    EXPECT_EQ(Data().GetUnlockLevel_2(2), 8);
    EXPECT_TRUE(log.Contains("level-complete dialog could not be opened"));
}

TEST_F(GamePlayTest, LevelWithoutABoardGoesBackToTheLevelSelection)
{
    struct Case
    {
        const char* szName;
        std::string strPack; // pack 1's file
    };
    // One valid map line. Each case gives pack 1 a good first line and spoils the second, which is
    // the level opened below.
    const std::string strMap = LevelMap();
    const Case aCases[] = {
        {"missing line", strMap + "\n"},
        {"empty line", strMap + "\n\n" + strMap + "\n"},
        {"carriage return only", strMap + "\n\r\n" + strMap + "\n"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // Gives each case a new asset folder, store and model. The pair must stay in this order,
        // and the last case is torn down by the test framework.
        TearDown();
        SetUp();
        FinishTutorial();
        // Must come after SetUp, which writes the ordinary pack files and would replace this one.
        WriteFile("data/1.txt", c.strPack);
        ASSERT_NE(Run(SelectLevel::Create()), nullptr);
        Data().m_nPack = 1;
        Data().m_nLevel = 2;
        LogCapture log;
        // Uses the game's own faded switch, from a running level selection, instead of the
        // fixture's Run.
        SwitchScene(GamePlay::Create());
        TickSeconds(1.0f);
        EXPECT_NE(Running<SelectLevel>(), nullptr) << "an empty board was opened";
        int nLines = 0;
        for (const std::string& strLine : log.m_vecLines)
            nLines += strLine.find("no board to play") != std::string::npos ? 1 : 0;
        // The level selection was running before the switch too, so the log line is what proves
        // that the puzzle scene was tried. Exactly one line means it was tried once and not in a
        // loop.
        EXPECT_EQ(nLines, 1);
    }
}

TEST_F(GamePlayTest, PlaysThePuzzleMusic)
{
    // The fixture has no music files: the player names the one the scene asked for, the first time it is asked.
    AudioPlayer::GetInstance().Shutdown();
    LogCapture log;
    ASSERT_NE(Open(1, 2), nullptr);
    EXPECT_TRUE(log.Contains("audio/music_puzzle.ogg"));
    // The player is shared by all tests and the fixture does not reset it, so what it remembers of
    // the missing file is dropped here.
    AudioPlayer::GetInstance().Shutdown();
}

TEST_F(GamePlayTest, SolvingAnOlderLevelKeepsTheUnlockLevel)
{
    SetUnlock(2, 9);
    GamePlay* pScene = Open(2, 7);
    ASSERT_NE(pScene, nullptr);
    SolveAll();
    // Long enough for the turns, the dialog and any late change of the unlock level.
    TickSeconds(3.5f);
    EXPECT_TRUE(Data().m_bLevelComplete);
    EXPECT_EQ(Data().GetUnlockLevel_2(2), 9);
}

TEST_F(GamePlayTest, SecondFingerDoesNotPlay)
{
    GamePlay* pScene = Open(1, 2);
    ASSERT_NE(pScene, nullptr);
    PlacePiece(0, 1);
    EXPECT_FALSE(Data().m_vecMoveBlock[0].first.bPlaced);
    // -1 means that no piece is held: the second finger did not even pick one up.
    EXPECT_EQ(Data().m_nMoveIndex, -1);
    // The same drag with finger 0 succeeds, so the refusal came from the finger's number and not
    // from the path of the drag.
    PlacePiece(0, 0);
    EXPECT_TRUE(Data().m_vecMoveBlock[0].first.bPlaced);
}

TEST_F(GamePlayTest, TutorialPointsAtEachPieceInTurnAndEnds)
{
    // A fresh install: the first puzzle scene runs the tutorial.
    GamePlay* pScene = Open(1, 1, false);
    ASSERT_NE(pScene, nullptr);
    EXPECT_TRUE(pScene->m_bShowTutorial);
    EXPECT_TRUE(Data().m_bTutorial);
    // Used only inside the loop and before that step's piece goes down, because the overlay leaves
    // the scene with the last piece.
    auto* pTutorial = dynamic_cast<TutorialDlg*>(pScene->GetChildByName("clip"));
    ASSERT_NE(pTutorial, nullptr);
    EXPECT_EQ(pTutorial->GetLocalZOrder(), 100);

    // Half of the 720 x 1280 screen. The windows are placed relative to the screen's centre, so
    // world positions are shifted by this before they are compared.
    const Vec2 v2Half(360.0f, 640.0f);
    for (int nStep = 0; nStep < 3; ++nStep)
    {
        SCOPED_TRACE("step " + std::to_string(nStep));
        EXPECT_EQ(pScene->m_nTutorialIndex, nStep);
        // One window over the piece and one over each of its three solution cells, and the hand.
        ASSERT_EQ(pTutorial->m_pStencilNode->GetChildrenCount(), 4u);
        EXPECT_NE(pTutorial->GetChildByName("hand"), nullptr);
        // The window over the piece is the first child; the windows over the solution cells come
        // after it.
        const Node* pPieceWindow = pTutorial->m_pStencilNode->GetChildren().front();
        float fMinX = 1e9f, fMaxX = -1e9f, fMinY = 1e9f, fMaxY = -1e9f;
        // Finds the box around the centres of the piece's cells. The grid has empty places, whose
        // pBlock is null and which must be skipped.
        for (const auto& vecRow : Data().m_vecMoveBlock[static_cast<size_t>(nStep)].second)
            for (const tagBlockMoveData& cell : vecRow)
                if (cell.pBlock != nullptr)
                {
                    const Vec2 v = WorldOf(cell.pBlock) - v2Half;
                    fMinX = std::min(fMinX, v.x);
                    fMaxX = std::max(fMaxX, v.x);
                    fMinY = std::min(fMinY, v.y);
                    fMaxY = std::max(fMaxY, v.y);
                }
        EXPECT_NEAR(pPieceWindow->GetPositionX(), 0.5f * (fMinX + fMaxX), 1e-3f);
        EXPECT_NEAR(pPieceWindow->GetPositionY(), 0.5f * (fMinY + fMaxY), 1e-3f);
        // The box joins cell centres, so the window reaches 40 units further on each side: centres
        // from -40 to 40 give a width of 80 + 80 = 160.
        EXPECT_NEAR(pPieceWindow->GetContentSize().width, fMaxX - fMinX + 80.0f, 1e-3f);
        EXPECT_NEAR(pPieceWindow->GetContentSize().height, fMaxY - fMinY + 80.0f, 1e-3f);
        // The pieces already down are drawn above the overlay's dimming, the others under it.
        for (std::size_t p = 0; p < Data().m_vecMoveBlock.size(); ++p)
            for (const auto& vecRow : Data().m_vecMoveBlock[p].second)
                for (const tagBlockMoveData& cell : vecRow)
                    if (cell.pBlock != nullptr)
                        EXPECT_EQ(cell.pBlock->GetGlobalZOrder() > 0.0f, static_cast<int>(p) < nStep) << "piece " << p;
        // The back key rests during the tutorial.
        Director::GetInstance().DispatchKeyReleased(kKeyBack);
        EXPECT_FALSE(UI().GetUI(eUIPause));
        // Another piece cannot be picked up.
        if (nStep < 2)
        {
            // Piece 2 has its turn in the last step, so it serves as the wrong piece in steps 0
            // and 1 only.
            PlacePiece(2);
            EXPECT_FALSE(Data().m_vecMoveBlock[2].first.bPlaced);
        }
        PlacePiece(nStep);
        // Has to stop the test on failure, because the next step's checks assume that this piece
        // is down.
        ASSERT_TRUE(Data().m_vecMoveBlock[static_cast<size_t>(nStep)].first.bPlaced);
    }
    // Every piece is down: the overlay is gone and the tutorial counts as done for the next scene; the pieces are
    // back in the ordinary layer, under the dialogs to come.
    EXPECT_EQ(pScene->GetChildByName("clip"), nullptr);
    for (const MoveBlock& piece : Data().m_vecMoveBlock)
        for (const auto& vecRow : piece.second)
            for (const tagBlockMoveData& cell : vecRow)
                if (cell.pBlock != nullptr) EXPECT_EQ(cell.pBlock->GetGlobalZOrder(), 0.0f);
    EXPECT_EQ(SettingsStore::GetInstance().GetIntegerForKey("puzzle_tutorial_data", 0), 1);
    EXPECT_FALSE(Data().GetTutorialState());
    // The scene itself keeps the tutorial's rules until it is replaced.
    EXPECT_TRUE(pScene->m_bShowTutorial);
}
} // namespace
} // namespace PuzzleScenesTest
