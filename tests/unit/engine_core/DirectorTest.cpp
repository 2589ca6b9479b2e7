// Screen metrics, scene replacement at once and through the fade, and the frame-loop switch.

#include "EngineCoreFixture.h"

#include "engine/action/Actions.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/render/RenderQueue.h"

namespace
{
// One row of the table: a frame in pixels, the policy to use and the visible size that must follow
// from a 720x1280 design. With fixed width, 1080x2340 has scale 1080 / 720 = 1.5, so the height is
// 2340 / 1.5 = 1560. With fixed height, 1536x2048 has scale 2048 / 1280 = 1.6, so the width is
// 1536 / 1.6 = 960.
struct MetricsCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores, as GoogleTest demands.
    const char* szName;
    Size szFrame;
    eResolutionPolicy ePolicy;
    // In design units, not pixels.
    Size szVisible;
};

// Adds the table parameter to the shared fixture, which TEST_P needs; the fixture's own set-up and
// tear-down still run for each row.
class ScreenMetrics : public EngineCoreTest, public ::testing::WithParamInterface<MetricsCase>
{
};

// The game picks fixed width when the screen is relatively taller than 9:16, fixed height otherwise.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenMetrics,
    ::testing::Values(MetricsCase{"Tall1080x2340", Size(1080, 2340), eResolutionPolicyFixedWidth, Size(720, 1560)},
                      MetricsCase{"Wide1536x2048", Size(1536, 2048), eResolutionPolicyFixedHeight, Size(960, 1280)},
                      MetricsCase{"Exact720x1280", Size(720, 1280), eResolutionPolicyFixedHeight, Size(720, 1280)},
                      MetricsCase{"Window540x960", Size(540, 960), eResolutionPolicyFixedHeight, Size(720, 1280)}),
    [](const ::testing::TestParamInfo<MetricsCase>& info) { return std::string(info.param.szName); });

TEST_P(ScreenMetrics, VisibleSizeFollowsThePolicy)
{
    Director& director = Director::GetInstance();
    director.SetFrameSize(GetParam().szFrame.width, GetParam().szFrame.height);
    director.SetDesignResolutionSize(720.0f, 1280.0f, GetParam().ePolicy);
    EXPECT_EQ(director.GetVisibleSize(), GetParam().szVisible);
    EXPECT_EQ(director.GetWinSize(), GetParam().szVisible);
    EXPECT_EQ(director.GetVisibleOrigin(), Vec2(0.0f, 0.0f));
    // The policy stretches the visible size only; the design size reads back exactly as it was
    // set.
    EXPECT_EQ(director.GetDesignResolutionSize(), Size(720.0f, 1280.0f));
    // Frame pixels (top-left origin) map onto the visible world (bottom-left origin).
    const Vec2 v2TopRight = director.ConvertFramePixelToWorld(Vec2(GetParam().szFrame.width, 0.0f));
    // The y axis turns over on the way: frame pixel (1080, 0) is the top right corner of the tall
    // screen and must come out as world (720, 1560). The tolerance leaves room for the division by
    // the scale.
    EXPECT_NEAR(v2TopRight.x, GetParam().szVisible.width, 1e-3f);
    EXPECT_NEAR(v2TopRight.y, GetParam().szVisible.height, 1e-3f);
    const Vec2 v2BottomLeft = director.ConvertFramePixelToWorld(Vec2(0.0f, GetParam().szFrame.height));
    EXPECT_NEAR(v2BottomLeft.x, 0.0f, 1e-3f);
    EXPECT_NEAR(v2BottomLeft.y, 0.0f, 1e-3f);
    // Scenes made now fill the visible screen.
    EXPECT_EQ(Scene::Create()->GetContentSize(), GetParam().szVisible);
}

