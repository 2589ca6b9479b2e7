// The level-complete, hint and reward dialogs on their own: the decisions the level-complete dialog takes while
// it is built (rate prompt, advert layout, gift), its title, its reports; the hint dialog's offers; the reward
// dialog's amount and light; and the modal first-finger rule they share.

#include "PuzzleScenesFixture.h"

#include "game/scenes/HelloWorld.h"
#include "game/ui/CompleteDlg.h"
#include "game/ui/HintDlg.h"
#include "game/ui/VDRewardDlg.h"

namespace PuzzleScenesTest
{
namespace
{
// Fixture that starts each test with an empty running scene and puts real dialogs into it. A test
// sets stored values and the random seed, shows a dialog, then reads its members and child nodes
// directly, ticking time forward where actions matter.
class DialogsTest : public PuzzleScenesFixture
{
protected:
    void SetUp() override
    {
        PuzzleScenesFixture::SetUp();
        m_pScene = Run(Scene::Create());
    }
    // The dialog inside the running scene, so that its actions run.
    template <class T> T* Show(std::unique_ptr<T> pDialog)
    {
        // The scene takes ownership, so the returned pointer is borrowed and ends with
        // RemoveFromParent. A null dialog comes back as null, which lets the caller's ASSERT_NE
        // report a failed creation.
        return pDialog ? m_pScene->AddChild(std::move(pDialog), 100) : nullptr;
    }
    // Pack and level go into the shared data before createLayer, because the dialog takes its
    // decisions while it is being built. Setting them afterwards would test the previous level's
    // choices.
    CompleteDlg* ShowComplete(int nPack, int nLevel)
    {
        Data().m_nPack = nPack;
        Data().m_nLevel = nLevel;
        return Show(CompleteDlg::createLayer());
    }
    // A missing node yields -1, a scale no test expects, so the comparison fails instead of
    // dereferencing null.
    static float ScaleOf(Node* pNode) { return pNode != nullptr ? pNode->GetScale() : -1.0f; }

