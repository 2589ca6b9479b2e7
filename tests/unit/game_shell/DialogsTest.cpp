// The pause, rate and gift dialogs and the modal pattern they share.

#include "ShellFixture.h"

#include "engine/core/EventDispatcher.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/ui/BitmapLabel.h"
#include "game/ui/GiftDlg.h"
#include "game/ui/PauseDlg.h"
#include "game/ui/RateDlg.h"

using namespace ShellTest;

namespace
{
// Each test runs a plain scene, opens a dialog through the UIManager singleton, steps frames by
// hand and reads back the nodes, the recorded Java calls and the stored settings. Java answers and
// settings go in before the dialog is shown, because the dialogs act on them while opening.
// Buttons that pop in start at scale zero, so the tests let about 1.1 s pass before tapping them.
// A closing dialog slides out, and the tests give it 0.35 s before expecting it gone.
class DialogsTest : public ShellFixture
{
protected:
    UIManager& UI() { return UIManager::GetInstance(); }

    // Fetches the dialog back by its kind. The result is null both when nothing is open under that
    // kind and when the dialog is not a T, so a test asserts it before going on; with Layer as T
    // the same check serves several dialogs.
    template <class T> T* Show(Node* pParent, eUIType eKind, bool bAnimate = false)
    {
        UI().ShowUI(pParent, eKind, bAnimate);
        return dynamic_cast<T*>(UI().GetUIDlg(eKind));
    }
    // Null when the name is missing and also when the node is no Widget. Calls that dereference
    // the result directly rely on the layout having that button.
    static Widget* Button(Node* pDialog, const char* szName)
    {
        return dynamic_cast<Widget*>(pDialog->FindChildRecursive(szName));
    }
};
} // namespace

TEST_F(DialogsTest, PauseWithoutVideoOrAdvertUsesThePlainLayout)
{
    Scene* pScene = RunPlainScene();
    auto* pPause = Show<PauseDlg>(pScene, eUIPause);
    ASSERT_NE(pPause, nullptr);
    // The tag tells the two layouts apart: 0 for the plain one, 9999 for the one with a native
    // advert.
    EXPECT_EQ(pPause->GetTag(), 0);
    EXPECT_EQ(pPause->m_pRootNode->GetLocalZOrder(), 1);
    EXPECT_EQ(pPause->FindChildRecursive("adkuang"), nullptr);
    Widget* pVideo = Button(pPause, "btn_playvideo");
    ASSERT_NE(pVideo, nullptr);
    // Without a video the button stays in its place, visible but disabled, so the row keeps its
    // shape.
    EXPECT_FALSE(pVideo->IsEnabled());
    EXPECT_TRUE(pVideo->IsVisible());
    // Only menu and resume pop in.
    EXPECT_EQ(Button(pPause, "btn_menu")->GetScale(), 0.0f);
    EXPECT_EQ(Button(pPause, "btn_resume")->GetScale(), 0.0f);
    EXPECT_EQ(Button(pPause, "btn_replay")->GetScale(), 1.0f);
    EXPECT_EQ(pVideo->GetScale(), 1.0f);
    // The first advert before anything else; the second one 1.0 s later, once resume has settled.
    EXPECT_EQ(JavaMethods(), (std::vector<std::string>{"on_ShowPauseDlgAd0", "hasNative", "hasVideo"}));
    // At 60 frames a second, 59 frames are 0.983 s and two more make 1.017 s, so the pair of
    // checks brackets the 1.0 s delay to within two frames.
    Tick(59);
    EXPECT_EQ(JavaCount("on_ShowPauseDlgAd1"), 0);
    Tick(2);
    EXPECT_EQ(JavaCount("on_ShowPauseDlgAd1"), 1);
}

