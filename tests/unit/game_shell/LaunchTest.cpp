// The application object: context attributes, the launch sequence in its order, once per process, and the
// trips to the background and back.

#include "ShellFixture.h"

#include "game/app/AppDelegate.h"
#include "game/scenes/Loading.h"

#include <algorithm>

using namespace ShellTest;

namespace
{
// Runs the launch of an AppDelegate and checks what it sets up, in which order, and how it reacts
// to the background and to a new screen size. SetUp clears the once-per-process flag and wipes the
// search paths, the screen size and the frame interval, so that a check passes only if the launch
// has set them. One test looks into the middle of the launch through a Java backend that takes a
// Snapshot when the first advert call arrives. The last test goes through the Java entry point
// instead of building the application itself.
class LaunchTest : public ShellFixture
{
protected:
    // The base set-up comes first, as it may fill in the values taken away here. The interval of
    // 0.5 is deliberately far from the 1/60 that the launch sets.
    void SetUp() override
    {
        ShellFixture::SetUp();
        AppDelegate::ResetLaunchedForTests();
        FileUtils::GetInstance().ClearSearchPaths(); // the launch adds "res" itself
        g_szScreen = Size(0.0f, 0.0f);
        Director::GetInstance().SetAnimationInterval(0.5f);
    }
    // The flag outlives a test, so it is cleared here too; otherwise a later launch in the same
    // process would do nothing.
    void TearDown() override
    {
        AppDelegate::ResetLaunchedForTests();
        ShellFixture::TearDown();
    }

    // Compares just the end of a path, since what stands before "/res/" depends on where the test
    // runs.
    static bool HasResSearchPath()
    {
        const std::vector<std::string> vec = FileUtils::GetInstance().GetSearchPaths();
        return std::any_of(vec.begin(), vec.end(), [](const std::string& s) { return s.ends_with("/res/"); });
    }
};

// What the world looked like when the Java side heard of the start-up adverts.
struct Snapshot
{
    // These defaults are the opposite of what the test expects, so a snapshot that was not taken
    // cannot pass for a good one.
    bool bTaken = false;
    bool bScene = true;
    bool bSearchPath = true;
    float fScreenWidth = -1.0f;
    int nStartCt = -1;
};
} // namespace

TEST_F(LaunchTest, ContextAttributesAreRgba8Depth24Stencil8)
{
    AppDelegate app;
    // Each of the six values differs from its target, so InitGLContextAttrs has to set them all
    // and cannot rely on what was there.
    Application::SetGLContextAttrs(GLContextAttrs{5, 6, 5, 0, 16, 0});
    app.InitGLContextAttrs();
    const GLContextAttrs attrs = Application::GetGLContextAttrs();
    EXPECT_EQ((std::vector<int>{attrs.red, attrs.green, attrs.blue, attrs.alpha, attrs.depth, attrs.stencil}),
              (std::vector<int>{8, 8, 8, 8, 24, 8}));
}

TEST_F(LaunchTest, StepsRunInOrderAndEndOnTheLoadingScene)
{
    Snapshot atAdverts;
    std::vector<std::string> vecAdverts;
    // This test needs its own backend, because its handlers look at the state of the game at the
    // moment of the call.
    auto pBackend = std::make_unique<NativeBackend>();
    for (const char* szMethod : {"on_FullScreen", "ShowBanner"})
        pBackend->RegisterVoid(kClass, szMethod, "()V",
                               [&, strMethod = std::string(szMethod)](const std::vector<JavaArg>&)
                               {
                                   // The method name is a copy owned by the handler; the other
                                   // captures are references to locals of this test. Both calls
                                   // are noted in order, but only the first one fills the
                                   // snapshot.
                                   vecAdverts.push_back(strMethod);
                                   if (atAdverts.bTaken)
                                       return;
                                   atAdverts.bTaken = true;
                                   atAdverts.bScene = Director::GetInstance().GetRunningScene() != nullptr;
                                   atAdverts.bSearchPath = HasResSearchPath();
                                   atAdverts.fScreenWidth = g_szScreen.width;
                                   atAdverts.nStartCt = SettingsStore::GetInstance().GetIntegerForKey("start_ct", 0);
                               });
    // Has to be in place before the launch, whose first step already calls the Java side.
    JavaBridge::GetInstance().SetBackend(std::move(pBackend));

    AppDelegate app;
    ASSERT_TRUE(app.ApplicationDidFinishLaunching());

    // Step 1 ran before everything else.
    EXPECT_EQ(vecAdverts, (std::vector<std::string>{"on_FullScreen", "ShowBanner"}));
    ASSERT_TRUE(atAdverts.bTaken);
    EXPECT_FALSE(atAdverts.bScene);
    EXPECT_FALSE(atAdverts.bSearchPath);
    EXPECT_EQ(atAdverts.fScreenWidth, 0.0f);
    EXPECT_EQ(atAdverts.nStartCt, 0);

    // The launch keeps its own record of steps, which shows their order even where the end result
    // would not.
    EXPECT_EQ(app.GetLaunchSteps(),
              (std::vector<std::string>{"adverts", "view", "interval", "metrics", "search path", "audio", "levels",
                                        "launch count", "loading scene"}));
    // 1/60 of a second as a float.
    EXPECT_FLOAT_EQ(Director::GetInstance().GetAnimationInterval(), 0.016666668f);
    EXPECT_EQ(g_szScreen, Size(720.0f, 1280.0f));
    EXPECT_TRUE(HasResSearchPath());
    EXPECT_EQ(SettingsStore::GetInstance().GetIntegerForKey("start_ct", 0), 1);
    EXPECT_NE(dynamic_cast<Loading*>(Director::GetInstance().GetRunningScene()), nullptr);
    EXPECT_FALSE(Director::GetInstance().IsInTransition()); // the first scene is shown at once
    // The data model can build the arcade scene the tutorial ends in. Script commands are the hosts' business:
    // the launch registers none.
    EXPECT_TRUE(static_cast<bool>(DataManager::GetInstance().m_fnCreateArcadeScene));
    EXPECT_TRUE(AutomationHooks::GetInstance().GetCommandNames().empty());
    // Nothing beyond the two adverts went to the Java side.
    EXPECT_EQ(JavaMethods(), (std::vector<std::string>{"on_FullScreen", "ShowBanner"}));
}

