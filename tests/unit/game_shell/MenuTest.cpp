// The main menu: its buttons, the switches, the icon advert's place holder and the back key.

#include "ShellFixture.h"

#include "engine/ui/Button.h"
#include "game/scenes/HelloWorld.h"

#include <typeinfo>

using namespace ShellTest;

namespace
{
// Builds the main menu as the running scene, sends it taps and keys through the Director, and
// reads the outcome back from the button pictures, the settings store, the Java call log and the
// running scene. SetUp adds the switch pictures to the fixture's asset root, StartMenu hands the
// scene to the Director, and ButtonOf looks up its buttons by name. The settings store outlives a
// Director reset, so a rebuilt menu shows earlier choices. Java answers have to be installed
// before StartMenu, because the menu asks for them while it is built.
class MenuTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        // Has to run first: it wipes and creates the asset root that WritePicture writes into.
        ShellFixture::SetUp();
        // Plain pictures: the menu loads them through the cache as the preload would have left them.
        for (const char* szName : {"img/sound_on.png", "img/sound_off.png", "img/music_on.png", "img/music_off.png"})
            WritePicture(std::string("res/") + szName, 90, 90, false);
    }
    HelloWorld* StartMenu()
    {
        std::unique_ptr<HelloWorld> pScene = HelloWorld::Create();
        // Taken before the move, after which the Director owns the scene. It stays null when
        // Create fails, so a test can assert on it.
        HelloWorld* pRaw = pScene.get();
        if (pScene)
            Director::GetInstance().RunWithScene(std::move(pScene));
        return pRaw;
    }
    static ::Button* ButtonOf(HelloWorld* pMenu, const char* szName)
    {
        // The cast yields null for a missing child as well as for a child of another type.
        return dynamic_cast<::Button*>(pMenu->m_pRootNode->GetChildByName(szName));
    }
};
} // namespace

TEST_F(MenuTest, BuildReportsProgressShiftsTheSwitchesAndHidesRateAndIcon)
{
    HelloWorld* pMenu = StartMenu();
    ASSERT_NE(pMenu, nullptr);
    // The fixture emptied the log, so these two calls come from building the menu. No answer is
    // installed for hasIcon here, and no on_ShowIcon follows.
    EXPECT_EQ(JavaMethods(), (std::vector<std::string>{"SetLevel", "hasIcon"}));
    EXPECT_EQ(ButtonOf(pMenu, "btn_sound")->GetPositionX(), 260.0f);
    EXPECT_EQ(ButtonOf(pMenu, "btn_rank")->GetPositionX(), 460.0f);
    // With the rate button hidden, music sits midway between its neighbours: (260 + 460) / 2 =
    // 360.
    EXPECT_EQ(ButtonOf(pMenu, "btn_music")->GetPositionX(), 360.0f);
    EXPECT_FALSE(ButtonOf(pMenu, "btn_rate")->IsVisible());
    EXPECT_FALSE(pMenu->m_pRootNode->GetChildByName("icontui")->IsVisible());
    // The fixture switched sound off; music is on by default.
    EXPECT_EQ(ButtonOf(pMenu, "btn_sound")->GetNormalPicturePath(), "img/sound_off.png");
    EXPECT_EQ(ButtonOf(pMenu, "btn_sound")->GetPressedPicturePath(), "img/sound_off.png");
    EXPECT_EQ(ButtonOf(pMenu, "btn_sound")->GetDisabledPicturePath(), "");
    EXPECT_EQ(ButtonOf(pMenu, "btn_music")->GetNormalPicturePath(), "img/music_on.png");
}