    Scene* m_pScene = nullptr;
};

// Each row sets up services, launch count, rating and unlock level afresh, builds one dialog and
// checks its layout, prompt and advert calls, first at once and then on both sides of the second
// advert's delay.
TEST_F(DialogsTest, CompleteDecidesPromptLayoutAndAdverts)
{
    // The first group after the name is input (level, unlock level, rated, launches, native advert
    // ready), the rest is what must come out. nUnlock decides the gift: level 20 with unlock 20 is
    // a first completion, with unlock 25 a repeat.
    struct Case
    {
        const char* szWhat;
        int nLevel;
        int nUnlock;
        bool bRated;
        int nLaunches;
        int nNative;
        const char* szLayout;
        bool bPrompt;
        int nTag;
        int nWinAd0;
        int nWinAd1;
        int nNativeAds;
    };
    // The rows pin the boundaries. An unrated player at level 10 is prompted on launch 5 but not
    // on launch 4, and 7 launches do not prompt at level 9 or 11. A prompt silences the adverts:
    // row three has one ready, yet keeps the plain layout and makes no advert call. The gift
    // layout also wins over a ready native advert.
    const Case aCases[] = {
        {"level 9, advert ready", 9, 9, false, 7, 1, "res/csb/complete_ad.csb", false, 9999, 1, 1, 1},
        {"level 11, no advert", 11, 12, false, 7, 0, "res/csb/complete.csb", false, 0, 1, 1, 0},
        {"level 10, fifth launch, not rated", 10, 10, false, 5, 1, "res/csb/complete.csb", true, 0, 0, 0, 0},
        {"level 10, fourth launch", 10, 10, false, 4, 0, "res/csb/complete.csb", false, 0, 1, 1, 0},
        {"level 30, rated", 30, 31, true, 9, 0, "res/csb/complete.csb", false, 0, 1, 1, 0},
        {"level 20 first time, advert ready", 20, 20, true, 2, 1, "res/csb/complete_gift.csb", false, 0, 1, 1, 0},
        {"level 20 first time and prompt", 20, 20, false, 6, 1, "res/csb/complete_gift.csb", true, 0, 0, 0, 0},
        {"level 20 again", 20, 25, true, 2, 0, "res/csb/complete.csb", false, 0, 1, 1, 0},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        // The call counts below are exact, so calls logged by the previous row have to go first.
        JavaBridge::GetInstance().ClearCallLog();
        InstallServices({{"hasNative", c.nNative}});
        UI().ResetForTests();
        SettingsStore& store = SettingsStore::GetInstance();
        store.SetIntegerForKey("start_ct", c.nLaunches);
        store.SetBoolForKey("rate_dlg", c.bRated);
        SetUnlock(2, c.nUnlock);

        CompleteDlg* pDialog = ShowComplete(2, c.nLevel);
        ASSERT_NE(pDialog, nullptr);
        EXPECT_EQ(pDialog->m_strLayout, c.szLayout);
        EXPECT_EQ(pDialog->m_bRatePrompt, c.bPrompt);
        EXPECT_EQ(UI().GetUI(eUIRate), c.bPrompt);
        if (c.bPrompt)
        {
            // As a child of the dialog, the prompt leaves the scene together with it at the end of
            // the row.
            EXPECT_EQ(UI().GetUIDlg(eUIRate)->GetParent(), pDialog);
        }
        EXPECT_EQ(pDialog->GetTag(), c.nTag);
        // The advert layout's frame is hidden; the Java side draws over it.
        if (Node* pFrame = Find(pDialog->m_pRootNode, "adkuang"))
        {
            EXPECT_FALSE(pFrame->IsVisible());
        }
        // The dialog asks exactly once, even in the gift and prompt rows, where the answer does
        // not change the layout.
        EXPECT_EQ(Calls("hasNative").size(), 1u);
        EXPECT_EQ(Calls("on_ShowWinDlgAd0").size(), static_cast<size_t>(c.nWinAd0));
        EXPECT_TRUE(Calls("on_ShowWinDlgAd1").empty());
        const auto vecNative = Calls("on_ShowNativeAd");
        ASSERT_EQ(vecNative.size(), static_cast<size_t>(c.nNativeAds));
        if (!vecNative.empty())
        {
            EXPECT_EQ(vecNative[0][3].m_nValue, 3);
        }
        // The second advert waits for the three buttons: 0.1 + 0.3 * 2 + 0.6 s.
        TickSeconds(1.25f);
        EXPECT_TRUE(Calls("on_ShowWinDlgAd1").empty());
        // The delay adds up to 1.3 s. The checks at 1.25 s and 1.35 s bracket it, so an advert
        // that comes too early fails as surely as one that never comes.
        TickSeconds(0.1f);
        EXPECT_EQ(Calls("on_ShowWinDlgAd1").size(), static_cast<size_t>(c.nWinAd1));
        pDialog->RemoveFromParent();
        Tick();
    }
}

// An unlock level counts one more than the levels solved: pack 1 at 3 gives 2, pack 2 at 11 gives
// 10, together 12. Level 11, the one just completed, is not in that total yet.
TEST_F(DialogsTest, CompleteReportsTheTotalBeforeThisLevel)
{
    InstallServices({});
    SetUnlock(1, 3);
    SetUnlock(2, 11);
    ShowComplete(2, 11);
    const auto vecRank = Calls("Set_RankValue");
    ASSERT_EQ(vecRank.size(), 1u);
    EXPECT_EQ(vecRank[0][0].m_nValue, 12);
    EXPECT_EQ(vecRank[0][1].m_nValue, 1);
}

TEST_F(DialogsTest, GiftPictureAndHintsAlwaysAgree)
{
    // Set once for all rounds: the dialog does not advance the unlock level itself, so level 20
    // stays a first completion and gives a gift each time.
    SetUnlock(4, 20);
    std::set<int> setSeen;
    for (uint32_t nSeed = 1; nSeed <= 12; ++nSeed)
    {
        // The gift is drawn while the dialog is built, so the seed must be set before
        // ShowComplete.
        Random::Seed(nSeed);
        // Back to 5 in each round, otherwise earlier gifts would pile up and the sum below would
        // not hold.
        SettingsStore::GetInstance().SetIntegerForKey("hint_number", 5);
        CompleteDlg* pDialog = ShowComplete(4, 20);
        ASSERT_NE(pDialog, nullptr);
        const int nGift = pDialog->m_nGiftHints;
        ASSERT_GE(nGift, 1);
        ASSERT_LE(nGift, 3);
        setSeen.insert(nGift);
        auto* pTitle = dynamic_cast<Sprite*>(Find(pDialog->m_pRootNode, "title"));
        ASSERT_NE(pTitle, nullptr);
        EXPECT_EQ(pTitle->GetPicturePath(), "img/win_gift_" + std::to_string(nGift) + ".png");
        EXPECT_EQ(LabelText(Find(Find(Find(pDialog->m_pRootNode, "logo"), "text"), "text")), std::to_string(nGift));
        EXPECT_EQ(Data().GetHintNumber(), 5 + nGift);
        pDialog->RemoveFromParent();
    }
    // With amounts confined to 1 to 3, three distinct values mean that each of them turned up
    // within the twelve seeds.
    EXPECT_EQ(setSeen.size(), 3u);
}

TEST_F(DialogsTest, NormalTitleIsOneOfEight)
{
    std::set<std::string> setSeen;
    for (uint32_t nSeed = 1; nSeed <= 60; ++nSeed)
    {
        Random::Seed(nSeed);
        CompleteDlg* pDialog = ShowComplete(2, 3);
        ASSERT_NE(pDialog, nullptr);
        EXPECT_EQ(pDialog->m_nGiftHints, 0);
        setSeen.insert(dynamic_cast<Sprite*>(Find(pDialog->m_pRootNode, "title"))->GetPicturePath());
        pDialog->RemoveFromParent();
    }
    // Sixty dialogs without a gift must leave the hint count at 3.
    EXPECT_EQ(Data().GetHintNumber(), 3);
    std::set<std::string> setAll;
    for (int i = 1; i <= 8; ++i)
        setAll.insert("img/win_title_" + std::to_string(i) + ".png");
    // Comparing whole sets works both ways: a picture outside the eight fails, and so does one
    // that the draw never reaches.
    EXPECT_EQ(setSeen, setAll);
}

TEST_F(DialogsTest, NextIsDisabledOnAPacksLastLevel)
{
    // Pack 2 ends at level 45, so 44 is the highest level that still has a successor.
    for (const auto& [nLevel, bEnabled] : std::vector<std::pair<int, bool>>{{44, true}, {45, false}})
    {
        CompleteDlg* pDialog = ShowComplete(2, nLevel);
        ASSERT_NE(pDialog, nullptr);
        auto* pNext = dynamic_cast<Widget*>(Find(pDialog->m_pRootNode, "btn_next"));
        ASSERT_NE(pNext, nullptr);
        EXPECT_EQ(pNext->IsEnabled(), bEnabled) << nLevel;
        pDialog->RemoveFromParent();
    }
}

// The finale needs two things at once: the level is the last one of the last pack, and the other
// packs are solved. Each of the later rows breaks one of these conditions.
TEST_F(DialogsTest, TheLastLevelOfTheGameEndsItAndTheMenuButtonGoesHome)
{
    SettingsStore& store = SettingsStore::GetInstance();
    // Packs 1 to 4 solved (their unlock levels past their last levels); pack 5 open up to its last level, 5.
    for (int p = 1; p <= 4; ++p)
        store.SetIntegerForKey("key_unlock_level_1_" + std::to_string(p), kPackLevels[static_cast<size_t>(p - 1)] + 1);
    store.SetIntegerForKey("key_unlock_level_1_5", 5);
    struct Case
    {
        const char* szWhat;
        int nPack;
        int nLevel;
        int nPackTwoUnlock;
        bool bFinale;
    };
    // In the third row pack 4 ends at level 20, but pack 5 is still at its level 5, so the game
    // goes on. In the fourth the level is right, but pack 2 stands at 30 of 45.
    for (const Case& c :
         {Case{"the game's last level", 5, 5, 46, true}, Case{"an earlier level", 5, 4, 46, false},
          Case{"another pack's last level", 4, 20, 46, false}, Case{"pack 2 still open", 5, 5, 30, false}})
    {
        SCOPED_TRACE(c.szWhat);
        // Replaces the value the loop above stored for pack 2: 46 is one past its 45 levels and
        // means solved, 30 means still open.
        store.SetIntegerForKey("key_unlock_level_1_2", c.nPackTwoUnlock);
        CompleteDlg* pDialog = ShowComplete(c.nPack, c.nLevel);
        ASSERT_NE(pDialog, nullptr);
        EXPECT_EQ(pDialog->m_bFinale, c.bFinale);
        EXPECT_EQ(pDialog->m_pRootNode->FindChildRecursive("finale") != nullptr, c.bFinale);
        Node* pNext = Find(pDialog->m_pRootNode, "btn_next");
        ASSERT_NE(pNext, nullptr);
        // At the end of the game the button is hidden; on the last level of an ordinary pack it
        // stays visible.
        EXPECT_EQ(pNext->IsVisible(), !c.bFinale);
        pDialog->RemoveFromParent();
    }

    // Home from the end: the main menu, and no setting beyond those the completion itself writes.
    store.SetIntegerForKey("key_unlock_level_1_2", 46);
    // The last row left pack 2 open at 30. Storing 46 again is what makes this dialog the finale.
    CompleteDlg* pDialog = ShowComplete(5, 5);
    ASSERT_NE(pDialog, nullptr);
    // Longer than the 1.3 s pop-in, so the menu button is at full size when it is pressed.
    TickSeconds(1.5f);
    auto* pMenu = dynamic_cast<Widget*>(Find(pDialog->m_pRootNode, "btn_menu"));
    ASSERT_NE(pMenu, nullptr);
    // The handler is called directly with the release event, without going through touch dispatch.
    // It starts a scene change, so the checks after it look at the new scene and the store, not at
    // the dialog.
    pDialog->touchEvent(pMenu, eTouchEventTypeEnded);
    EXPECT_NE(WaitFor<HelloWorld>(), nullptr);
    EXPECT_EQ(store.GetIntegerForKey("key_unlock_level_1_5", 0), 5) << "the dialog itself stores no progress";
}

TEST_F(DialogsTest, CompleteButtonsPopInAndTheLightTurns)
{
    CompleteDlg* pDialog = ShowComplete(2, 3);
    ASSERT_NE(pDialog, nullptr);
    for (const char* szName : {"btn_replay", "btn_next", "btn_menu"})
        EXPECT_FLOAT_EQ(ScaleOf(Find(pDialog->m_pRootNode, szName)), 0.0f) << szName;
    // Serves both checks: the last button is done after 1.3 s, and the light has made half a turn,
    // 1.5 / 3 * 360 = 180 degrees.
    TickSeconds(1.5f);
    for (const char* szName : {"btn_replay", "btn_next", "btn_menu"})
        EXPECT_NEAR(ScaleOf(Find(pDialog->m_pRootNode, szName)), 1.0f, 1e-3f) << szName;
    // 360 degrees in 3 s.
    EXPECT_NEAR(std::fmod(Find(pDialog->m_pRootNode, "logo_bg")->GetRotation(), 360.0f), 180.0f, 4.0f);
}

TEST_F(DialogsTest, HintDialogOffersAndLabels)
{
    struct Case
    {
        bool bRated;
        int nVideo;
    };
    // The rating decides whether the rate button shows, the video whether play is enabled. The
    // rows vary one at a time against the first.
    for (const Case& c : {Case{false, 1}, Case{true, 1}, Case{false, 0}})
    {
        SCOPED_TRACE(std::string("rated ") + (c.bRated ? "yes" : "no") + ", video " + std::to_string(c.nVideo));
        InstallServices({{"hasVideo", c.nVideo}});
        SettingsStore::GetInstance().SetBoolForKey("rate_dlg", c.bRated);
        HintDlg* pDialog = Show(HintDlg::createLayer());
        ASSERT_NE(pDialog, nullptr);
        Node* pRate = Find(pDialog->m_pRootNode, "btn_rate");
        auto* pPlay = dynamic_cast<Widget*>(Find(pDialog->m_pRootNode, "btn_play"));
        ASSERT_NE(pRate, nullptr);
        ASSERT_NE(pPlay, nullptr);
        EXPECT_EQ(pRate->IsVisible(), !c.bRated);
        // Listed buttons start the pop-in at scale 0; a hidden rate button is not listed.
        EXPECT_FLOAT_EQ(ScaleOf(pRate), c.bRated ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(ScaleOf(pPlay), 0.0f);
        // Without a video the play button is disabled but stays visible and still pops in, unlike
        // the rate button, which disappears once the player has rated.
        EXPECT_EQ(pPlay->IsEnabled(), c.nVideo != 0);
        EXPECT_TRUE(pPlay->IsVisible());
        EXPECT_EQ(LabelText(Find(pDialog->m_pRootNode, "tx_video")), "1");
        EXPECT_EQ(LabelText(Find(pDialog->m_pRootNode, "tx_rate")), "3");
        TickSeconds(1.5f);
        EXPECT_NEAR(ScaleOf(pPlay), 1.0f, 1e-3f);
        pDialog->RemoveFromParent();
    }
}

TEST_F(DialogsTest, RewardDialogShowsTheAmountUnderATurningLight)
{
    VDRewardDlg* pDialog = Show(VDRewardDlg::createLayer());
    ASSERT_NE(pDialog, nullptr);
    pDialog->SetRewardCt(1);
    EXPECT_EQ(LabelText(Find(Find(Find(pDialog->m_pRootNode, "logo"), "text"), "text")), "1");
    // The second call replaces the text: 12 must show, neither 1 nor a sum of 13.
    pDialog->SetRewardCt(12);
    EXPECT_EQ(LabelText(Find(Find(Find(pDialog->m_pRootNode, "logo"), "text"), "text")), "12");
    EXPECT_FLOAT_EQ(ScaleOf(Find(pDialog->m_pRootNode, "btn_ok")), 0.0f);
    // A quarter of the light's 3 s turn, hence 90 degrees, and enough for the single button to
    // reach full size.
    TickSeconds(0.75f);
    EXPECT_NEAR(ScaleOf(Find(pDialog->m_pRootNode, "btn_ok")), 1.0f, 1e-3f);
    EXPECT_NEAR(std::fmod(Find(pDialog->m_pRootNode, "logo_bg")->GetRotation(), 360.0f), 90.0f, 4.0f);
}

TEST_F(DialogsTest, RewardDialogKeepsItsOkClearOfTheTrayBorder)
{
    // The tray's top border a little above, a little below, and far below where OK would sit by its layout (its
    // centre 200 below the screen's): only a border that OK would touch moves the dialog, up, OK 18 above it.
    struct Case
    {
        float fTrayTop; // relative to the screen's centre
        bool bMoves;
    };
    // For a border at -150 the bottom edge of OK must end at -132, for -230 at -212. At -420 the
    // button is already clear, and the dialog must not be pulled down towards the border.
    for (const Case& c : {Case{-150.0f, true}, Case{-230.0f, true}, Case{-420.0f, false}})
    {
        SCOPED_TRACE("tray top " + std::to_string(c.fTrayTop));
        std::unique_ptr<Node> pTray = Node::Create();
        pTray->SetName("tray_bg");
        // Anchored at its top centre, the tray's y position is directly the height of its top
        // border.
        pTray->SetAnchorPoint(Vec2(0.5f, 1.0f));
        pTray->SetContentSize(Size(700.0f, 300.0f));
        pTray->SetPosition(Vec2(0.5f * g_szScreen.width, 0.5f * g_szScreen.height + c.fTrayTop));
        // The tray must be in the scene before the dialog is shown, because the position is
        // checked right after Show, without a tick in between.
        Node* pTrayNode = m_pScene->AddChild(std::move(pTray));
        VDRewardDlg* pDialog = Show(VDRewardDlg::createLayer());
        ASSERT_NE(pDialog, nullptr);
        Node* pOk = Find(pDialog->m_pRootNode, "btn_ok");
        ASSERT_NE(pOk, nullptr);
        // OK is still at scale 0 here, at the start of its pop-in, so the edge is worked out from
        // the content size and not from the scaled one.
        const float fHeight = pOk->GetContentSize().height;
        ASSERT_GT(fHeight, 0.0f);
        // Bottom edge of OK relative to the screen's centre, the same origin as fTrayTop: the
        // root's offset plus the button's position, less the part of its height below the anchor.
        const float fBottom =
            pDialog->m_pRootNode->GetPositionY() + pOk->GetPositionY() - pOk->GetAnchorPoint().y * fHeight;
        if (c.bMoves)
            EXPECT_NEAR(fBottom, c.fTrayTop + 18.0f, 0.5f);
        else
            EXPECT_FLOAT_EQ(pDialog->m_pRootNode->GetPositionY(), 0.0f);
        pDialog->RemoveFromParent();
        // The tray goes as well, so that the next row has just its own border in the scene.
        pTrayNode->RemoveFromParent();
    }
}

// The three dialogs are in the scene together, but their handlers are called directly, so their
// stacking order plays no part in the result.
TEST_F(DialogsTest, DialogsClaimTheFirstFingerOnly)
{
    HintDlg* pHint = Show(HintDlg::createLayer());
    VDRewardDlg* pReward = Show(VDRewardDlg::createLayer());
    CompleteDlg* pComplete = ShowComplete(1, 2);
    ASSERT_NE(pHint, nullptr);
    ASSERT_NE(pReward, nullptr);
    ASSERT_NE(pComplete, nullptr);
    // Ids -1 and 0 are claimed, 1 and 2 are refused, so a second finger does not start a touch on
    // a dialog.
    for (int nId : {-1, 0, 1, 2})
    {
        const bool bClaims = nId <= 0;
        // A null touch is refused, not dereferenced.
        EXPECT_EQ(pHint->onTouchBegan(nullptr, nullptr), false);
        ::Touch touch(nId, Vec2(10.0f, 10.0f));
        EXPECT_EQ(pHint->onTouchBegan(&touch, nullptr), bClaims) << nId;
        EXPECT_EQ(pReward->onTouchBegan(&touch, nullptr), bClaims) << nId;
        EXPECT_EQ(pComplete->onTouchBegan(&touch, nullptr), bClaims) << nId;
    }
}
} // namespace
} // namespace PuzzleScenesTest