// A resize keeps the running scene's layout: shown whole at the largest scale that fits, centred, and touches
// mapped through the same view; a scene built afterwards fills the new frame.
TEST_F(EngineCoreTest, ASceneBuiltBeforeAResizeIsShownWholeAndCentred)
{
    // The starting point is a frame of exactly the design size, so the scene is laid out as
    // 720x1280 and its view covers the frame at scale 1.
    Director& director = Director::GetInstance();
    director.SetFrameSize(720.0f, 1280.0f);
    director.SetDesignResolutionSize(720.0f, 1280.0f, eResolutionPolicyFixedHeight);
    director.RunWithScene(Scene::Create());
    EXPECT_EQ(director.GetSceneView().rcPixels, Rect(0.0f, 0.0f, 720.0f, 1280.0f));

    // One resize, applied while the 720x1280 scene keeps running. The policy is given per row
    // because the caller chooses it from the shape of the frame; the old scene must fit whole
    // under either one.
    struct Turn
    {
        Size szFrame;
        eResolutionPolicy ePolicy;
        // Where the scene lands in the frame, in pixels counted from the bottom left. For 1280x720
        // the scale is the smaller of 1280 / 720 and 720 / 1280, that is 0.5625; the width is 720
        // * 0.5625 = 405 and the left bar (1280 - 405) / 2 = 437.5, expected as the whole pixel
        // 437. For 720x1152 the scale is 0.9, giving 648 pixels and bars of 36.
        Rect rcPixels;
    };
    // Landscape (bars left and right), a tenth less height, a tenth more height (bars above and below).
    for (const Turn& turn : {Turn{Size(1280, 720), eResolutionPolicyFixedHeight, Rect(437, 0, 405, 720)},
                             Turn{Size(720, 1152), eResolutionPolicyFixedHeight, Rect(36, 0, 648, 1152)},
                             Turn{Size(720, 1408), eResolutionPolicyFixedWidth, Rect(0, 64, 720, 1280)}})
    {
        // Names the frame size in a failure message, since all turns share the same checks.
        SCOPED_TRACE(std::to_string(static_cast<int>(turn.szFrame.width)) + "x" +
                     std::to_string(static_cast<int>(turn.szFrame.height)));
        director.SetFrameSize(turn.szFrame.width, turn.szFrame.height);
        director.SetDesignResolutionSize(720.0f, 1280.0f, turn.ePolicy);
        const SceneView view = director.GetSceneView();
        // The world size stays that of the layout the scene was built with; only the pixel
        // rectangle changes.
        EXPECT_EQ(view.szWorld, Size(720.0f, 1280.0f));
        EXPECT_EQ(view.rcPixels, turn.rcPixels);
        // Frame pixels from the top-left: the frame's centre is the scene's centre, the view's corners its corners.
        const Vec2 v2Centre = director.ConvertFramePixelToWorld(Vec2(turn.szFrame.width, turn.szFrame.height) * 0.5f);
        // One unit of slack is needed for the dropped half pixel: in the landscape turn the centre
        // is pixel 640, and (640 - 437) / 0.5625 is about 360.9, not 360.
        EXPECT_NEAR(v2Centre.x, 360.0f, 1.0f);
        EXPECT_NEAR(v2Centre.y, 640.0f, 1.0f);
        // The view rectangle counts y upwards while the conversion takes y downwards from the top,
        // so the top edge has to be turned over. For 720x1408 the rectangle ends at 64 + 1280 =
        // 1344, which is 1408 - 1344 = 64 pixels from the top.
        const float fTop = turn.szFrame.height - turn.rcPixels.GetMaxY();
        const Vec2 v2TopLeft = director.ConvertFramePixelToWorld(Vec2(turn.rcPixels.GetMinX(), fTop));
        EXPECT_NEAR(v2TopLeft.x, 0.0f, 1e-3f);
        EXPECT_NEAR(v2TopLeft.y, 1280.0f, 1e-3f);
        const Vec2 v2BottomRight = director.ConvertFramePixelToWorld(
            Vec2(turn.rcPixels.GetMaxX(), turn.szFrame.height - turn.rcPixels.GetMinY()));
        EXPECT_NEAR(v2BottomRight.x, 720.0f, 1e-3f);
        EXPECT_NEAR(v2BottomRight.y, 0.0f, 1e-3f);
    }

    // The next scene is laid out for the frame it is built in and fills it.
    director.ReplaceScene(Scene::Create());
    // The last turn left a 720x1408 frame with fixed width, so the new scene is 1408 units high at
    // scale 1 and the bars are gone.
    EXPECT_EQ(director.GetSceneView().szWorld, Size(720.0f, 1408.0f));
    EXPECT_EQ(director.GetSceneView().rcPixels, Rect(0.0f, 0.0f, 720.0f, 1408.0f));
    EXPECT_EQ(director.ConvertFramePixelToWorld(Vec2(0.0f, 0.0f)), Vec2(0.0f, 1408.0f));
}

