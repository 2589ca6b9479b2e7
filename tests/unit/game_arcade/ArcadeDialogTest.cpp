// The result dialog and the relive offer, opened by the arcade scene at game over.

#include "ArcadeFixture.h"

#include "engine/ui/ProgressBar.h"
#include "game/ui/GameOverDlg.h"
#include "game/ui/SettleDlg.h"

namespace ArcadeTest
{
class ArcadeDialogs : public ArcadeFixture
{
protected:
    // A resumed board on which nothing fits: the scene sweeps it grey and then ends the game.
    GamePlaySingle* StartDeadGame(int nScore)
    {
        FinishTutorial();
        // The save has to be in place before StartScene, which resumes it. The given score becomes
        // the final score, because no further move is possible.
        SaveGame(AllPlayable(), 2, {{1, 0}, {2, 3}, {3, 6}}, nScore);
        GamePlaySingle* pScene = StartScene();
        Settle();
        return pScene;
    }

    // Waits until the dialog's buttons have popped in and its slide is over.
    void WaitForButtons() { TickSeconds(1.4f); }

    Node* Find(Node* pDialog, const char* szName)
    {
        // A null dialog gives null, so lookups can be nested: a missing outer node makes the inner
        // search return null too.
        return pDialog != nullptr ? pDialog->FindChildRecursive(szName) : nullptr;
    }
};

TEST_F(ArcadeDialogs, ResultDialogVariants)
{
    struct Case
    {
        const char* szName;
        int nHigh;
        int nScore;
        int nLaunches;
        bool bRated;
        int nHasNative;
        // expected
        bool bRecord;
        bool bRatePrompt;
        bool bAdvertLayout;
    };
    // A rating is asked for only when a record, enough launches and no earlier rating come
    // together. The rows with 4 and 5 launches stand on both sides of the limit. In the fifth
    // launch row an advert is ready, yet its layout is not used, because the rate prompt takes
    // precedence.
    const Case aCases[] = {
        {"below best, no advert", 40, 25, 1, false, 0, false, false, false},
        {"below best, advert ready", 40, 25, 1, false, 1, false, false, true},
        {"record, early launch", 10, 25, 4, false, 0, true, false, false},
        {"record on the fifth launch asks for a rating", 10, 25, 5, false, 1, true, true, false},
        {"record after rating", 10, 25, 9, true, 1, true, false, true},
        {"equal to best is no record", 25, 25, 9, false, 0, false, false, false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // The framework runs these two once per test, so they are called by hand to give each case
        // a fresh store and scene.
        TearDown();
        SetUp();
        // The stored values must be written before the game starts, as the dialog's choices at
        // game over depend on them.
        Store().SetIntegerForKey("score_high", c.nHigh);
        Store().SetIntegerForKey("start_ct", c.nLaunches);
        if (c.bRated) Store().SetBoolForKey("rate_dlg", true);
        InstallJavaSide(c.nHasNative);
        ASSERT_NE(StartDeadGame(c.nScore), nullptr);
        TickSeconds(0.5f);

        auto* pSettle = dynamic_cast<SettleDlg*>(UI().GetUIDlg(eUISettle));
        ASSERT_NE(pSettle, nullptr);
        EXPECT_EQ(pSettle->GetNewRecord(), c.bRecord);
        EXPECT_EQ(UI().GetUI(eUIRate), c.bRatePrompt);
        // The layout with room for an advert is recognised in two ways, by the dialog's tag and by
        // the node that only it contains.
        EXPECT_EQ(pSettle->GetTag() == UIManager::kNativeAdTag, c.bAdvertLayout);
        EXPECT_EQ(Find(pSettle, "adkuang") != nullptr, c.bAdvertLayout);
        EXPECT_EQ(LabelText(Find(pSettle, "tx_cur_score")), std::to_string(c.nScore));
        // The best as it stood before this game, even when this game beat it.
        EXPECT_EQ(LabelText(Find(Find(pSettle, "high"), "tx_high_score")), std::to_string(c.nHigh));

        const std::vector<JavaCall> vecRank = Calls("Set_RankValue");
        // The ranking is told about records only, with the new score as the first argument.
        ASSERT_EQ(vecRank.size(), c.bRecord ? 1u : 0u);
        if (c.bRecord)
        {
            EXPECT_EQ(vecRank[0].m_vecArgs[0].m_nValue, c.nScore);
            EXPECT_EQ(vecRank[0].m_vecArgs[1].m_nValue, 2);
        }
        // The Java side is asked about the result dialog's advert once, whether or not a rate prompt covers it.
        int nAsked = 0;
        // Other hasNative queries may be recorded as well, so only those with the single argument
        // 4 are counted.
        for (const JavaCall& call : Calls("hasNative"))
            nAsked += call.m_vecArgs.size() == 1 && call.m_vecArgs[0].m_nValue == 4 ? 1 : 0;
        EXPECT_EQ(nAsked, 1);
        // The advert moments stay silent under a rate prompt.
        EXPECT_EQ(Calls("on_ShowFailDlgAd0").size(), c.bRatePrompt ? 0u : 1u);
        // The first advert moment comes when the dialog opens, the second only after its buttons
        // have appeared, hence the wait between the two checks.
        WaitForButtons();
        EXPECT_EQ(Calls("on_ShowFailDlgAd1").size(), c.bRatePrompt ? 0u : 1u);
        const std::vector<JavaCall> vecNative = Calls("on_ShowNativeAd");
        ASSERT_EQ(vecNative.size(), c.bAdvertLayout ? 1u : 0u);
        if (c.bAdvertLayout)
        {
            // Three floats and an int, returning nothing; the int is therefore the argument at
            // index 3.
            EXPECT_EQ(vecNative[0].m_strSignature, "(FFFI)V");
            EXPECT_EQ(vecNative[0].m_vecArgs[3].m_nValue, 3);
            // The frame that reserves the advert's place is hidden by the time the native advert
            // has been requested.
            EXPECT_FALSE(Find(pSettle, "adkuang")->IsVisible());
        }
        // A finished game must not be resumed at the next start, so its board is gone and its
        // score is back to 0.
        EXPECT_FALSE(HasBoardKeys());
        EXPECT_EQ(Store().GetIntegerForKey("score_current", -1), 0);
    }
}

TEST_F(ArcadeDialogs, ResultDialogRefusedForWantOfAParentKeepsTheSavedGame)
{
    FinishTutorial();
    SaveGame({{0, 2}, {4, 4}}, 3, {{1, 1}, {2, 2}, {3, 3}}, 20);
    ASSERT_NE(StartScene(), nullptr);
    ASSERT_TRUE(HasBoardKeys());
    // Without a parent the dialog cannot open. The refusal must leave no trace: no dialog
    // registered, m_bMoving clear, and the board and its score of 20 still stored.
    UI().ShowUI(nullptr, eUISettle, true);
    EXPECT_FALSE(UI().GetUI(eUISettle));
    EXPECT_FALSE(UI().m_bMoving);
    EXPECT_TRUE(HasBoardKeys()) << "a refused result dialog has forgotten the saved game";
    EXPECT_EQ(Store().GetIntegerForKey("score_current", -1), 20);
}

TEST_F(ArcadeDialogs, ResultButtonsReplayOrGoToTheMenu)
{
    ASSERT_NE(StartDeadGame(12), nullptr);
    TickSeconds(0.5f);
    Node* pSettle = UI().GetUIDlg(eUISettle);
    ASSERT_NE(pSettle, nullptr);
    WaitForButtons();
    Node* pReplay = Find(pSettle, "btn_replay");
    ASSERT_NE(pReplay, nullptr);
    // Kept only to compare addresses. After the fade the old scene may be gone, so this pointer
    // must not be dereferenced.
    GamePlaySingle* pOld = Running();
    Tap(WorldOf(pReplay));
    TickSeconds(0.6f); // the fade
    GamePlaySingle* pNew = Running();
    ASSERT_NE(pNew, nullptr);
    EXPECT_NE(pNew, pOld);
    EXPECT_FALSE(Data().m_bGameOver);
    EXPECT_EQ(Data().m_nScore, 0);
    // No dialog may stay registered across the change of scene, or the manager would still hold
    // the old scene's result dialog.
    EXPECT_TRUE(UI().m_mapUI.empty());
}

TEST_F(ArcadeDialogs, ReliveOfferCountsDownAndDeclinesByItself)
{
    // The offer depends on this option as well as on the stored relive state, so it is switched on
    // before the game ends.
    LaunchOptions::GetInstance().bReliveOffer = true;
    GamePlaySingle* pScene = StartDeadGame(30);
    ASSERT_NE(pScene, nullptr);
    EXPECT_TRUE(pScene->m_bReliveOffer);
    TickSeconds(0.1f);
    auto* pOffer = dynamic_cast<GameOverDlg*>(UI().GetUIDlg(eUIGameOver));
    ASSERT_NE(pOffer, nullptr);
    EXPECT_FALSE(UI().GetUI(eUISettle));
    EXPECT_FALSE(Data().GetReliveState()) << "offered once per installation";
    ASSERT_NE(pOffer->m_pCountdownBar, nullptr);
    // At 20 % a second a full bar lasts 5 seconds.
    EXPECT_FLOAT_EQ(pOffer->m_fBarSpeed, 20.0f);
    // The bar drains 20 % a second from the dialog's build on.
    const float fStart = pOffer->m_pCountdownBar->GetPercent();
    const double dStart = Director::GetInstance().GetTotalTime();
    // The bar has been draining since the dialog was built, so it is already below full when first
    // read.
    EXPECT_LT(fStart, 100.0f);
    TickSeconds(2.5f);
    // The elapsed time is read from the director's clock instead of being taken as 2.5 s, so
    // rounding to whole frames does not disturb the result. The tolerance of 0.5 % equals 0.025 s
    // of draining.
    const float fElapsed = static_cast<float>(Director::GetInstance().GetTotalTime() - dStart);
    EXPECT_NEAR(pOffer->m_pCountdownBar->GetPercent(), fStart - 20.0f * fElapsed, 0.5f);
    EXPECT_TRUE(UI().GetUI(eUIGameOver));
    // Stops about 0.1 s before the bar is empty. From a start of 98 % it would last 4.9 s, of
    // which 2.5 have passed, so this waits 2.3 s. The 0.2 s that follow then cross the end.
    TickSeconds(fStart / 20.0f - 2.5f - 0.1f);
    EXPECT_TRUE(UI().GetUI(eUIGameOver)) << "still a moment left";
    TickSeconds(0.2f);
    EXPECT_FALSE(UI().GetUI(eUIGameOver));
    EXPECT_TRUE(UI().GetUI(eUISettle));

    // The next game over of this installation goes straight to the result.
    TearDown();
    SetUp();
    LaunchOptions::GetInstance().bReliveOffer = true;
    // A stored false marks the offer as used. The launch option is on again, so this value alone
    // has to hold the offer back.
    Store().SetBoolForKey("relive_state", false);
    ASSERT_NE(StartDeadGame(30), nullptr);
    TickSeconds(0.5f);
    EXPECT_FALSE(UI().GetUI(eUIGameOver));
    EXPECT_TRUE(UI().GetUI(eUISettle));
}

TEST_F(ArcadeDialogs, ReliveOfferDeclinedWithTheCloseButton)
{
    LaunchOptions::GetInstance().bReliveOffer = true;
    ASSERT_NE(StartDeadGame(30), nullptr);
    Node* pOffer = UI().GetUIDlg(eUIGameOver);
    ASSERT_NE(pOffer, nullptr);
    WaitForButtons();
    Tap(WorldOf(Find(pOffer, "btn_close")));
    TickSeconds(0.5f);
    EXPECT_FALSE(UI().GetUI(eUIGameOver));
    EXPECT_TRUE(UI().GetUI(eUISettle));
    // Declining must not start the video that goes with accepting.
    EXPECT_TRUE(Calls("play_Video").empty());
}

TEST_F(ArcadeDialogs, ReliveClearsPartOfTheBoardAndTheGameGoesOn)
{
    LaunchOptions::GetInstance().bReliveOffer = true;
    GamePlaySingle* pScene = StartDeadGame(30);
    ASSERT_NE(pScene, nullptr);
    Node* pOffer = UI().GetUIDlg(eUIGameOver);
    ASSERT_NE(pOffer, nullptr);
    WaitForButtons();
    Node* pRelive = Find(pOffer, "btn_relive");
    ASSERT_NE(pRelive, nullptr);
    Tap(WorldOf(pRelive));
    // The video is requested by the tap itself, while the board stays in its game over state until
    // the delay has run out.
    EXPECT_EQ(Calls("play_Video").size(), 1u);
    EXPECT_TRUE(Data().m_bGameOver) << "the relive starts 0.3 s later";
    // Just past the 0.3 s delay, so the flag must have been cleared by now.
    TickSeconds(0.35f);
    EXPECT_FALSE(Data().m_bGameOver);
    Settle();
    TickSeconds(0.2f);
    EXPECT_FALSE(UI().GetUI(eUIGameOver));
    EXPECT_FALSE(UI().GetUI(eUISettle));
    // The relive continues the same game: the score is neither reset nor raised by the cells it
    // clears.
    EXPECT_EQ(Data().m_nScore, 30);
    EXPECT_EQ(Store().GetIntegerForKey("score_current", -1), 30) << "the score is stored again";
    bool bAnyFits = false;
    // A slot that is not disabled holds a block that fits somewhere. At least one is needed, or
    // the game would be over again at once.
    for (const MoveBlock& slot : Data().m_vecMoveBlock)
        bAnyFits = bAnyFits || !slot.first.bDisable;
    EXPECT_TRUE(bAnyFits);
    int nFree = 0;
    for (const auto& vecRow : Data().m_vecMapBlock)
        for (const tagBlockData& cell : vecRow)
        {
            // Only playable cells without a filling count as free, so a total above zero shows
            // that the relive has opened up part of the board.
            if (cell.IsPlayable() && !cell.bFilled) ++nFree;
            // Cells without a filling have no node to examine. Those that have one were swept grey
            // at game over and must have been restored.
            if (cell.pFill != nullptr)
            {
                EXPECT_FALSE(cell.pFill->IsGrayscale()) << "the board has its colours back";
            }
        }
    EXPECT_GT(nFree, 0);

    // Play goes on: the back key works again.
    BackKey();
    EXPECT_TRUE(UI().GetUI(eUIPause));
}
} // namespace ArcadeTest