TEST_F(DialogsTest, PauseWithANativeAdvertShowsItInItsFrameAndHidesItOnClose)
{
    // Has to come before the dialog is shown: hasNative and hasVideo are asked while it opens, and
    // the answers choose the layout and the state of the video button.
    InstallJava({{"hasNative", 1}, {"hasVideo", 1}});
    Scene* pScene = RunPlainScene();
    auto* pPause = Show<PauseDlg>(pScene, eUIPause);
    ASSERT_NE(pPause, nullptr);
    EXPECT_EQ(pPause->GetTag(), 9999);
    Node* pFrame = pPause->FindChildRecursive("adkuang");
    ASSERT_NE(pFrame, nullptr);
    // The frame is not drawn itself; it lends its size and place to the advert call checked below.
    EXPECT_FALSE(pFrame->IsVisible());
    EXPECT_TRUE(Button(pPause, "btn_playvideo")->IsEnabled());
    const JavaCall* pAd = LastJavaCall("on_ShowNativeAd");
    ASSERT_NE(pAd, nullptr);
    // JNI notation for three floats and an int returning nothing, which is why the first three
    // arguments are read through m_fValue and the last through m_nValue.
    EXPECT_EQ(pAd->m_strSignature, "(FFFI)V");
    ASSERT_EQ(pAd->m_vecArgs.size(), 4u);
    // Width 600 of 720; the frame's world y (640 - 400) plus half its height (100), of 1280.
    EXPECT_NEAR(pAd->m_vecArgs[0].m_fValue, 600.0f / 720.0f, 1e-5f);
    // Position and width are passed as fractions of the screen, so this one comes to about 0.266.
    EXPECT_NEAR(pAd->m_vecArgs[1].m_fValue, 340.0f / 1280.0f, 1e-5f);
    EXPECT_EQ(pAd->m_vecArgs[2].m_fValue, 0.0f);
    EXPECT_EQ(pAd->m_vecArgs[3].m_nValue, 2);

    // The video button leaves the advert up; resume takes it down.
    TickSeconds(1.1f);
    TapNode(Button(pPause, "btn_playvideo"));
    EXPECT_EQ(JavaCount("play_Video"), 1);
    EXPECT_EQ(JavaCount("on_HideNativeAd"), 0);
    EXPECT_TRUE(UI().GetUI(eUIPause));
    TapNode(Button(pPause, "btn_resume"));
    // At least one call, not exactly one: the test leaves room for the advert being hidden more
    // than once on the way out.
    EXPECT_GE(JavaCount("on_HideNativeAd"), 1);
    TickSeconds(0.35f);
    EXPECT_FALSE(UI().GetUI(eUIPause));
}

TEST_F(DialogsTest, DialogsClaimOnlyTheFirstFingerAndSwallowIt)
{
    Scene* pScene = RunPlainScene();
    std::vector<int> vecBelow;
    auto pListener = EventListenerTouchOneByOne::Create();
    // Sits on the scene beneath the dialog and notes each finger that gets through to it.
    // Returning true claims the finger, so a dialog that failed to swallow the first one would
    // show up here as a 0.
    pListener->onTouchBegan = [&](Touch* pTouch, Event*)
    {
        vecBelow.push_back(pTouch->GetId());
        return true;
    };
    Director::GetInstance().GetEventDispatcher().AddListenerWithSceneGraphPriority(std::move(pListener), pScene);
    for (eUIType eKind : {eUIPause, eUIGift})
    {
        vecBelow.clear();
        ASSERT_NE(Show<Layer>(pScene, eKind), nullptr);
        Director& director = Director::GetInstance();
        // On no button (and away from the bottom-left corner, see the hit test of buttons scaled to zero).
        director.DispatchTouch(0, eTouchPhaseBegan, Vec2(630.0f, 1030.0f));
        // The second finger comes down while the first is still held. The dialog has claimed
        // finger 0 and lets finger 1 pass, which leaves exactly {1} in the list.
        director.DispatchTouch(1, eTouchPhaseBegan, Vec2(640.0f, 1040.0f));
        director.DispatchTouch(1, eTouchPhaseEnded, Vec2(640.0f, 1040.0f));
        director.DispatchTouch(0, eTouchPhaseEnded, Vec2(630.0f, 1030.0f));
        // Touching beside the buttons must not start closing the dialog.
        EXPECT_FALSE(UI().m_bMoving);
        EXPECT_EQ(vecBelow, (std::vector<int>{1})) << GetUITypeName(eKind);

        // Closed without animation, so the next kind opens over a scene with no dialog left on it.
        UI().HideUI(eKind, false);
    }
}

