// Ownership: removed nodes leave at once and are freed at the end of the frame; schedules, actions and listeners
// die with their node; a detached node keeps them for its next parent.

#include "EngineCoreFixture.h"

#include "engine/action/Actions.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Node.h"
#include "engine/core/Scheduler.h"

namespace
{
struct Tracked : Node
{
    bool* pDestroyed = nullptr;
    ~Tracked() override
    {
        if (pDestroyed != nullptr) *pDestroyed = true;
    }
    static std::unique_ptr<Tracked> Make(bool* pDestroyed)
    {
        auto p = std::make_unique<Tracked>();
        p->pDestroyed = pDestroyed;
        return p;
    }
};

TEST_F(EngineCoreTest, ACallbackMayRemoveItsOwnNode)
{
    Scene* pScene = RunScene();
    bool bDestroyed = false;
    Tracked* pNode = pScene->AddChild(Tracked::Make(&bDestroyed), 0, std::string("piece"));
    bool bStillReadable = false;
    bool bLaterStepRan = false;
    pNode->RunAction(Sequence::Make(DelayTime::Create(0.1f),
                                    CallFunc::Create(
                                        [&]
                                        {
                                            pNode->RemoveFromParent();
                                            // Leaves the tree at once, but is still whole.
                                            bStillReadable = pNode->GetName() == "piece" && !pNode->IsRunning() &&
                                                             pNode->GetParent() == nullptr;
                                        }),
                                    CallFunc::Create([&] { bLaterStepRan = true; })));
    Ticks(5);
    EXPECT_FALSE(bDestroyed);
    Ticks(1); // 0.1 s: the callback's frame
    EXPECT_TRUE(bStillReadable);
    EXPECT_FALSE(bLaterStepRan); // a removed node's actions stop with it
    EXPECT_TRUE(bDestroyed);     // freed at the end of that frame
    EXPECT_EQ(pScene->GetChildByName("piece"), nullptr);
    EXPECT_EQ(Director::GetInstance().GetActionManager().GetActionCount(), 0u);
}

TEST_F(EngineCoreTest, RemoveSelfFreesTheNodeAtTheEndOfItsFrame)
{
    Scene* pScene = RunScene();
    bool bDestroyed = false;
    Tracked* pNode = pScene->AddChild(Tracked::Make(&bDestroyed));
    pNode->RunAction(Sequence::Make(MoveTo::Create(0.5f, Vec2(10.0f, 10.0f)), RemoveSelf::Create()));
    Ticks(29);
    EXPECT_FALSE(bDestroyed);
    EXPECT_EQ(pScene->GetChildrenCount(), 1u);
    Ticks(1);
    EXPECT_TRUE(bDestroyed);
    EXPECT_EQ(pScene->GetChildrenCount(), 0u);
}

TEST_F(EngineCoreTest, ActionsSchedulesAndListenersDieWithTheirNode)
{
    Scene* pScene = RunScene();
    Director& director = Director::GetInstance();
    Node* pParent = pScene->AddChild(Node::Create());
    Node* pChild = pParent->AddChild(Node::Create());
    int nCalls = 0;
    pChild->RunAction(RepeatForever::Create(RotateBy::Create(1.0f, 90.0f)));
    pChild->Schedule([&](float) { ++nCalls; }, 0.0f, "count");
    pChild->ScheduleUpdate();
    auto pListener = EventListenerTouchOneByOne::Create();
    pListener->onTouchBegan = [&](Touch*, Event*)
    {
        ++nCalls;
        return true;
    };
    director.GetEventDispatcher().AddListenerWithSceneGraphPriority(std::move(pListener), pChild);
    pParent->RunAction(MoveBy::Create(5.0f, Vec2(1.0f, 0.0f)));
    Ticks(2);
    EXPECT_EQ(nCalls, 2);
    EXPECT_EQ(director.GetActionManager().GetActionCount(), 2u);

    pParent->RemoveFromParent(); // the child goes with it
    EXPECT_EQ(director.GetActionManager().GetActionCount(), 0u);
    EXPECT_EQ(director.GetEventDispatcher().GetListenerCount(), 0u);
    EXPECT_FALSE(director.GetScheduler().IsUpdateScheduled(pChild));
    director.DispatchTouch(0, eTouchPhaseBegan, Vec2(0.0f, 0.0f));
    Ticks(3);
    EXPECT_EQ(nCalls, 2);
}

TEST_F(EngineCoreTest, DestroyingAnOwnedNodeUnregistersEverything)
{
    RunScene();
    Director& director = Director::GetInstance();
    {
        auto pLoose = Node::Create();
        pLoose->RunAction(MoveTo::Create(1.0f, Vec2(1.0f, 1.0f)));
        pLoose->ScheduleOnce([](float) {}, 1.0f, "later");
        director.GetEventDispatcher().AddListenerWithSceneGraphPriority(EventListenerKeyboard::Create(), pLoose.get());
        EXPECT_EQ(director.GetActionManager().GetActionCount(), 1u);
    }
    EXPECT_EQ(director.GetActionManager().GetActionCount(), 0u);
    EXPECT_EQ(director.GetEventDispatcher().GetListenerCount(), 0u);
    Ticks(100); // nothing dangling is stepped
}

TEST_F(EngineCoreTest, DetachedNodeKeepsItsActionsForItsNextParent)
{
    Scene* pScene = RunScene();
    Node* pTray = pScene->AddChild(Node::Create());
    Node* pBoard = pScene->AddChild(Node::Create());
    Node* pCell = pTray->AddChild(Node::Create());
    int nTaps = 0;
    pCell->RunAction(MoveTo::Create(1.0f, Vec2(60.0f, 0.0f)));
    auto pListener = EventListenerTouchOneByOne::Create();
    pListener->onTouchBegan = [&](Touch*, Event*)
    {
        ++nTaps;
        return false;
    };
    Director::GetInstance().GetEventDispatcher().AddListenerWithSceneGraphPriority(std::move(pListener), pCell);
    Ticks(30);

    std::unique_ptr<Node> pOwned = pCell->DetachFromParent();
    ASSERT_EQ(pOwned.get(), pCell);
    EXPECT_EQ(pTray->GetChildrenCount(), 0u);
    Ticks(10); // paused while out of the tree
    EXPECT_NEAR(pCell->GetPositionX(), 30.0f, 1e-3f);
    EXPECT_EQ(pCell->GetNumberOfRunningActions(), 1u);

    pBoard->AddChild(std::move(pOwned), 20);
    EXPECT_EQ(pCell->GetParent(), pBoard);
    EXPECT_EQ(pCell->GetLocalZOrder(), 20);
    Ticks(30);
    EXPECT_EQ(pCell->GetPosition(), Vec2(60.0f, 0.0f));
    Director::GetInstance().DispatchTouch(0, eTouchPhaseBegan, Vec2(0.0f, 0.0f));
    EXPECT_EQ(nTaps, 1);
    EXPECT_EQ(pScene->DetachFromParent(), nullptr); // the scene has no parent to leave
}

TEST_F(EngineCoreTest, NodeDroppedInsideItsOwnCallbackIsSafe)
{
    Scene* pScene = RunScene();
    bool bDestroyed = false;
    Tracked* pNode = pScene->AddChild(Tracked::Make(&bDestroyed));
    bool bLaterStepRan = false;
    pNode->RunAction(Sequence::Make(CallFunc::Create([pNode] { pNode->DetachFromParent().reset(); }),
                                    CallFunc::Create([&] { bLaterStepRan = true; })));
    pNode->Schedule([pNode](float) { pNode->DetachFromParent().reset(); }, 0.0f, "drop");
    Ticks(1); // the schedule drops the node before the actions run
    EXPECT_TRUE(bDestroyed);
    EXPECT_FALSE(bLaterStepRan);
    Ticks(2);
    EXPECT_EQ(Director::GetInstance().GetActionManager().GetActionCount(), 0u);
}

TEST_F(EngineCoreTest, RemoveAllChildrenAndRemoveByNameOrTag)
{
    Scene* pScene = RunScene();
    bool bA = false, bB = false, bC = false;
    pScene->AddChild(Tracked::Make(&bA), 0, std::string("a"));
    pScene->AddChild(Tracked::Make(&bB), 0, 5);
    Node* pHolder = pScene->AddChild(Node::Create());
    pHolder->AddChild(Tracked::Make(&bC));
    pScene->RemoveChildByName("a");
    pScene->RemoveChildByTag(5);
    pHolder->RemoveAllChildren();
    EXPECT_EQ(pScene->GetChildrenCount(), 1u);
    EXPECT_EQ(pHolder->GetChildrenCount(), 0u);
    EXPECT_FALSE(bA || bB || bC);
    EXPECT_EQ(Director::GetInstance().GetGraveyardSize(), 3u);
    Ticks(1);
    EXPECT_TRUE(bA && bB && bC);
}

// A singleton made after the director and its first scene, whose destructor marks it gone, and a scene that talks to it from its own
// destructor, as the game's data model and play scenes do.
bool g_bRegistryGone = false;
struct Registry
{
    ~Registry() { g_bRegistryGone = true; }
    static Registry& GetInstance(bool bNodesGoFirst)
    {
        static Registry s_registry;
        if (bNodesGoFirst) Director::DropSceneGraphAtExit();
        return s_registry;
    }
};
struct ForgettingScene : Scene
{
    ~ForgettingScene() override
    {
        if (g_bRegistryGone) std::_Exit(7); // would write into a destroyed object
    }
};

void ExitWithSceneRunning(bool bNodesGoFirst)
{
    Director& director = Director::GetInstance();
    director.Reset();
    auto pFirst = std::make_unique<Scene>();
    pFirst->Init();
    director.RunWithScene(std::move(pFirst));
    Registry::GetInstance(bNodesGoFirst); // made after the first scene
    auto pScene = std::make_unique<ForgettingScene>();
    pScene->Init();
    director.RunWithScene(std::move(pScene));
    std::exit(0); // no Reset: static teardown takes the scene down
}

TEST(DirectorExitTest, AtExitTheSceneGraphGoesBeforeTheSingletonsItsNodesTalkTo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithSceneRunning(true), testing::ExitedWithCode(0), "");
    // The control: without the hook the director, made first, outlives the singleton.
    EXPECT_EXIT(ExitWithSceneRunning(false), testing::ExitedWithCode(7), "");
}
} // namespace