TEST_F(MenuTest, IconAdvertIsPlacedOverThePlaceHolderInFractions)
{
    // Replaces the fixture's backend, which answers no query, and must come before StartMenu for
    // the menu to see the 1.
    InstallJava({{"hasIcon", 1}});
    HelloWorld* pMenu = StartMenu();
    ASSERT_NE(pMenu, nullptr);
    // Points into a static copy of the log that the next LastJavaCall overwrites, so read it
    // before calling that again.
    const JavaCall* pCall = LastJavaCall("on_ShowIcon");
    ASSERT_NE(pCall, nullptr);
    ASSERT_EQ(pCall->m_vecArgs.size(), 4u);
    // Horizontal values are divided by the frame width and vertical ones by its height, about
    // 0.833, 0.859, 0.111 and 0.0625, which keeps the advert independent of the pixel size.
    const float afExpected[] = {600.0f / 720.0f, 1100.0f / 1280.0f, 80.0f / 720.0f, 80.0f / 1280.0f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(pCall->m_vecArgs[i].m_fValue, afExpected[i], 1e-5f) << i;
    EXPECT_FALSE(pMenu->m_pRootNode->GetChildByName("icontui")->IsVisible());
}

TEST_F(MenuTest, SwitchesToggleTheStoreAndThePicture)
{
    HelloWorld* pMenu = StartMenu();
    ASSERT_NE(pMenu, nullptr);
    SettingsStore& store = SettingsStore::GetInstance();
    TapNode(ButtonOf(pMenu, "btn_sound"));
    // The default passed to each read is the opposite of the expected value, so a key that was
    // never written fails the check.
    EXPECT_TRUE(store.GetBoolForKey("key_sound", false));
    EXPECT_EQ(ButtonOf(pMenu, "btn_sound")->GetNormalPicturePath(), "img/sound_on.png");
    TapNode(ButtonOf(pMenu, "btn_sound"));
    EXPECT_FALSE(store.GetBoolForKey("key_sound", true));
    EXPECT_EQ(ButtonOf(pMenu, "btn_sound")->GetNormalPicturePath(), "img/sound_off.png");

    TapNode(ButtonOf(pMenu, "btn_music"));
    EXPECT_FALSE(store.GetBoolForKey("key_music", true));
    EXPECT_EQ(ButtonOf(pMenu, "btn_music")->GetNormalPicturePath(), "img/music_off.png");
    EXPECT_EQ(ButtonOf(pMenu, "btn_music")->GetPressedPicturePath(), "img/music_off.png");
    TapNode(ButtonOf(pMenu, "btn_music"));
    EXPECT_TRUE(store.GetBoolForKey("key_music", false));
    EXPECT_EQ(ButtonOf(pMenu, "btn_music")->GetNormalPicturePath(), "img/music_on.png");
    // A new menu shows the stored switches.
    store.SetBoolForKey("key_music", false);
    // Only the Director is reset, the store keeps its keys. The frame size has to be set again
    // before the next menu is laid out.
    Director::GetInstance().Reset();
    Director::GetInstance().SetFrameSize(720.0f, 1280.0f);
    pMenu = StartMenu();
    EXPECT_EQ(ButtonOf(pMenu, "btn_music")->GetNormalPicturePath(), "img/music_off.png");
}

TEST_F(MenuTest, RankOpensTheLeaderboard)
{
    HelloWorld* pMenu = StartMenu();
    ASSERT_NE(pMenu, nullptr);
    // Drops the calls made while the menu was built, so the exact comparison below sees the tap
    // alone.
    JavaBridge::GetInstance().ClearCallLog();
    TapNode(ButtonOf(pMenu, "btn_rank"));
    EXPECT_EQ(JavaMethods(), (std::vector<std::string>{"on_Rank"}));
    EXPECT_EQ(Director::GetInstance().GetRunningScene(), pMenu);
}

TEST_F(MenuTest, PuzzlePlaysTheTutorialLevelFirstThenOpensThePacks)
{
    struct Case
    {
        bool bTutorialDone;
        const char* szScene;
    } cases[] = {{false, "GamePlay"}, {true, "SelectPack"}};
    // The order of the cases matters: the first relies on a fresh store without the tutorial key,
    // and the key set by the second stays there.
    for (const Case& c : cases)
    {
        Director::GetInstance().Reset();
        Director::GetInstance().SetFrameSize(720.0f, 1280.0f);
        // Without this the second round would start with the puzzle mode left by the first, and
        // the check after the tap would prove nothing.
        DataManager::GetInstance().m_nGameMode = kGameModeNone;
        if (c.bTutorialDone)
            SettingsStore::GetInstance().SetBoolForKey("puzzle_tutorial", true);
        HelloWorld* pMenu = StartMenu();
        ASSERT_NE(pMenu, nullptr);
        JavaBridge::GetInstance().ClearCallLog();
        TapNode(ButtonOf(pMenu, "btn_puzzle"));
        EXPECT_EQ(DataManager::GetInstance().m_nGameMode, kGameModePuzzle);
        ASSERT_FALSE(JavaMethods().empty());
        // Only the first call is fixed, since building the next scene may add calls of its own.
        EXPECT_EQ(JavaMethods().front(), "on_HideIconAd");
        ASSERT_TRUE(Director::GetInstance().IsInTransition()) << c.szScene;
        // 13 frames are about 0.217 s, enough for the new scene to have become the running one.
        Tick(13);
        const Scene* pNow = Director::GetInstance().GetRunningScene();
        ASSERT_NE(pNow, nullptr);
        // Dereferencing gives the dynamic type. The text of name() depends on the compiler and may
        // be mangled, so the class name is searched for rather than compared.
        const std::string strClass = typeid(*pNow).name();
        EXPECT_NE(strClass.find(c.szScene), std::string::npos) << strClass;
    }
}

TEST_F(MenuTest, ArcadeSetsTheModeBeforeTheSceneIsBuilt)
{
    HelloWorld* pMenu = StartMenu();
    ASSERT_NE(pMenu, nullptr);
    JavaBridge::GetInstance().ClearCallLog();
    TapNode(ButtonOf(pMenu, "btn_arcade"));
    // Checked right after the tap, without a further frame: the mode must not wait for the scene
    // change.
    EXPECT_EQ(DataManager::GetInstance().m_nGameMode, kGameModeArcade);
    const std::vector<std::string> vecCalls = JavaMethods();
    ASSERT_FALSE(vecCalls.empty());
    EXPECT_EQ(vecCalls.front(), "on_HideIconAd");
}

TEST_F(MenuTest, BackAsksTheJavaSideToLeave)
{
    HelloWorld* pMenu = StartMenu();
    ASSERT_NE(pMenu, nullptr);
    JavaBridge::GetInstance().ClearCallLog();
    // A key other than back must not reach the Java side.
    Director::GetInstance().DispatchKeyReleased(42);
    EXPECT_TRUE(JavaMethods().empty());
    Director::GetInstance().DispatchKeyReleased(kKeyBack);
    EXPECT_EQ(JavaMethods(), (std::vector<std::string>{"on_Exit"}));
    // The menu only asks. It keeps running, and leaving is up to the Java side.
    EXPECT_EQ(Director::GetInstance().GetRunningScene(), pMenu);
}
