// The level selection: pages and dots, which layout each level gets, which levels can be pressed, the page it
// opens on, swipes against presses, the dots following the pages, and the way back.

#include "PuzzleScenesFixture.h"

#include "engine/ui/BitmapLabel.h"
#include "engine/ui/PageView.h"
#include "game/scenes/GamePlay.h"
#include "game/scenes/SelectLevel.h"
#include "game/scenes/SelectPack.h"

namespace PuzzleScenesTest
{
namespace
{
// The four paths are compared as whole strings with m_vecLevelLayout, so they must match what the
// scene stores character for character. Under the test's root, "res/csb" is the symlink that SetUp
// makes to the layout folder.
constexpr const char* kSolved = "res/csb/level_btn.csb";
constexpr const char* kCurrent = "res/csb/level_btn_cur.csb";
constexpr const char* kLocked = "res/csb/level_btn_lock.csb";
constexpr const char* kLockedGift = "res/csb/level_btn_lock_gift.csb";

// Tests reach into the scene's own fields (pages, dots, layouts, button map) and drive it through
// real touches from the fixture, so they check both what was built and how it reacts.
class SelectLevelTest : public PuzzleScenesFixture
{
protected:
    // Tutorial flags, unlock level and pack are all set before Create, so the scene finds them
    // while it is being built. An nUnlock of 0 writes nothing and leaves the fresh store without
    // that key. The returned pointer is owned by the director, and is null if Create gave no
    // scene.
    SelectLevel* Open(int nPack, int nUnlock)
    {
        FinishTutorial();
        if (nUnlock > 0) SetUnlock(nPack, nUnlock);
        Data().m_nPack = nPack;
        return Run(SelectLevel::Create());
    }
    // The opacity of each page's "active" mark, once the fades have run.
    std::vector<int> DotOpacities(SelectLevel* pScene)
    {
        // Runs about 12 frames first, so calling this moves the scene on; checks on the state
        // right after opening have to come before it.
        TickSeconds(0.2f);
        std::vector<int> vec;
        for (int i = 0; i < pScene->m_nPageCt; ++i)
        {
            Node* pActive = pScene->GetDotActive(i);
            // A missing mark gives -1, which matches neither 0 nor 255, so the comparison fails
            // instead of the test crashing.
            vec.push_back(pActive != nullptr ? pActive->GetOpacity() : -1);
        }
        return vec;
    }
    // Entries sit on the pages, below the page view, so Find reaches them by its recursive search.
    // An unknown level gives null, which a following Find passes on.
    Node* LevelEntry(SelectLevel* pScene, int nLevel)
    {
        return Find(pScene->m_pPageView, "level_" + std::to_string(nLevel));
    }
};

// Pack 2 has 45 levels, which split into 20 + 20 + 5.
TEST_F(SelectLevelTest, FortyFiveLevelsMakeThreePagesAndThreeCentredDots)
{
    SelectLevel* pScene = Open(2, 0);
    ASSERT_NE(pScene, nullptr);
    ASSERT_NE(pScene->m_pPageView, nullptr);
    EXPECT_EQ(pScene->m_nPageCt, 3);
    ASSERT_EQ(pScene->m_pPageView->GetPageCount(), 3u);
    EXPECT_EQ(pScene->m_pPageView->GetPage(0)->GetChildrenCount(), 20u);
    EXPECT_EQ(pScene->m_pPageView->GetPage(1)->GetChildrenCount(), 20u);
    EXPECT_EQ(pScene->m_pPageView->GetPage(2)->GetChildrenCount(), 5u);
    ASSERT_EQ(pScene->m_vecDots.size(), 3u);
    for (int p = 1; p <= 3; ++p)
    {
        // Dot roots carry the tags 100, 200 and 300, and should stand at x = 296, 360 and 424
        // around the middle of the 720-wide screen.
        Node* pDotRoot = pScene->GetChildByTag(100 * p);
        ASSERT_NE(pDotRoot, nullptr) << p;
        // 64 apart, the width of each dot's touch area.
        EXPECT_FLOAT_EQ(pDotRoot->GetPositionX(), 360.0f - 64.0f + 64.0f * static_cast<float>(p - 1));
        EXPECT_FLOAT_EQ(pDotRoot->GetPositionY(), 150.0f);
    }
    // Page 2 holds levels 21 to 40: every page's tags are its level numbers.
    std::vector<int> vecTags;
    for (Node* pEntry : pScene->m_pPageView->GetPage(1)->GetChildren())
        vecTags.push_back(pEntry->GetTag());
    ASSERT_EQ(vecTags.size(), 20u);
    EXPECT_EQ(vecTags.front(), 21);
    EXPECT_EQ(vecTags.back(), 40);
}

TEST_F(SelectLevelTest, GridFillsRowsLeftToRightFromTheTop)
{
    SelectLevel* pScene = Open(2, 0);
    ASSERT_NE(pScene, nullptr);
    // Buttons 120 x 120 on a 720 x 1000 page: spread over the page the rows would be 170 apart against 148 for the
    // columns, so the buttons grow by 1.15 (to 138) with side margins of 24: Gx = (672 - 552) / 5 = 24, a square
    // pitch of 162 centred on the page; x0 = 24 + 24 + 69 = 117, y0 = 500 + 2 * 162 = 824.
    struct Case
    {
        int nLevel;
        float fX;
        float fY;
    };
    for (const Case& c : {Case{1, 117.0f, 824.0f}, Case{2, 279.0f, 824.0f}, Case{4, 603.0f, 824.0f},
                          Case{5, 117.0f, 662.0f}, Case{20, 603.0f, 176.0f}, Case{21, 117.0f, 824.0f}})
    {
        Node* pEntry = LevelEntry(pScene, c.nLevel);
        ASSERT_NE(pEntry, nullptr) << c.nLevel;
        ASSERT_EQ(pEntry->GetChildrenCount(), 1u);
        const Node* pButton = pEntry->GetChildren().front();
        EXPECT_FLOAT_EQ(pButton->GetPositionX(), c.fX) << c.nLevel;
        EXPECT_FLOAT_EQ(pButton->GetPositionY(), c.fY) << c.nLevel;
        EXPECT_FLOAT_EQ(pButton->GetScaleX(), 1.15f) << c.nLevel;
    }
}

TEST_F(SelectLevelTest, UnlockLevelDecidesLooksAndPresses)
{
    struct Case
    {
        int nPack;
        int nUnlock;
        int nPage; // the page it opens on
    };
    // Unlock 20 is still on the first page and 21 is the first on the second. Unlock 41 in the
    // 40-level pack lies one past the end: every level is solved, none is current, and the scene
    // opens on page 0.
    for (const Case& c : {Case{2, 1, 0}, Case{2, 20, 0}, Case{2, 21, 1}, Case{2, 45, 2}, Case{3, 41, 0}})
    {
        SCOPED_TRACE("pack " + std::to_string(c.nPack) + " unlock " + std::to_string(c.nUnlock));
        SelectLevel* pScene = Open(c.nPack, c.nUnlock);
        ASSERT_NE(pScene, nullptr);
        const int nLevels = kPackLevels[static_cast<size_t>(c.nPack - 1)];
        ASSERT_EQ(pScene->m_vecLevelLayout.size(), static_cast<size_t>(nLevels));
        for (int j = 1; j <= nLevels; ++j)
        {
            const std::string& strLayout = pScene->m_vecLevelLayout[static_cast<size_t>(j - 1)];
            // With unlock 21 in pack 2, levels 1 to 20 are solved, 21 is current, 22 to 39 are
            // locked, 40 shows the gift, and 41 to 45 are locked.
            const char* szExpected =
                j > c.nUnlock ? (j % 20 == 0 ? kLockedGift : kLocked) : (j == c.nUnlock ? kCurrent : kSolved);
            EXPECT_EQ(strLayout, szExpected) << j;
        }
        // Only open levels are in the button map; the minimum caps unlock 41 at the pack's 40
        // levels.
        EXPECT_EQ(pScene->m_mapLevelBtn.size(), static_cast<size_t>(std::min(c.nUnlock, nLevels)));
        for (const auto& [pButton, nLevel] : pScene->m_mapLevelBtn)
            EXPECT_EQ(LabelText(Find(pButton, "text")), std::to_string(nLevel));
        // Locked buttons take no touch.
        if (c.nUnlock < nLevels)
        {
            auto* pLock = dynamic_cast<Widget*>(Find(LevelEntry(pScene, c.nUnlock + 1), "btn_lock"));
            ASSERT_NE(pLock, nullptr);
            EXPECT_FALSE(pLock->IsTouchEnabled());
        }
        EXPECT_EQ(pScene->m_pPageView->GetCurrentPageIndex(), c.nPage);
        EXPECT_EQ(pScene->m_nCurPage, c.nPage);
        std::vector<int> vecLit(static_cast<size_t>(pScene->m_nPageCt), 0);
        vecLit[static_cast<size_t>(c.nPage)] = 255;
        EXPECT_EQ(DotOpacities(pScene), vecLit);
    }
}

TEST_F(SelectLevelTest, ThreeDigitNumbersShrinkToTheButtonsInnerWidth)
{
    // A pack of 120 levels, all open: the last page holds 101 to 120.
    FinishTutorial();
    // The count is indexed by pack minus one and has to change before Open, since the pages are
    // made from it. The pack's file still holds 45 maps, which is enough here because no level is
    // started.
    Data().m_vecLevelCt[1] = 120;
    SelectLevel* pScene = Open(2, 120);
    ASSERT_NE(pScene, nullptr);
    struct Case
    {
        int nLevel;
        bool bShrunk;
    };
    for (const Case& c : {Case{1, false}, Case{99, false}, Case{100, true}, Case{120, true}})
    {
        SCOPED_TRACE(c.nLevel);
        Node* pButton = Find(LevelEntry(pScene, c.nLevel), "btn_level");
        ASSERT_NE(pButton, nullptr);
        auto* pNumber = dynamic_cast<BitmapLabel*>(Find(pButton, "text"));
        ASSERT_NE(pNumber, nullptr);
        EXPECT_EQ(pNumber->GetString(), std::to_string(c.nLevel));
        const float fWidth = pNumber->GetContentSize().width * pNumber->GetScaleX();
        // The label's font is 30 units a digit on 120-wide buttons.
        EXPECT_FLOAT_EQ(pNumber->GetContentSize().width, 30.0f * static_cast<float>(std::to_string(c.nLevel).size()));
        EXPECT_FLOAT_EQ(pNumber->GetScaleY(), pNumber->GetScaleX()) << "the digits keep their shape";
        // Three digits are 90 units wide unscaled. The bounds allow 60 to 80 on a 120-wide button,
        // which is a scale from about 0.67 to 0.89.
        if (c.bShrunk)
        {
            EXPECT_LT(pNumber->GetScaleX(), 1.0f);
            // Clear of both edges of the button, and still as wide as that room allows.
            EXPECT_LE(fWidth, pButton->GetContentSize().width - 40.0f);
            EXPECT_GE(fWidth, 60.0f);
        }
        else
        {
            EXPECT_FLOAT_EQ(pNumber->GetScaleX(), 1.0f);
        }
    }
}

TEST_F(SelectLevelTest, PressOpensTheLevelLockedAndSwipeDoNot)
{
    SelectLevel* pScene = Open(2, 3);
    ASSERT_NE(pScene, nullptr);
    // A locked level: nothing happens.
    Tap(Find(LevelEntry(pScene, 4), "btn_lock"));
    // Half a second outlasts the 0.4 s fade of a scene switch, so a level opened by mistake would
    // show up in the next check.
    TickSeconds(0.5f);
    EXPECT_EQ(Running<SelectLevel>(), pScene);
    // A swipe that starts on level 2 turns the page instead of opening the level.
    Drag(Find(LevelEntry(pScene, 2), "btn_level"), Vec2(-300.0f, 0.0f));
    TickSeconds(0.5f);
    EXPECT_EQ(Running<SelectLevel>(), pScene);
    EXPECT_EQ(pScene->m_pPageView->GetCurrentPageIndex(), 1);
    EXPECT_EQ(pScene->m_nCurPage, 1);
    EXPECT_EQ(DotOpacities(pScene), (std::vector<int>{0, 255, 0}));
    // Back on page 1 (through its dot), a press on level 2 opens it.
    Tap(pScene->m_vecDots[0]);
    TickSeconds(0.5f);
    EXPECT_EQ(pScene->m_pPageView->GetCurrentPageIndex(), 0);
    EXPECT_EQ(DotOpacities(pScene), (std::vector<int>{255, 0, 0}));
    // Tap aims at the button's centre in world space, so the page with level 2 has to be back in
    // view first.
    Tap(Find(LevelEntry(pScene, 2), "btn_level"));
    // The level is already set when the finger lifts, before the switch to GamePlay has finished.
    EXPECT_EQ(Data().m_nLevel, 2);
    GamePlay* pPlay = WaitFor<GamePlay>();
    ASSERT_NE(pPlay, nullptr);
    EXPECT_EQ(Data().m_nPack, 2);
}

TEST_F(SelectLevelTest, SmallDragStillPresses)
{
    SelectLevel* pScene = Open(2, 5);
    ASSERT_NE(pScene, nullptr);
    // Four units is not a swipe: the page follows the finger that little, and the release is a press.
    Drag(Find(LevelEntry(pScene, 3), "btn_level"), Vec2(-4.0f, 0.0f), 2);
    EXPECT_EQ(Data().m_nLevel, 3);
    EXPECT_NE(WaitFor<GamePlay>(), nullptr);
}

// The jump from page 0 to page 2 passes over the middle page, whose dot must end up dark too.
TEST_F(SelectLevelTest, DotOfAnotherPageTurnsThere)
{
    SelectLevel* pScene = Open(2, 1);
    ASSERT_NE(pScene, nullptr);
    Tap(pScene->m_vecDots[2]);
    TickSeconds(0.5f);
    EXPECT_EQ(pScene->m_pPageView->GetCurrentPageIndex(), 2);
    EXPECT_EQ(DotOpacities(pScene), (std::vector<int>{0, 0, 255}));
    // Its own dot changes nothing.
    Tap(pScene->m_vecDots[2]);
    TickSeconds(0.5f);
    EXPECT_EQ(pScene->m_pPageView->GetCurrentPageIndex(), 2);
}

TEST_F(SelectLevelTest, BackButtonAndBackKeyLeadToThePacks)
{
    SelectLevel* pScene = Open(1, 0);
    ASSERT_NE(pScene, nullptr);
    Tap(Find(pScene->m_pRootNode, "btn_back"));
    EXPECT_NE(WaitFor<SelectPack>(), nullptr);

    Run(SelectLevel::Create());
    // Makes sure the packs are no longer running; otherwise the WaitFor below would find the
    // earlier SelectPack at once and prove nothing about the key.
    ASSERT_NE(Running<SelectLevel>(), nullptr);
    Director::GetInstance().DispatchKeyReleased(kKeyBack);
    EXPECT_NE(WaitFor<SelectPack>(), nullptr);
}

TEST_F(SelectLevelTest, TitleIsThePacksPicture)
{
    SelectLevel* pScene = Open(4, 0);
    ASSERT_NE(pScene, nullptr);
    // The title is looked up beneath the logo. Pack 4 takes the fourth picture name, MASTER.
    auto* pTitle = dynamic_cast<Sprite*>(Find(Find(pScene->m_pRootNode, "logo"), "title"));
    ASSERT_NE(pTitle, nullptr);
    EXPECT_EQ(pTitle->GetPicturePath(), "img/MASTER.png");
}

TEST_F(SelectLevelTest, TallScreenWidensNothingButTheGridFollowsAWideOne)
{
    SetScreen(1280.0f, 1280.0f);
    SelectLevel* pScene = Open(2, 0);
    ASSERT_NE(pScene, nullptr);
    EXPECT_FLOAT_EQ(pScene->m_pPageView->GetContentSize().width, 1280.0f);
    // M = 0.5 * (1280 - 720) + 50 = 330, 304 for the grown grid; x0 = 304 + 24 + 69 = 397.
    EXPECT_FLOAT_EQ(Find(LevelEntry(pScene, 1), "btn_level")->GetPositionX(), 397.0f);
    EXPECT_FLOAT_EQ(pScene->GetChildByTag(100)->GetPositionX(), 640.0f - 64.0f);
}
} // namespace
} // namespace PuzzleScenesTest