TEST_F(DialogsTest, ButtonsActOnlyWhenTheFingerIsLiftedOverThem)
{
    Scene* pScene = RunPlainScene();
    auto* pPause = Show<PauseDlg>(pScene, eUIPause);
    // The position is taken after the pop-in has settled, when the button has its full size and
    // can be hit.
    TickSeconds(1.1f);
    Widget* pResume = Button(pPause, "btn_resume");
    const Vec2 v2On = WorldCentre(pResume);
    Director& director = Director::GetInstance();
    director.DispatchTouch(0, eTouchPhaseBegan, v2On);
    // 300 units up is well off the button. The press began on it, but the lift decides, so the
    // dialog has to stay open and at rest.
    director.DispatchTouch(0, eTouchPhaseMoved, v2On + Vec2(0.0f, 300.0f));
    director.DispatchTouch(0, eTouchPhaseEnded, v2On + Vec2(0.0f, 300.0f));
    Tick();
    EXPECT_TRUE(UI().GetUI(eUIPause));
    EXPECT_FALSE(UI().m_bMoving);
    TapNode(pResume);
    EXPECT_TRUE(UI().m_bMoving); // sliding out
}

TEST_F(DialogsTest, RateStoresTheStateAndCloseStoresNothing)
{
    Scene* pScene = RunPlainScene();
    // Kept as a plain Node because the pause dialog serves here as the parent on which the rate
    // dialog opens.
    Node* pHost = Show<PauseDlg>(pScene, eUIPause);
    ASSERT_NE(pHost, nullptr);

    // Close first: nothing is stored, the host dialog and its mask stay.
    auto* pRate = Show<RateDlg>(pHost, eUIRate, true);
    ASSERT_NE(pRate, nullptr);
    EXPECT_EQ(Button(pRate, "btn_close")->GetScale(), 0.0f);
    Tick(7); // 0.117 s: close has started, rate has not
    EXPECT_GT(Button(pRate, "btn_close")->GetScale(), 0.0f);
    // The two buttons are staggered: after 7 frames close is growing while rate is still at zero,
    // and by frame 25 rate has begun as well.
    EXPECT_EQ(Button(pRate, "btn_rate")->GetScale(), 0.0f);
    Tick(18); // 0.417 s
    EXPECT_GT(Button(pRate, "btn_rate")->GetScale(), 0.0f);
    // Together with the 25 frames before it this makes about 1.117 s, enough for both buttons to
    // be tappable.
    TickSeconds(0.7f);
    TapNode(Button(pRate, "btn_close"));
    TickSeconds(0.35f);
    EXPECT_FALSE(UI().GetUI(eUIRate));
    EXPECT_FALSE(DataManager::GetInstance().GetRateState());
    EXPECT_EQ(JavaCount("on_Rate"), 0);
    EXPECT_TRUE(UI().GetUI(eUIPause));
    EXPECT_EQ(UI().GetMaskParent(), pScene);

    // The first rate dialog is closed and gone by now, so the pointer is fetched anew.
    pRate = Show<RateDlg>(pHost, eUIRate, true);
    TickSeconds(1.1f);
    TapNode(Button(pRate, "btn_rate"));
    EXPECT_EQ(JavaCount("on_Rate"), 1);
    EXPECT_TRUE(DataManager::GetInstance().GetRateState());
    // Reads the stored integer as well as the getter. The key is part of the saved data: under
    // another name, a player's earlier rating would no longer be found.
    EXPECT_EQ(SettingsStore::GetInstance().GetIntegerForKey("CorvaneRate", 0), 1);
    TickSeconds(0.35f);
    EXPECT_FALSE(UI().GetUI(eUIRate));
    EXPECT_EQ(UI().GetMaskParent(), pScene);
}

