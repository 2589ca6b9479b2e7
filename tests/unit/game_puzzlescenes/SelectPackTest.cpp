// The pack selection: its labels and bars from the store, the pack pictures, pressing a pack, the 5-unit rule and
// the ways back to the menu.

#include "PuzzleScenesFixture.h"

#include "engine/ui/ProgressBar.h"
#include "engine/ui/ScrollView.h"
#include "game/scenes/HelloWorld.h"
#include "game/scenes/SelectLevel.h"
#include "game/scenes/SelectPack.h"

namespace PuzzleScenesTest
{
namespace
{
using SelectPackTest = PuzzleScenesFixture;

// Checks the pack selection from its picture tables to its exits. The table test asks the
// DataManager directly; the scene tests build a SelectPack through the fixture's Run, look nodes
// up by name and compare labels, bars and positions with the level counts in kPackLevels. Stored
// progress is written before Create, so the scene is built from it. Presses go through Tap or
// straight into touchEvent, and WaitFor then runs until the following scene appears.
TEST(PackPicturesTest, TablesByIndexAndOutsideThem)
{
    DataManager& data = DataManager::GetInstance();
    struct Case
    {
        int nIndex;
        bool bCaption;
        const char* szExpected;
    };
    // This table counts packs from 0, and the caption flag picks the name with the trailing
    // underscore. Index 5 and index -1 lie just outside it and must give an empty string.
    const Case aCases[] = {
        {0, false, "btn/NOVICE.png"},
        {0, true, "btn/NOVICE_.png"},
        {1, false, "btn/REGULAR.png"},
        {2, true, "btn/ADVANCED_.png"},
        {3, false, "btn/MASTER.png"},
        {4, true, "btn/EXPERT_.png"},
        {5, false, ""},
        {-1, true, ""},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(data.GetLevelPackName(c.nIndex, c.bCaption), c.szExpected)
            << c.nIndex << " " << c.bCaption;

    // The DataManager is shared by the whole process, so the pack is saved here and put back at
    // the end. The checks in the loop are EXPECTs, so a failed one still reaches the restore.
    const int nPackBefore = data.m_nPack;
    // GetLevelTitle goes by m_nPack, which counts from 1: pack 1 is NOVICE, while GetLevelPackName
    // calls the same pack 0. Packs 0 and 6 are the empty neighbours of the range.
    const char* aszTitles[] = {
        "", "img/NOVICE.png", "img/REGULAR.png", "img/ADVANCED.png", "img/MASTER.png", "img/EXPERT.png", ""};
    for (int nPack = 0; nPack <= 6; ++nPack)
    {
        data.m_nPack = nPack;
        EXPECT_EQ(data.GetLevelTitle(), aszTitles[nPack]) << nPack;
    }
    data.m_nPack = nPackBefore;
}

TEST_F(SelectPackTest, FreshInstallShowsNothingSolved)
{
    SelectPack* pScene = Run(SelectPack::Create());
    ASSERT_NE(pScene, nullptr);
    EXPECT_EQ(LabelText(Find(Find(pScene->m_pRootNode, "stars"), "text")), "0");
    ASSERT_EQ(pScene->m_mapPackBtn.size(), kPackLevels.size());
    for (const auto& [pButton, nPack] : pScene->m_mapPackBtn)
    {
        // The map holds packs from 1 and kPackLevels starts at 0, hence the - 1.
        EXPECT_EQ(LabelText(Find(pButton, "level_ct")), "0/" + std::to_string(kPackLevels[nPack - 1])) << nPack;
        auto* pBar = dynamic_cast<ProgressBar*>(Find(pButton, "loading_bar"));
        ASSERT_NE(pBar, nullptr);
        EXPECT_FLOAT_EQ(pBar->GetPercent(), 0.0f);
        // The range grows with the pack: pack 1 reads "2-5" and pack 5 reads "6-13".
        EXPECT_EQ(LabelText(Find(pButton, "block_ct")),
                  std::to_string(nPack + 1) + "-" + std::to_string(3 + 2 * nPack));
        auto* pTitle = dynamic_cast<Sprite*>(Find(pButton, "img_title"));
        ASSERT_NE(pTitle, nullptr);
        EXPECT_EQ(pTitle->GetPicturePath(), DataManager::GetInstance().GetLevelPackName(nPack - 1, false));
    }
}

TEST_F(SelectPackTest, ProgressPerPackAndTotal)
{
    // Pack 1 fully solved (3 levels: unlock 4), pack 2 half way (unlock 23 of 45), pack 4 at level 1.
    SetUnlock(1, 4);
    SetUnlock(2, 23);
    // An unlock value of 1 means the first level is open but not solved, so pack 4 must still read
    // 0/20.
    SettingsStore::GetInstance().SetIntegerForKey("key_unlock_level_1_4", 1);
    SelectPack* pScene = Run(SelectPack::Create());
    ASSERT_NE(pScene, nullptr);
    // The unlocked level itself does not count as solved: 4 - 1 = 3 and 23 - 1 = 22 make 25, and
    // packs 3 and 4 add nothing.
    EXPECT_EQ(LabelText(Find(Find(pScene->m_pRootNode, "stars"), "text")), "25");

    // The scene maps buttons to packs; turning the map round lets the cases below look a button up
    // by its pack.
    std::map<int, Node*> mapByPack;
    for (const auto& [pButton, nPack] : pScene->m_mapPackBtn)
        mapByPack[nPack] = pButton;
    struct Case
    {
        int nPack;
        const char* szCount;
        float fPercent;
    };
    // Pack 2 has 22 of 45 solved, which is 48.9 percent. Pack 3 has no value set here and must
    // look like pack 4 with its stored 1: nothing solved.
    for (const Case& c : {Case{1, "3/3", 100.0f}, Case{2, "22/45", 22.0f / 45.0f * 100.0f}, Case{3, "0/40", 0.0f},
                          Case{4, "0/20", 0.0f}})
    {
        EXPECT_EQ(LabelText(Find(mapByPack[c.nPack], "level_ct")), c.szCount) << c.nPack;
        EXPECT_NEAR(dynamic_cast<ProgressBar*>(Find(mapByPack[c.nPack], "loading_bar"))->GetPercent(), c.fPercent,
                    1e-3f)
            << c.nPack;
    }
}

TEST_F(SelectPackTest, EntriesStackTopDownInAListThatDoesNotScroll)
{
    SelectPack* pScene = Run(SelectPack::Create());
    ASSERT_NE(pScene, nullptr);
    auto* pList = dynamic_cast<ScrollView*>(Find(pScene->m_pRootNode, "sv"));
    ASSERT_NE(pList, nullptr);
    EXPECT_FALSE(pList->IsTouchEnabled());
    EXPECT_FALSE(pList->IsBounceEnabled());
    EXPECT_FALSE(pList->IsScrollBarEnabled());
    // Five entries of 160 spread over the 1000 high view: the 200 left over make six equal gaps of 33.3 between
    // and around them (at least 20, at most half an entry).
    const Size szInner = pList->GetInnerContainerSize();
    EXPECT_FLOAT_EQ(szInner.height, 1000.0f);
    const float fGap = 200.0f / 6.0f;
    // Starts above any real position, so the first entry passes the comparison with its
    // predecessor.
    float fPrevY = 1e9f;
    for (int nPack = 1; nPack <= 5; ++nPack)
    {
        Node* pEntry = Find(pList->GetInnerContainer(), "pack_" + std::to_string(nPack));
        ASSERT_NE(pEntry, nullptr) << nPack;
        EXPECT_FLOAT_EQ(pEntry->GetPositionX(), 300.0f);
        // Positions are entry centres measured from the bottom. Pack 1 sits at 1000 - 33.3 - 80 =
        // 886.7 and each further pack 193.3 lower, so pack 5 ends at 113.3, which leaves the same
        // gap of 33.3 below it.
        EXPECT_NEAR(pEntry->GetPositionY(), 1000.0f - fGap - 80.0f - (160.0f + fGap) * static_cast<float>(nPack - 1),
                    1e-3f);
        EXPECT_LT(pEntry->GetPositionY(), fPrevY);
        fPrevY = pEntry->GetPositionY();
    }
}

TEST_F(SelectPackTest, WiderScreenShiftsTheListRight)
{
    // 1280 x 1280 design units... a 4:3 landscape-ish frame keeps the design height and gains width.
    SetScreen(1280.0f, 1280.0f);
    SelectPack* pScene = Run(SelectPack::Create());
    ASSERT_NE(pScene, nullptr);
    Node* pList = Find(pScene->m_pRootNode, "sv");
    ASSERT_NE(pList, nullptr);
    // Half of the width beyond 720 is added to the list's usual x of 60. A screen 1280 wide gives
    // 60 + 0.5 * 560 = 340.
    EXPECT_FLOAT_EQ(pList->GetPositionX(), 60.0f + 0.5f * (g_szScreen.width - 720.0f));
}

TEST_F(SelectPackTest, PressingAPackOpensItsLevelSelection)
{
    // Each round builds a new SelectPack, because the tap of the round before has moved on to the
    // level selection.
    for (int nPack : {2, 5, 1})
    {
        SelectPack* pScene = Run(SelectPack::Create());
        ASSERT_NE(pScene, nullptr);
        Tap(Find(pScene->m_pRootNode, "pack_" + std::to_string(nPack)));
        EXPECT_EQ(Data().m_nPack, nPack);
        SelectLevel* pLevels = WaitFor<SelectLevel>();
        ASSERT_NE(pLevels, nullptr) << nPack;
        // Pages hold 20 levels and the division rounds up: 45 levels give (45 + 19) / 20 = 3
        // pages, and 3 levels give 22 / 20 = 1.
        EXPECT_EQ(pLevels->m_nPageCt, (kPackLevels[nPack - 1] + 19) / 20);
    }
}

TEST_F(SelectPackTest, ReleaseCountsOnlyWithinFiveUnits)
{
    SelectPack* pScene = Run(SelectPack::Create());
    ASSERT_NE(pScene, nullptr);
    auto* pButton = dynamic_cast<Widget*>(Find(Find(pScene->m_pRootNode, "pack_3"), "btn_pack"));
    ASSERT_NE(pButton, nullptr);
    // The list never moves, so a button moves only when something else moves it: simulate that between began
    // and ended.
    Data().m_nPack = 1;
    // One shift upwards and one downwards, both just past the limit, so the distance has to be
    // taken without its sign.
    for (float fShift : {6.0f, -5.5f})
    {
        pScene->touchEvent(pButton, eTouchEventTypeBegan);
        pButton->SetPositionY(pButton->GetPositionY() + fShift);
        pScene->touchEvent(pButton, eTouchEventTypeEnded);
        // Puts the button back, so that the next shift is measured from the same place and does
        // not add to this one.
        pButton->SetPositionY(pButton->GetPositionY() - fShift);
        Tick();
        EXPECT_EQ(Running<SelectPack>(), pScene) << fShift;
    }
    // Pack 1 was set beforehand and the button belongs to pack 3, so an unchanged 1 shows that
    // neither cancelled press chose a pack.
    EXPECT_EQ(Data().m_nPack, 1);
    pScene->touchEvent(pButton, eTouchEventTypeBegan);
    // Exactly 5 units still counts as a press: the limit is inclusive.
    pButton->SetPositionY(pButton->GetPositionY() + 5.0f);
    pScene->touchEvent(pButton, eTouchEventTypeEnded);
    EXPECT_EQ(Data().m_nPack, 3);
    EXPECT_NE(WaitFor<SelectLevel>(), nullptr);
}

TEST_F(SelectPackTest, BackButtonAndBackKeyLeadToTheMenu)
{
    SelectPack* pScene = Run(SelectPack::Create());
    ASSERT_NE(pScene, nullptr);
    Tap(Find(pScene->m_pRootNode, "btn_back"));
    EXPECT_NE(WaitFor<HelloWorld>(), nullptr);

    // The first half ended in the menu, so the key needs a pack selection of its own.
    Run(SelectPack::Create());
    ASSERT_NE(Running<SelectPack>(), nullptr);
    // A different key must be ignored. The half second that follows gives a wrongly started scene
    // change time to show.
    Director::GetInstance().DispatchKeyReleased(kKeyBack + 1);
    TickSeconds(0.5f);
    EXPECT_NE(Running<SelectPack>(), nullptr);
    Director::GetInstance().DispatchKeyReleased(kKeyBack);
    EXPECT_NE(WaitFor<HelloWorld>(), nullptr);
}
} // namespace
} // namespace PuzzleScenesTest