TEST_F(LaunchTest, LaunchesOncePerProcess)
{
    AppDelegate app;
    ASSERT_TRUE(app.ApplicationDidFinishLaunching());
    Scene* pFirst = Director::GetInstance().GetRunningScene();
    // A repeated launch still reports success but must leave the counter, the scene, the adverts
    // and the search paths as they are.
    EXPECT_TRUE(app.ApplicationDidFinishLaunching());
    EXPECT_EQ(SettingsStore::GetInstance().GetIntegerForKey("start_ct", 0), 1);
    EXPECT_EQ(Director::GetInstance().GetRunningScene(), pFirst);
    EXPECT_EQ(JavaCount("on_FullScreen"), 1);
    const std::vector<std::string> vecSearch = FileUtils::GetInstance().GetSearchPaths();
    // Counts the entries instead of using HasResSearchPath, which would not notice the path being
    // added twice.
    EXPECT_EQ(std::count_if(vecSearch.begin(), vecSearch.end(), [](const std::string& s) { return s.ends_with("/res/"); }),
              1);
}

TEST_F(LaunchTest, BackgroundStopsTheFrameLoopAndForegroundRestartsIt)
{
    AppDelegate app;
    ASSERT_TRUE(app.ApplicationDidFinishLaunching());
    ASSERT_TRUE(Director::GetInstance().IsAnimationRunning());
    app.ApplicationDidEnterBackground();
    EXPECT_FALSE(Director::GetInstance().IsAnimationRunning());
    app.ApplicationWillEnterForeground();
    EXPECT_TRUE(Director::GetInstance().IsAnimationRunning());
}

TEST_F(LaunchTest, AResizeRecomputesTheScreenForTheScenesBuiltAfterIt)
{
    Director::GetInstance().SetFrameSize(720.0f, 1280.0f);
    AppDelegate app;
    ASSERT_TRUE(app.ApplicationDidFinishLaunching());
    ASSERT_EQ(g_szScreen, Size(720.0f, 1280.0f));
    // The smaller of the two scales decides. 1080 / 720 = 1.5 turns 2340 into 1560; 2048 / 1280 =
    // 1.6 turns 1536 into 960. The last case returns to the design size, so nothing may remain
    // from the earlier ones.
    const struct
    {
        Size szFrame;
        Size szScreen;
    } arrCases[] = {
        {Size(1080.0f, 2340.0f), Size(720.0f, 1560.0f)}, // taller: the design width stays
        {Size(1536.0f, 2048.0f), Size(960.0f, 1280.0f)}, // wider: the design height stays
        {Size(720.0f, 1280.0f), Size(720.0f, 1280.0f)},
    };
    for (const auto& c : arrCases)
    {
        // The frame size goes in before the application is told, since the new screen is worked
        // out from it.
        Director::GetInstance().SetFrameSize(c.szFrame.width, c.szFrame.height);
        app.ApplicationScreenSizeChanged();
        EXPECT_EQ(g_szScreen, c.szScreen);
        EXPECT_EQ(Director::GetInstance().GetVisibleSize(), c.szScreen);
    }
}

TEST_F(LaunchTest, JavaSideHookReplacesItsApplication)
{
    LogCapture log;
    // Lowered so that the hook's own log lines are let through to the capture; set back to info
    // after they have been counted.
    Log::SetLevel(eLogLevel::eLogLevelDebug);
    // Both JNI arguments are null, so the hook has to manage without them.
    Java_com_quillo_pentavo_free_MarlMainActivity_nativeCreateApplication(nullptr, nullptr);
    Application* pFirst = GetCreatedApplication();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(Application::GetInstance(), pFirst);
    Java_com_quillo_pentavo_free_MarlMainActivity_nativeCreateApplication(nullptr, nullptr);
    // The new object may lie at the address of the one it replaced, so a comparison with pFirst
    // would prove nothing. The check is that the created and the registered application agree.
    EXPECT_NE(GetCreatedApplication(), nullptr);
    EXPECT_EQ(Application::GetInstance(), GetCreatedApplication());
    EXPECT_NE(dynamic_cast<AppDelegate*>(GetCreatedApplication()), nullptr);
    EXPECT_EQ(log.Count("main: Java_com_quillo_pentavo_free_MarlMainActivity_nativeCreateApplication"), 2);
    Log::SetLevel(eLogLevel::eLogLevelInfo);
    // Releasing must also clear the registered instance, or it would point to a deleted object.
    ReleaseCreatedApplication();
    EXPECT_EQ(GetCreatedApplication(), nullptr);
    EXPECT_EQ(Application::GetInstance(), nullptr);
}
