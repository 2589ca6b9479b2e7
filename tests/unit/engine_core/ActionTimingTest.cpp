// Timing of actions and schedules over whole frames: totals such as 1.2 s and 1.3 s must land on the frame that
// completes them, however the frame steps add up in float.

#include "EngineCoreFixture.h"

#include "engine/action/Actions.h"
#include "engine/core/Node.h"
#include "engine/core/Scheduler.h"

#include <cmath>
#include <vector>

namespace
{
struct SequenceCase
{
    // Becomes the last part of the test's name, so gtest needs it to be unique in the table and
    // made of letters, digits and underscores.
    const char* szName;
    std::vector<float> vecDurations;
    float fDelta;
    int nExpectedFrame; // the frame on whose Tick the closing callback runs
};

class SequenceTotals : public EngineCoreTest, public ::testing::WithParamInterface<SequenceCase>
{
};

// The float just below 1/60: a host whose step rounds down must still land on the same frames.
const float kShortFrame = std::nextafter(1.0f / 60.0f, 0.0f);

// The rows differ in where rounding can creep in. Twelve parts of 0.1 s cross eleven joins on the
// way to 1.2 s, so a small error at a join would add up. The zero delay between 1.0 s and 0.3 s
// must not cost a frame of its own: 1.3 s is still frame 78.
INSTANTIATE_TEST_SUITE_P(Frames, SequenceTotals,
                         ::testing::Values(SequenceCase{"MoveThenMove_1_2s", {0.5f, 0.7f}, kFrame, 72},
                                           SequenceCase{"HandLoop_1_3s", {1.0f, 0.3f}, kFrame, 78},
                                           SequenceCase{"ScalePop_0_8s", {0.16f, 0.64f}, kFrame, 48},
                                           SequenceCase{"TwoTurns_0_6s", {0.3f, 0.3f}, kFrame, 36},
                                           SequenceCase{"TwelveTenths_1_2s", std::vector<float>(12, 0.1f), kFrame, 72},
                                           SequenceCase{"ShortFrames_1_2s", {0.5f, 0.7f}, kShortFrame, 72},
                                           SequenceCase{"ThirtyHertz_1_2s", {0.5f, 0.7f}, 1.0f / 30.0f, 36},
                                           SequenceCase{"WithZeroDelay_1_3s", {1.0f, 0.0f, 0.3f}, kFrame, 78}),
                         [](const ::testing::TestParamInfo<SequenceCase>& info)
                         { return std::string(info.param.szName); });

// Chains one move per duration, closes the chain with a callback that notes the current frame,
// then ticks until the callback fires and compares that frame with the table.
TEST_P(SequenceTotals, ClosingCallbackRunsOnTheFrameThatCompletesTheTotal)
{
    const SequenceCase& param = GetParam();
    Scene* pScene = RunScene();
    Node* pNode = pScene->AddChild(Node::Create());

    std::vector<std::unique_ptr<FiniteTimeAction>> vec;
    // Each move ends 10 units further right than the one before, so the final x also shows that
    // the last part was reached: three durations end at 30.
    float fX = 0.0f;
    for (float fDuration : param.vecDurations)
    {
        fX += 10.0f;
        vec.push_back(MoveTo::Create(fDuration, Vec2(fX, 0.0f)));
    }
    // Declared outside the loop because the callback captures it by reference and reads the loop's
    // current value while Tick is running.
    int nFrame = 0;
    int nFiredAt = -1;
    vec.push_back(CallFunc::Create([&] { nFiredAt = nFrame; }));
    pNode->RunAction(Sequence::Create(std::move(vec)));

    // Frames count from 1, so the first Tick is frame 1. The loop ends once the callback has
    // fired. The five spare frames let a late callback report its real frame, and one that does
    // not fire leaves -1, so a failure cannot loop forever.
    for (nFrame = 1; nFrame <= param.nExpectedFrame + 5 && nFiredAt < 0; ++nFrame)
        Director::GetInstance().Tick(param.fDelta);
    EXPECT_EQ(nFiredAt, param.nExpectedFrame);
    // Compared exactly, not within a tolerance: the last move has to finish on its target, not on
    // an interpolated value close to it.
    EXPECT_EQ(pNode->GetPosition(), Vec2(fX, 0.0f));
    // The sequence must be gone in the same Tick that ran its closing callback, not one frame
    // later.
    EXPECT_EQ(pNode->GetNumberOfRunningActions(), 0u);
}

// Uses steps so coarse that one of them spans the end of the first move. Time left over at the
// join has to be spent on the second move at once, otherwise the chain would end late.
TEST_F(EngineCoreTest, SurplusOfOneStepCarriesIntoTheNext)
{
    Scene* pScene = RunScene();
    Node* pNode = pScene->AddChild(Node::Create());
    // 0.25 s steps over 0.3 s + 1.0 s: the second move starts with 0.2 s already spent.
    pNode->RunAction(
        Sequence::Make(MoveTo::Create(0.3f, Vec2(30.0f, 0.0f)), MoveTo::Create(1.0f, Vec2(30.0f, 100.0f))));
    // 0.25 s of the 0.3 s move is 5/6 of the way to x = 30, which is 25.
    Ticks(1, 0.25f);
    EXPECT_NEAR(pNode->GetPositionX(), 25.0f, 1e-4f);
    // Now 0.5 s in all: the first move uses 0.05 s of this step, and the remaining 0.2 s takes the
    // second move to y = 20. Dropping the surplus would leave y at 0.
    Ticks(1, 0.25f);
    EXPECT_FLOAT_EQ(pNode->GetPositionX(), 30.0f);
    EXPECT_NEAR(pNode->GetPositionY(), 20.0f, 1e-3f);
    Ticks(4, 0.25f); // 1.5 s in all
    EXPECT_EQ(pNode->GetPosition(), Vec2(30.0f, 100.0f));
}

// Covers parts without duration both inside a sequence and as an action of their own. They wait
// for the next frame, but then all of them finish within it.
TEST_F(EngineCoreTest, ZeroDurationActionsCompleteOnTheirFirstStep)
{
    Scene* pScene = RunScene();
    Node* pNode = pScene->AddChild(Node::Create());
    std::vector<int> vecOrder;
    // Four parts without duration in a row: the two numbered callbacks stand on either side of the
    // delay and the hide, so seeing both after one tick proves that the whole chain ran through in
    // that tick.
    pNode->RunAction(Sequence::Make(CallFunc::Create([&] { vecOrder.push_back(1); }), DelayTime::Create(0.0f),
                                    Hide::Create(), CallFunc::Create([&] { vecOrder.push_back(2); })));
    // The same zero delay run directly on the node, where no sequence advances it. It must not
    // linger in the count of running actions checked at the end.
    Action* pDelay = pNode->RunAction(DelayTime::Create(0.0f));
    ASSERT_NE(pDelay, nullptr);
    EXPECT_TRUE(vecOrder.empty()); // nothing runs before the frame
    Ticks(1);
    EXPECT_EQ(vecOrder, (std::vector<int>{1, 2}));
    EXPECT_FALSE(pNode->IsVisible());
    EXPECT_EQ(pNode->GetNumberOfRunningActions(), 0u);
}

TEST_F(EngineCoreTest, SpawnLastsAsLongAsItsLongestPartAndEndsEveryPartExactly)
{
    Scene* pScene = RunScene();
    Node* pNode = pScene->AddChild(Node::Create());
    pNode->SetPosition(100.0f, 600.0f);
    int nFrame = 0;
    int nFiredAt = -1;
    // The fly-off of a cleared cell: jump, turn and pop played together, then a callback.
    pNode->RunAction(Sequence::Make(
        Spawn::Make(JumpTo::Create(0.8f, Vec2(400.0f, 100.0f), 370.0f, 1), RotateBy::Create(0.8f, 360.0f),
                    Sequence::Make(ScaleTo::Create(0.16f, 1.2f), ScaleTo::Create(0.64f, 0.5f))),
        CallFunc::Create([&] { nFiredAt = nFrame; })));
    // Runs twelve frames past the expected end, so a part that kept changing the node after frame
    // 48 would show in the values below.
    for (nFrame = 1; nFrame <= 60; ++nFrame)
        Director::GetInstance().Tick(kFrame);
    EXPECT_EQ(nFiredAt, 48);
    EXPECT_EQ(pNode->GetPosition(), Vec2(400.0f, 100.0f));
    // The angle is kept as it accumulates: a full turn from 0 reads 360, not 0.
    EXPECT_FLOAT_EQ(pNode->GetRotation(), 360.0f);
    EXPECT_FLOAT_EQ(pNode->GetScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(pNode->GetScaleY(), 0.5f);
}

// One round lasts 1.3 s, or 78 frames, so the tenth must close on frame 780. Looking at frame 779
// as well catches a period that is too short, and frame 780 one that is too long. Time lost or
// gained at the end of a round would add up over the ten.
TEST_F(EngineCoreTest, RepeatForeverKeepsItsPeriodWithoutDrift)
{
    Scene* pScene = RunScene();
    Node* pNode = pScene->AddChild(Node::Create());
    int nRounds = 0;
    // The tutorial hand: 1.0 s there, 0.3 s back, forever.
    pNode->RunAction(RepeatForever::Create(Sequence::Make(MoveTo::Create(1.0f, Vec2(100.0f, 0.0f)),
                                                          MoveTo::Create(0.3f, Vec2(0.0f, 0.0f)),
                                                          CallFunc::Create([&] { ++nRounds; }))));
    Ticks(779);
    EXPECT_EQ(nRounds, 9);
    Ticks(1);
    EXPECT_EQ(nRounds, 10);
    Ticks(60); // one second into the next round: at the far end (the way back may have begun by a hair)
    EXPECT_NEAR(pNode->GetPositionX(), 100.0f, 1e-3f);
    // A repeating action does not finish by itself, so it still counts as running after ten
    // rounds.
    EXPECT_EQ(pNode->GetNumberOfRunningActions(), 1u);
}

// One action with the values it must give on the way and at its end. The steps are stored as
// functions because the table is built before the test has a node to apply them to.
struct ValueCase
{
    const char* szName;
    // Makes a new action on demand, since the test hands ownership of it to the node.
    std::function<std::unique_ptr<Action>()> fnMake;
    // Sets the node's start values. It has to run before the action does, because the end value of
    // a relative turn and the direction of an absolute one depend on them.
    std::function<void(Node*)> fnPrepare;
    // Checked after 0.5 s of a 1 s action, then after the whole second.
    std::function<void(Node*)> fnCheckHalf;
    std::function<void(Node*)> fnCheckEnd;
};

class IntervalValues : public EngineCoreTest, public ::testing::WithParamInterface<ValueCase>
{
};

// Angles are not wrapped: from 350 to 10 the short way is +20, so the turn passes 360 and ends at
// 370. From 180 to 360 both ways are equally long, and the turn goes upwards through 270. Fades
// round to the nearest byte: half of 255 is 127.5 and reads 128, while 255 to 55 passes 155.
INSTANTIATE_TEST_SUITE_P(
    Actions, IntervalValues,
    ::testing::Values(
        ValueCase{"MoveTo", [] { return MoveTo::Create(1.0f, Vec2(100.0f, -50.0f)); }, [](Node*) {},
                  [](Node* p) { EXPECT_EQ(p->GetPosition(), Vec2(50.0f, -25.0f)); },
                  [](Node* p) { EXPECT_EQ(p->GetPosition(), Vec2(100.0f, -50.0f)); }},
        ValueCase{"JumpToOneHop", [] { return JumpTo::Create(1.0f, Vec2(100.0f, -40.0f), 80.0f, 1); }, [](Node*) {},
                  [](Node* p) { // the top of the hop over the straight line
                      // Halfway along the straight line is (50, -20), and the single hop is at its
                      // full height of 80 there, so y is 60.
                      EXPECT_FLOAT_EQ(p->GetPositionX(), 50.0f);
                      EXPECT_FLOAT_EQ(p->GetPositionY(), -20.0f + 80.0f);
                  },
                  [](Node* p) { EXPECT_EQ(p->GetPosition(), Vec2(100.0f, -40.0f)); }},
        ValueCase{"JumpToTwoHops", [] { return JumpTo::Create(1.0f, Vec2(100.0f, 0.0f), 80.0f, 2); }, [](Node*) {},
                  [](Node* p) { // between the hops: back on the line
                      // With two hops in one second, half a second is where the first lands and
                      // the second starts, so the added height is 0.
                      EXPECT_FLOAT_EQ(p->GetPositionX(), 50.0f);
                      EXPECT_NEAR(p->GetPositionY(), 0.0f, 1e-3f);
                  },
                  [](Node* p) { EXPECT_EQ(p->GetPosition(), Vec2(100.0f, 0.0f)); }},
        ValueCase{"RotateToShortWay", [] { return RotateTo::Create(1.0f, 10.0f); },
                  [](Node* p) { p->SetRotation(350.0f); }, [](Node* p) { EXPECT_FLOAT_EQ(p->GetRotation(), 360.0f); },
                  [](Node* p) { EXPECT_FLOAT_EQ(p->GetRotation(), 370.0f); }},
        ValueCase{"RotateToHalfTurnThenFull", [] { return RotateTo::Create(1.0f, 360.0f); },
                  [](Node* p) { p->SetRotation(180.0f); }, [](Node* p) { EXPECT_FLOAT_EQ(p->GetRotation(), 270.0f); },
                  [](Node* p) { EXPECT_FLOAT_EQ(p->GetRotation(), 360.0f); }},
        ValueCase{"RotateBy", [] { return RotateBy::Create(1.0f, -360.0f); }, [](Node* p) { p->SetRotation(-90.0f); },
                  [](Node* p) { EXPECT_FLOAT_EQ(p->GetRotation(), -270.0f); },
                  [](Node* p) { EXPECT_FLOAT_EQ(p->GetRotation(), -450.0f); }},
        ValueCase{"ScaleToXY", [] { return ScaleTo::Create(1.0f, 2.0f, 0.0f); }, [](Node*) {},
                  [](Node* p)
                  {
                      // Each axis runs from 1 to its own target: x halfway to 2 is 1.5, y halfway
                      // to 0 is 0.5.
                      EXPECT_FLOAT_EQ(p->GetScaleX(), 1.5f);
                      EXPECT_FLOAT_EQ(p->GetScaleY(), 0.5f);
                  },
                  [](Node* p)
                  {
                      EXPECT_FLOAT_EQ(p->GetScaleX(), 2.0f);
                      EXPECT_FLOAT_EQ(p->GetScaleY(), 0.0f);
                  }},
        ValueCase{"FadeTo", [] { return FadeTo::Create(1.0f, 55); }, [](Node*) {},
                  [](Node* p) { EXPECT_EQ(p->GetOpacity(), 155); }, [](Node* p) { EXPECT_EQ(p->GetOpacity(), 55); }},
        ValueCase{"FadeOut", [] { return FadeOut::Create(1.0f); }, [](Node*) {},
                  [](Node* p) { EXPECT_EQ(p->GetOpacity(), 128); }, [](Node* p) { EXPECT_EQ(p->GetOpacity(), 0); }},
        ValueCase{"FadeIn", [] { return FadeIn::Create(1.0f); }, [](Node* p) { p->SetOpacity(0); },
                  [](Node* p) { EXPECT_EQ(p->GetOpacity(), 128); }, [](Node* p) { EXPECT_EQ(p->GetOpacity(), 255); }}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.szName); });

// Prepares the node, starts the action and checks it at 0.5 s and at 1.0 s.
TEST_P(IntervalValues, HalfwayAndEnd)
{
    Scene* pScene = RunScene();
    Node* pNode = pScene->AddChild(Node::Create());
    GetParam().fnPrepare(pNode);
    pNode->RunAction(GetParam().fnMake());
    // 0.25 is exact in float, so two steps make exactly 0.5 s and four exactly 1 s. This allows
    // the table to compare positions for equality.
    Ticks(2, 0.25f);
    GetParam().fnCheckHalf(pNode);
    Ticks(2, 0.25f);
    GetParam().fnCheckEnd(pNode);
    EXPECT_EQ(pNode->GetNumberOfRunningActions(), 0u);
}

// A relative move must add its share of each step to wherever the node is now. At half time x is
// 50 and is pushed to 55; the second half adds 50 more, giving 105, and leaves y at 30. Writing
// start plus progress instead would undo both changes and end at (100, 0).
TEST_F(EngineCoreTest, MoveByAddsToOtherMotion)
{
    Scene* pScene = RunScene();
    Node* pNode = pScene->AddChild(Node::Create());
    pNode->RunAction(MoveBy::Create(1.0f, Vec2(100.0f, 0.0f)));
    Ticks(2, 0.25f);
    pNode->SetPositionY(30.0f); // dragged meanwhile
    pNode->SetPositionX(pNode->GetPositionX() + 5.0f);
    Ticks(2, 0.25f);
    EXPECT_EQ(pNode->GetPosition(), Vec2(105.0f, 30.0f));
}

// The callback stops the very sequence that is running it. The sequence must not go on to its next
// part, and the other action of the node ends with it.
TEST_F(EngineCoreTest, StoppingTheNodesActionsInsideACallbackEndsTheSequenceThere)
{
    Scene* pScene = RunScene();
    Node* pNode = pScene->AddChild(Node::Create());
    bool bLaterRan = false;
    pNode->RunAction(Sequence::Make(CallFunc::Create([pNode] { pNode->StopAllActions(); }),
                                    CallFunc::Create([&] { bLaterRan = true; })));
    // Added after the sequence, so it is stopped before it gets a step: the node is expected to be
    // still at the origin, although one frame of this move would already have shifted it.
    Action* pOther = pNode->RunAction(MoveTo::Create(1.0f, Vec2(50.0f, 0.0f)));
    ASSERT_NE(pOther, nullptr);
    Ticks(3);
    EXPECT_FALSE(bLaterRan);
    EXPECT_EQ(pNode->GetNumberOfRunningActions(), 0u);
    EXPECT_EQ(pNode->GetPosition(), Vec2(0.0f, 0.0f));
}

// Stops one action through its pointer and the other through its tag, then ticks on to show that
// neither still changes the node.
TEST_F(EngineCoreTest, ActionsByTagAndStopAction)
{
    Scene* pScene = RunScene();
    Node* pNode = pScene->AddChild(Node::Create());
    Action* pMove = pNode->RunAction(MoveTo::Create(1.0f, Vec2(100.0f, 0.0f)));
    Action* pTurn = pNode->RunAction(RotateBy::Create(1.0f, 90.0f));
    pTurn->SetTag(7);
    EXPECT_EQ(pNode->GetActionByTag(7), pTurn);
    EXPECT_EQ(pNode->GetNumberOfRunningActions(), 2u);
    pNode->StopAction(pMove);
    pNode->StopActionByTag(7);
    EXPECT_EQ(pNode->GetNumberOfRunningActions(), 0u);
    Ticks(10);
    EXPECT_EQ(pNode->GetPosition(), Vec2(0.0f, 0.0f));
    EXPECT_EQ(pNode->GetRotation(), 0.0f);
}

// Runs a single timer, a repeating timer and a per-frame update side by side for 3000 frames,
// which is 50 s. The single one is due at 1.2 s, so on frame 72; the repeating one fires every 30
// frames, so 100 times.
TEST_F(EngineCoreTest, ScheduledCallbacksKeepExactTime)
{
    Scene* pScene = RunScene();
    Node* pNode = pScene->AddChild(Node::Create());
    int nOnceAt = -1;
    int nFrame = 0;
    int nRepeats = 0;
    std::vector<float> vecUpdates;
    pNode->ScheduleOnce([&](float) { nOnceAt = nFrame; }, 1.2f, "once");
    pNode->Schedule([&](float) { ++nRepeats; }, 0.5f, "every half second");

    // Counts its own Update calls, so the test can tell one call per frame from skipped or doubled
    // ones.
    struct Counter : Node
    {
        int nCalls = 0;
        void Update(float) override { ++nCalls; }
    };
    Counter* pCounter = pScene->AddChild(std::make_unique<Counter>());
    pCounter->ScheduleUpdate();

    for (nFrame = 1; nFrame <= 3000; ++nFrame)
        Director::GetInstance().Tick(kFrame);
    EXPECT_EQ(nOnceAt, 72);
    EXPECT_EQ(nRepeats, 100); // 50 s: no drift over a hundred periods
    EXPECT_EQ(pCounter->nCalls, 3000);
    // A timer that fires once gives up its key afterwards, while the repeating one keeps its key
    // until it is unscheduled.
    EXPECT_FALSE(pNode->IsScheduled("once"));
    EXPECT_TRUE(pNode->IsScheduled("every half second"));
    pCounter->UnscheduleUpdate();
    Ticks(1);
    EXPECT_EQ(pCounter->nCalls, 3000);
}

// An interval of 0 means every frame, and the callback receives the time of that frame. The last
// tick uses a different step, so a fixed 1/60 s passed along would be noticed.
TEST_F(EngineCoreTest, EveryFrameTimerReportsEachFramesTime)
{
    Scene* pScene = RunScene();
    Node* pNode = pScene->AddChild(Node::Create());
    std::vector<float> vecDeltas;
    pNode->Schedule([&](float fDelta) { vecDeltas.push_back(fDelta); }, 0.0f, "every frame");
    Ticks(3);
    Director::GetInstance().Tick(0.05f);
    // Stops the test here if the count is wrong, because the lines below index all four entries.
    ASSERT_EQ(vecDeltas.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(vecDeltas[i], kFrame) << "frame " << i;
    EXPECT_FLOAT_EQ(vecDeltas[3], 0.05f);
}

// Scheduling under a key already in use replaces the earlier callback, and a callback may remove
// its own timer while it is running.
TEST_F(EngineCoreTest, ScheduleMayUnscheduleItselfAndReplaceByKey)
{
    Scene* pScene = RunScene();
    Node* pNode = pScene->AddChild(Node::Create());
    int nFirst = 0;
    int nSecond = 0;
    int nSelf = 0;
    pNode->Schedule([&](float) { ++nFirst; }, 0.0f, "k");
    pNode->Schedule([&](float) { ++nSecond; }, 0.0f, "k"); // replaces the first
    pNode->Schedule(
        [&, pNode](float)
        {
            // Removes the timer from inside its third call; seven more frames follow, and the
            // count must stay at 3.
            if (++nSelf == 3) pNode->Unschedule("self");
        },
        0.0f, "self");
    Ticks(10);
    EXPECT_EQ(nFirst, 0);
    EXPECT_EQ(nSecond, 10);
    EXPECT_EQ(nSelf, 3);
}

// Timers and actions of a node advance only while the node belongs to the running scene. Until
// then they are kept and not dropped, which is why the action still counts as running at the end.
TEST_F(EngineCoreTest, NothingRunsForANodeOutsideTheRunningScene)
{
    RunScene();
    auto pLoose = Node::Create();
    int nCalls = 0;
    pLoose->Schedule([&](float) { ++nCalls; }, 0.0f, "tick");
    // Would be finished after 6 frames, so 20 ticks are ample to show that it does not move.
    pLoose->RunAction(MoveTo::Create(0.1f, Vec2(10.0f, 0.0f)));
    Ticks(20);
    EXPECT_EQ(nCalls, 0);
    EXPECT_EQ(pLoose->GetPosition(), Vec2(0.0f, 0.0f));
    EXPECT_EQ(pLoose->GetNumberOfRunningActions(), 1u);
}
} // namespace