TEST_F(EngineCoreTest, BadMetricsAreIgnored)
{
    Director& director = Director::GetInstance();
    int nLines = 0;
    // The sink counts lines into a local variable, so it is taken away again before that variable
    // goes out of scope.
    Log::SetSink([&](eLogLevel, const std::string&, const std::string&) { ++nLines; });
    director.SetFrameSize(0.0f, 100.0f);
    director.SetDesignResolutionSize(-1.0f, 1280.0f, eResolutionPolicyFixedWidth);
    director.SetAnimationInterval(0.0f);
    Log::SetSink(nullptr);
    EXPECT_EQ(nLines, 3); // one line for each
    // The values the fixture started with are still in force: none of the refused calls changed a
    // part of the metrics.
    EXPECT_EQ(director.GetVisibleSize(), Size(720.0f, 1280.0f));
    EXPECT_FLOAT_EQ(director.GetAnimationInterval(), 1.0f / 60.0f);
    // A valid interval is still accepted, which shows that the zero above was refused for its
    // value.
    director.SetAnimationInterval(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(director.GetAnimationInterval(), 1.0f / 30.0f);
}

// A scene that reports its life to flags owned by the test.
struct ProbeScene : Scene
{
    // Null means that nobody wants the report. The scene only writes through the pointer and does
    // not own the flag.
    bool* pDestroyed = nullptr;
    int* pTransitionsFinished = nullptr;
    ~ProbeScene() override
    {
        if (pDestroyed != nullptr) *pDestroyed = true;
    }
    void OnEnterTransitionDidFinish() override
    {
        // The base class goes first, so the count rises only after the scene has done its own work
        // for the end of a transition.
        Scene::OnEnterTransitionDidFinish();
        if (pTransitionsFinished != nullptr) ++*pTransitionsFinished;
    }
    // Does by hand what a factory does, construct and then Init, because the result has to be a
    // ProbeScene. The pointers are set after Init, so nothing that happens inside Init can be
    // reported.
    static std::unique_ptr<ProbeScene> Make(bool* pDestroyed, int* pFinished = nullptr)
    {
        auto p = std::make_unique<ProbeScene>();
        p->Init();
        p->pDestroyed = pDestroyed;
        p->pTransitionsFinished = pFinished;
        return p;
    }
};

TEST_F(EngineCoreTest, ReplaceSceneAtOnceFreesTheOldSceneAtTheEndOfTheFrame)
{
    Director& director = Director::GetInstance();
    bool bOldDestroyed = false;
    bool bNewDestroyed = false;
    director.RunWithScene(ProbeScene::Make(&bOldDestroyed));
    Scene* pOld = director.GetRunningScene();
    EXPECT_TRUE(pOld->IsRunning());
    EXPECT_TRUE(director.IsAnimationRunning());

    auto pNew = ProbeScene::Make(&bNewDestroyed);
    // Taken before the move below, which leaves pNew empty; later checks compare addresses with
    // it.
    Scene* pNewRaw = pNew.get();
    director.ReplaceScene(std::move(pNew));
    // The swap happens inside the call, with no tick needed; only the freeing of the old scene
    // waits.
    EXPECT_EQ(director.GetRunningScene(), pNewRaw);
    EXPECT_TRUE(pNewRaw->IsRunning());
    EXPECT_FALSE(bOldDestroyed); // still readable by whoever called us
    // Reading pOld is valid here only because the director still holds the old scene. After the
    // next tick the pointer dangles and must not be used.
    EXPECT_FALSE(pOld->IsRunning());
    director.Tick(kFrame);
    EXPECT_TRUE(bOldDestroyed);
    EXPECT_FALSE(bNewDestroyed);
    int nLines = 0;
    Log::SetSink([&](eLogLevel, const std::string&, const std::string&) { ++nLines; });
    director.ReplaceScene(nullptr); // ignored, with a line
    Log::SetSink(nullptr);
    EXPECT_EQ(nLines, 1);
    EXPECT_EQ(director.GetRunningScene(), pNewRaw);
}

TEST_F(EngineCoreTest, FadeSwapsAtHalfTimeAndEndsAtFullTime)
{
    // The fade lasts 0.4 s, which is 24 frames of kFrame. The swap belongs to frame 12 and the end
    // to frame 24, and the test looks at the frame before each as well, so being one frame off in
    // either direction fails.
    Director& director = Director::GetInstance();
    bool bOldDestroyed = false;
    bool bNewDestroyed = false;
    int nNewFinished = 0;
    director.RunWithScene(ProbeScene::Make(&bOldDestroyed));
    Scene* pOld = director.GetRunningScene();
    auto pNew = ProbeScene::Make(&bNewDestroyed, &nNewFinished);
    ProbeScene* pNewRaw = pNew.get();
    // An action set up while building the new scene waits for it to run.
    Node* pMover = pNewRaw->AddChild(Node::Create());
    // Sixty units in one second is one unit a frame, so the x position below reads directly as the
    // number of frames the action has run.
    pMover->RunAction(MoveTo::Create(1.0f, Vec2(60.0f, 0.0f)));

    director.ReplaceSceneWithFade(std::move(pNew), 0.4f);
    EXPECT_TRUE(director.IsInTransition());
    // Eleven frames are about 0.183 s, just short of the swap. ASSERT stops at the first wrong
    // frame and names it.
    for (int nFrame = 1; nFrame <= 11; ++nFrame)
    {
        director.Tick(kFrame);
        ASSERT_EQ(director.GetRunningScene(), pOld) << "frame " << nFrame;
        ASSERT_FALSE(bOldDestroyed) << "frame " << nFrame;
    }
    EXPECT_FALSE(pNewRaw->IsRunning());
    EXPECT_EQ(pMover->GetPositionX(), 0.0f);

    director.Tick(kFrame); // 0.2 s: the swap
    EXPECT_EQ(director.GetRunningScene(), pNewRaw);
    EXPECT_TRUE(pNewRaw->IsRunning());
    // Unlike a direct replacement made between frames, the swap happens inside a tick, so the old
    // scene is already gone when that tick returns.
    EXPECT_TRUE(bOldDestroyed);
    EXPECT_TRUE(director.IsInTransition());
    // Running and finished are two separate moments: the new scene runs from the swap on, but is
    // told that the transition is over only when the fade ends.
    EXPECT_EQ(nNewFinished, 0);

    for (int nFrame = 13; nFrame <= 23; ++nFrame)
        director.Tick(kFrame);
    EXPECT_TRUE(director.IsInTransition());
    director.Tick(kFrame); // 0.4 s
    EXPECT_FALSE(director.IsInTransition());
    EXPECT_EQ(nNewFinished, 1);
    EXPECT_FALSE(bNewDestroyed);
    // The action ran from the swap on: 12 frames of its second.
    EXPECT_NEAR(pMover->GetPositionX(), 12.0f, 1e-3f);
    // Neither the scene nor its plain node draws anything, so a command in the queue could only
    // come from the fade.
    RenderQueue queue;
    director.Render(queue);
    EXPECT_TRUE(queue.GetCommands().empty()); // no overlay left
}

TEST_F(EngineCoreTest, FadeStartedInsideAFrameSwapsAsManyFramesLater)
{
    // The loading scene switches from its timer: the fade must not count the frame it was started in.
    Director& director = Director::GetInstance();
    director.RunWithScene(Scene::Create());
    Scene* pOld = director.GetRunningScene();
    auto pNew = Scene::Create();
    Scene* pNewRaw = pNew.get();
    // The lambda takes the scene out of this pointer by reference. That works for a single call
    // only, which ScheduleOnce provides.
    std::unique_ptr<Scene> pHeld = std::move(pNew);
    pOld->ScheduleOnce([&](float) { director.ReplaceSceneWithFade(std::move(pHeld), 0.4f); }, 0.5f, "switch");
    Ticks(30); // the timer fires on frame 30
    // The counts below start from this frame, so the test stops here if the timer fired at another
    // time.
    ASSERT_TRUE(director.IsInTransition());
    // The fade began in frame 30. The old scene stays through frame 41, the swap comes in frame 42
    // and the end in frame 54: 12 and 24 frames later, as for a fade started between frames.
    // Counting frame 30 itself would bring the swap one frame early.
    Ticks(11);
    EXPECT_EQ(director.GetRunningScene(), pOld);
    Ticks(1);
    EXPECT_EQ(director.GetRunningScene(), pNewRaw);
    Ticks(11);
    EXPECT_TRUE(director.IsInTransition());
    Ticks(1);
    EXPECT_FALSE(director.IsInTransition());
}

TEST_F(EngineCoreTest, InputIsIgnoredDuringAFadeExceptTouchesAlreadyClaimed)
{
    // No frame is ticked in this test, so the old scene is still running throughout. What is
    // dropped is dropped because of the fade, not because the listeners' scene has gone.
    Director& director = Director::GetInstance();
    director.RunWithScene(Scene::Create());
    Scene* pOld = director.GetRunningScene();
    int nBegan = 0;
    int nEnded = 0;
    int nKeys = 0;
    auto pTouch = EventListenerTouchOneByOne::Create();
    pTouch->onTouchBegan = [&](Touch*, Event*)
    {
        ++nBegan;
        // Returning true claims the touch, and with it the right to its later phases.
        return true;
    };
    pTouch->onTouchEnded = [&](Touch*, Event*) { ++nEnded; };
    director.GetEventDispatcher().AddListenerWithSceneGraphPriority(std::move(pTouch), pOld);
    auto pKeys = EventListenerKeyboard::Create();
    pKeys->onKeyReleased = [&](int, Event*) { ++nKeys; };
    director.GetEventDispatcher().AddListenerWithSceneGraphPriority(std::move(pKeys), pOld);

    director.DispatchTouch(0, eTouchPhaseBegan, Vec2(1.0f, 1.0f)); // a button pressed before the fade
    director.ReplaceSceneWithFade(Scene::Create(), 0.4f);
    // Touch 0 was claimed before the fade and still gets its end, so a pressed button is released.
    // Touch 1 is new and the key has no earlier claim; neither reaches its listener.
    director.DispatchTouch(0, eTouchPhaseEnded, Vec2(1.0f, 1.0f));
    director.DispatchTouch(1, eTouchPhaseBegan, Vec2(1.0f, 1.0f));
    director.DispatchKeyReleased(kKeyBack);
    EXPECT_EQ(nBegan, 1);
    EXPECT_EQ(nEnded, 1);
    EXPECT_EQ(nKeys, 0);
}

TEST_F(EngineCoreTest, AFadeDuringAFadeSupersedesThePendingScene)
{
    Director& director = Director::GetInstance();
    bool bFirstDestroyed = false;
    bool bSecondDestroyed = false;
    director.RunWithScene(Scene::Create());
    director.ReplaceSceneWithFade(ProbeScene::Make(&bFirstDestroyed), 0.4f);
    // Well before the swap at frame 12, so the first scene is still waiting when the second fade
    // arrives.
    Ticks(3);
    auto pSecond = ProbeScene::Make(&bSecondDestroyed);
    Scene* pSecondRaw = pSecond.get();
    director.ReplaceSceneWithFade(std::move(pSecond), 0.4f);
    // More than the 24 frames of a whole fade, enough even if the second one starts from the
    // beginning.
    Ticks(30);
    EXPECT_TRUE(bFirstDestroyed); // never shown
    EXPECT_EQ(director.GetRunningScene(), pSecondRaw);
    EXPECT_FALSE(director.IsInTransition());
}

TEST_F(EngineCoreTest, FadeWithoutARunningSceneShowsTheNewSceneAfterHalfTime)
{
    Director& director = Director::GetInstance();
    // Stopped first, so that the running loop seen below can only be the work of the fade call.
    director.StopAnimation();
    auto pScene = Scene::Create();
    Scene* pRaw = pScene.get();
    director.ReplaceSceneWithFade(std::move(pScene), 0.4f);
    EXPECT_TRUE(director.IsAnimationRunning()); // the frame loop is started
    EXPECT_EQ(director.GetRunningScene(), nullptr);
    // The first half passes even with nothing to darken: the scene appears at frame 12 and the
    // fade ends at frame 24, as with an old scene present.
    Ticks(12);
    EXPECT_EQ(director.GetRunningScene(), pRaw);
    Ticks(12);
    EXPECT_FALSE(director.IsInTransition());
}

TEST_F(EngineCoreTest, LifecycleStopsAndStartsTheAnimation)
{
    Director& director = Director::GetInstance();
    director.RunWithScene(Scene::Create());
    EXPECT_TRUE(director.IsAnimationRunning());
    director.StopAnimation();
    EXPECT_FALSE(director.IsAnimationRunning());
    director.StartAnimation();
    EXPECT_TRUE(director.IsAnimationRunning());
    // The total frames and time must match these three ticks exactly, so starting and stopping the
    // loop adds nothing to either.
    Ticks(3);
    EXPECT_EQ(director.GetTotalFrames(), 3u);
    EXPECT_NEAR(director.GetTotalTime(), 3.0 * kFrame, 1e-9);
}

TEST_F(EngineCoreTest, ResetDropsEverything)
{
    Director& director = Director::GetInstance();
    bool bDestroyed = false;
    director.RunWithScene(ProbeScene::Make(&bDestroyed));
    Scene* pScene = director.GetRunningScene();
    // An endless action, a timer and a listener all hang on the scene; none of them would end by
    // itself, so empty counts afterwards are due to the reset.
    pScene->RunAction(RepeatForever::Create(RotateBy::Create(1.0f, 90.0f)));
    pScene->Schedule([](float) {}, 0.0f, "tick");
    auto pListener = EventListenerKeyboard::Create();
    director.GetEventDispatcher().AddListenerWithSceneGraphPriority(std::move(pListener), pScene);
    // Moves the visible size to 720x1560, so that 720x1280 after the reset proves the metrics were
    // restored and not merely left alone.
    director.SetFrameSize(1080.0f, 2340.0f);
    director.SetDesignResolutionSize(720.0f, 1280.0f, eResolutionPolicyFixedWidth);
    director.Reset();
    EXPECT_TRUE(bDestroyed);
    EXPECT_EQ(director.GetRunningScene(), nullptr);
    EXPECT_EQ(director.GetActionManager().GetActionCount(), 0u);
    EXPECT_EQ(director.GetEventDispatcher().GetListenerCount(), 0u);
    EXPECT_EQ(director.GetVisibleSize(), Size(720.0f, 1280.0f));
}
} // namespace