TEST_F(DialogsTest, GiftShowsPastTodayAndFutureDaysAndCreditsAtOnce)
{
    // Gift day 4, already counted by the loading scene's check today.
    SettingsStore& store = SettingsStore::GetInstance();
    // 12 is today in these tests, so the day counts as already taken, and key_data holds the
    // number of the gift day, 4.
    store.SetIntegerForKey("time_data", 12);
    store.SetIntegerForKey("key_data", 4);
    Scene* pScene = RunPlainScene();
    auto* pGift = Show<GiftDlg>(pScene, eUIGift);
    ASSERT_NE(pGift, nullptr);
    EXPECT_EQ(pGift->m_nGiftDay, 4);
    // The stock starts at 3 and day 4 brings 4 hints. They are credited when the dialog is shown,
    // before the box has opened, so leaving early loses nothing.
    EXPECT_EQ(DataManager::GetInstance().GetHintNumber(), 3 + 4);
    ASSERT_EQ(pGift->m_vecItems.size(), 7u);

    // The name must belong to a BitmapLabel below the item: the static_cast does not check it, and
    // neither helper tests for a missing node.
    auto label = [](Node* pItem, const char* szName)
    { return static_cast<BitmapLabel*>(pItem->FindChildRecursive(szName))->GetString(); };
    auto shown = [](Node* pItem, const char* szName) { return pItem->FindChildRecursive(szName)->IsVisible(); };
    for (int i = 1; i <= 7; ++i)
    {
        Node* pItem = pGift->m_vecItems[static_cast<size_t>(i - 1)];
        const Node* pPlace = pGift->m_pRootNode->FindChildRecursive("day" + std::to_string(i));
        // Every item takes over the parent and position of the layout's node for its day, so
        // moving that node in the layout moves the item too.
        EXPECT_EQ(pItem->GetParent(), pPlace->GetParent()) << i;
        EXPECT_EQ(pItem->GetPosition(), pPlace->GetPosition()) << i;
        EXPECT_EQ(label(pItem, "lbDay"), std::to_string(i));
        if (i < 4)
        {
            EXPECT_EQ(label(pItem, "lbHintCount"), "*" + std::to_string(i));
            EXPECT_TRUE(shown(pItem, "lbHintCount")) << i;
            EXPECT_FALSE(shown(pItem, "lihe")) << i;
            // Collected: checked, its light off, its tile and captions dimmed (the check itself is not).
            EXPECT_TRUE(shown(pItem, "done")) << i;
            EXPECT_FALSE(shown(pItem, "deng")) << i;
            for (const char* szDimmed : {"tile", "day", "lbDay", "lbHintCount"})
                EXPECT_LT(pItem->FindChildRecursive(szDimmed)->GetDisplayedColor().r, 200) << i << " " << szDimmed;
            // The check keeps its green of 232, while the dimmed parts around it fall below 200 in
            // red.
            EXPECT_EQ(pItem->FindChildRecursive("done")->GetDisplayedColor().g, 232) << i;
            EXPECT_FLOAT_EQ(pItem->GetScale(), 1.0f) << i;
        }
        else if (i == 4)
        {
            // The count is already written while its label is hidden; opening the box just has to
            // reveal it.
            EXPECT_EQ(label(pItem, "lbHintCount"), "*4");
            for (const char* szHidden : {"day", "lbDay", "deng", "lbHintCount"})
                EXPECT_FALSE(shown(pItem, szHidden)) << szHidden;
            EXPECT_TRUE(shown(pItem, "today"));
            EXPECT_TRUE(shown(pItem, "lihe2"));
            EXPECT_FALSE(shown(pItem, "done"));
            // Today's day stands out: larger than the others, in front of them, not dimmed.
            EXPECT_GT(pItem->GetScale(), 1.05f);
            EXPECT_EQ(pItem->FindChildRecursive("tile")->GetDisplayedColor().r, 255);
        }
        else
        {
            // Days to come show a closed box and give away neither a check nor the number of
            // hints.
            EXPECT_FALSE(shown(pItem, "done")) << i;
            EXPECT_FLOAT_EQ(pItem->GetScale(), 1.0f) << i;
            EXPECT_FALSE(shown(pItem, "deng")) << i;
            EXPECT_FALSE(shown(pItem, "lbHintCount")) << i;
            EXPECT_TRUE(shown(pItem, "lihe")) << i;
        }
    }

    // 0.2 s later today's box opens where "lihe2" was.
    Node* pToday = pGift->m_vecItems[3];
    // 11 frames are 0.183 s and 13 are 0.217 s, one on each side of the 0.2 s delay.
    Tick(11);
    EXPECT_TRUE(shown(pToday, "lihe2"));
    Tick(2);
    EXPECT_FALSE(shown(pToday, "lihe2"));
    EXPECT_TRUE(shown(pToday, "deng"));
    EXPECT_TRUE(shown(pToday, "lbHintCount"));
    // The opening animation is checked where its file is present; the label and light above must
    // change either way.
    if (FileUtils::GetInstance().IsFileExist("gift/lihe.json"))
    {
        auto* pOpening = dynamic_cast<SkeletonAnimation*>(pToday->FindChildRecursive("lihe_open"));
        ASSERT_NE(pOpening, nullptr);
        EXPECT_EQ(pOpening->GetPosition(), pToday->FindChildRecursive("lihe2")->GetPosition());
        ASSERT_NE(pOpening->GetCurrentAnimation(), nullptr);
        // The box opens once and must not start over.
        EXPECT_FALSE(pOpening->IsLooping());
    }
    if (FileUtils::GetInstance().IsFileExist("plist/gift1.plist"))
    {
        int nBursts = 0;
        // The bursts are siblings of "lihe2", so they are counted among its parent's children.
        // Each removes itself when finished, hence the check comes soon after the opening.
        for (Node* pChild : pToday->FindChildRecursive("lihe2")->GetParent()->GetChildren())
            if (auto* pBurst = dynamic_cast<ParticleSystem*>(pChild))
            {
                ++nBursts;
                EXPECT_EQ(pBurst->GetLocalZOrder(), 10);
                EXPECT_TRUE(pBurst->IsAutoRemoveOnFinish());
            }
        EXPECT_EQ(nBursts, 3);
    }
    // Showing the same day again (the dialog asks which day it shows) gives nothing more.
    EXPECT_EQ(DataManager::GetInstance().GetHintNumber(), 7);
}

TEST_F(DialogsTest, EighthGiftDayIsDayOneAgain)
{
    SettingsStore& store = SettingsStore::GetInstance();
    store.SetIntegerForKey("time_data", 11);
    store.SetIntegerForKey("key_data", 7);
    // Takes today's check here, as no loading scene runs in this test. Yesterday's counter of 7
    // would go to 8 and wraps to 1.
    ASSERT_EQ(DataManager::GetInstance().UpdateHintDay(true), 1);
    Scene* pScene = RunPlainScene();
    auto* pGift = Show<GiftDlg>(pScene, eUIGift);
    ASSERT_NE(pGift, nullptr);
    EXPECT_EQ(pGift->m_nGiftDay, 1);
    // The starting 3 plus 1: the eighth day is worth what day one is, not 8 hints.
    EXPECT_EQ(DataManager::GetInstance().GetHintNumber(), 4);
}