// What the launch's "menu drawn" mark relies on: a call waits for a drawn frame (ticks alone do not run it), runs
// once, and a reset drops calls still waiting.
TEST_F(EngineCoreTest, AfterFrameDrawnCallsRunOnceAfterTheDrawAndNotFromTicks)
{
    // The test itself calls RunAfterFrameDrawnCalls in the place of a drawn frame, which keeps it
    // independent of a real renderer.
    Director& director = Director::GetInstance();
    int nCalls = 0;
    director.CallAfterFrameDrawn([&nCalls] { ++nCalls; });
    EXPECT_TRUE(director.HasAfterFrameDrawnCalls());
    Ticks(3);
    EXPECT_EQ(nCalls, 0);
    director.RunAfterFrameDrawnCalls();
    // The second run finds an empty list: a call is removed when it runs, so the count stays at 1.
    director.RunAfterFrameDrawnCalls();
    EXPECT_EQ(nCalls, 1);
    EXPECT_FALSE(director.HasAfterFrameDrawnCalls());
    director.CallAfterFrameDrawn([&nCalls] { ++nCalls; });
    director.Reset();
    EXPECT_FALSE(director.HasAfterFrameDrawnCalls());
    // Shows that the reset dropped the waiting call without running it, either then or now.
    director.RunAfterFrameDrawnCalls();
    EXPECT_EQ(nCalls, 1);
}
