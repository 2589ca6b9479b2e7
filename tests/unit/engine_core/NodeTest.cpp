// Node geometry and the child list: conversions under rotation and scale, bounding boxes, drawing order, lookup.

#include "EngineCoreFixture.h"

#include "engine/core/Layer.h"
#include "engine/core/Node.h"

#include <cmath>

namespace
{
// Each axis is checked on its own, so a failure names the one that is off. The tolerance absorbs
// the rounding that sine, cosine and single precision bring into rotated points.
void ExpectNear(Vec2 actual, Vec2 expected, float fTolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, fTolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, fTolerance) << "y";
}

void ExpectNear(Rect actual, Rect expected, float fTolerance = 1e-3f)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, fTolerance) << "origin x";
    EXPECT_NEAR(actual.origin.y, expected.origin.y, fTolerance) << "origin y";
    EXPECT_NEAR(actual.size.width, expected.size.width, fTolerance) << "width";
    EXPECT_NEAR(actual.size.height, expected.size.height, fTolerance) << "height";
}

// One row of the conversion table. The same pair of points serves both directions: local to world,
// and world back to local.
struct ConversionCase
{
    // Becomes the suffix of the generated test name, so it has to be unique within the table and
    // may hold only characters that GoogleTest accepts there.
    const char* szName;
    // Degrees, positive clockwise with y pointing up: at 90 the offset (10, 0) from the anchor
    // becomes (0, -10), which puts the point at (100, 90).
    float fRotation;
    float fScaleX;
    float fScaleY;
    Vec2 v2Local;    // a point in the node's space
    Vec2 v2Expected; // where it lies in the world
};

class Conversions : public ::testing::TestWithParam<ConversionCase>
{
};

// A 20 x 10 node anchored at its centre, placed at (100, 100); the local point (20, 5) is the middle of its
// right edge, 10 units right of the anchor.
INSTANTIATE_TEST_SUITE_P(
    Nodes, Conversions,
    ::testing::Values(ConversionCase{"Plain", 0.0f, 1.0f, 1.0f, Vec2(20.0f, 5.0f), Vec2(110.0f, 100.0f)},
                      ConversionCase{"QuarterClockwise", 90.0f, 1.0f, 1.0f, Vec2(20.0f, 5.0f), Vec2(100.0f, 90.0f)},
                      ConversionCase{"QuarterCounterClockwise", -90.0f, 1.0f, 1.0f, Vec2(20.0f, 5.0f),
                                     Vec2(100.0f, 110.0f)},
                      ConversionCase{"HalfTurn", 180.0f, 1.0f, 1.0f, Vec2(20.0f, 5.0f), Vec2(90.0f, 100.0f)},
                      ConversionCase{"ScaledTurned", 90.0f, 2.0f, 3.0f, Vec2(20.0f, 10.0f), Vec2(115.0f, 80.0f)},
                      ConversionCase{"NonUniformScale", 0.0f, 2.0f, 0.5f, Vec2(0.0f, 0.0f), Vec2(80.0f, 97.5f)}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.szName); });

// The expected points follow from four steps: subtract the anchor point, scale, turn, add the
// position. For ScaledTurned, (20, 10) minus (10, 5) is (10, 5), scaled by (2, 3) it is (20, 15),
// a quarter clockwise makes it (15, -20), and the position brings it to (115, 80). Scaling after
// the turn would give a different point, so this row pins the order.
TEST_P(Conversions, NodeToWorldAndBack)
{
    const ConversionCase& param = GetParam();
    auto pNode = Node::Create();
    pNode->SetContentSize(Size(20.0f, 10.0f));
    pNode->SetAnchorPoint(Vec2(0.5f, 0.5f));
    pNode->SetPosition(100.0f, 100.0f);
    pNode->SetRotation(param.fRotation);
    pNode->SetScaleX(param.fScaleX);
    pNode->SetScaleY(param.fScaleY);
    ExpectNear(pNode->ConvertToWorldSpace(param.v2Local), param.v2Expected);
    // The inverse is checked against the table rather than against the result above, so two errors
    // that cancel each other cannot pass.
    ExpectNear(pNode->ConvertToNodeSpace(param.v2Expected), param.v2Local);
    // The anchor always stays on the position.
    ExpectNear(pNode->ConvertToWorldSpace(Vec2(10.0f, 5.0f)), Vec2(100.0f, 100.0f));
}

TEST(NodeGeometry, ConversionsThroughAChainOfParents)
{
    auto pRoot = Node::Create();
    pRoot->SetPosition(50.0f, 0.0f);
    pRoot->SetRotation(90.0f);
    pRoot->SetScale(2.0f);
    // The parent takes ownership and hands back a plain pointer, which is usable only as long as
    // pRoot keeps the child.
    Node* pChild = pRoot->AddChild(Node::Create());
    pChild->SetPosition(10.0f, 0.0f);
    Node* pGrandChild = pChild->AddChild(Node::Create());
    pGrandChild->SetPosition(0.0f, 5.0f);
    pGrandChild->SetRotation(-90.0f);

    // Root: scale 2 then a quarter clockwise, origin at (50, 0).
    ExpectNear(pChild->ConvertToWorldSpace(Vec2(0.0f, 0.0f)), Vec2(50.0f, -20.0f));
    // Worked from the inside out: (0, 5) in the child is (10, 5) in the root, doubled (20, 10),
    // turned clockwise (10, -20), and moved by (50, 0) it is (60, -20).
    ExpectNear(pGrandChild->ConvertToWorldSpace(Vec2(0.0f, 0.0f)), Vec2(60.0f, -20.0f));
    // The grandchild's turn undoes the root's: its x axis points along world x again, twice as long.
    ExpectNear(pGrandChild->ConvertToWorldSpace(Vec2(1.0f, 0.0f)), Vec2(62.0f, -20.0f));
    // A round trip needs no hand-computed values, so it can use arbitrary points, including ones
    // far away from the nodes.
    for (Vec2 v2World : {Vec2(0.0f, 0.0f), Vec2(-13.5f, 77.0f), Vec2(600.0f, 1200.0f)})
        ExpectNear(pGrandChild->ConvertToWorldSpace(pGrandChild->ConvertToNodeSpace(v2World)), v2World);
}

// With the flag set, the position says where the unturned origin lies, while rotation still pivots
// on the anchor. The pivot here is (10 + 50, 10 + 25) = (60, 35), so a half turn carries the
// origin from (10, 10) to (110, 60).
TEST(NodeGeometry, IgnoringTheAnchorForPositionKeepsTurningAboutTheAnchor)
{
    auto pNode = Node::Create();
    pNode->SetContentSize(Size(100.0f, 50.0f));
    pNode->SetAnchorPoint(Vec2(0.5f, 0.5f));
    pNode->SetIgnoreAnchorPointForPosition(true);
    pNode->SetPosition(10.0f, 10.0f);
    ExpectNear(pNode->ConvertToWorldSpace(Vec2(0.0f, 0.0f)), Vec2(10.0f, 10.0f));
    pNode->SetRotation(180.0f);
    ExpectNear(pNode->ConvertToWorldSpace(Vec2(0.0f, 0.0f)), Vec2(110.0f, 60.0f));

    // Layers are positioned by their origin by default; switching the anchor back on centres them.
    Director::GetInstance().Reset();
    // Created after the reset because its size is compared with the director's visible size, which
    // the box below expects to be 720 x 1280.
    auto pLayer = Layer::Create();
    EXPECT_TRUE(pLayer->IsIgnoreAnchorPointForPosition());
    EXPECT_EQ(pLayer->GetContentSize(), Director::GetInstance().GetVisibleSize());
    pLayer->SetIgnoreAnchorPointForPosition(false);
    pLayer->SetPosition(0.0f, 0.0f);
    // The anchor at the centre now lies on (0, 0), so the box reaches half the size to each side.
    ExpectNear(pLayer->GetBoundingBox(), Rect(-360.0f, -640.0f, 720.0f, 1280.0f));
}

TEST(NodeGeometry, BoundingBoxInTheParent)
{
    auto pNode = Node::Create();
    pNode->SetContentSize(Size(80.0f, 70.0f));
    pNode->SetAnchorPoint(Vec2(0.5f, 0.5f));
    ExpectNear(pNode->GetBoundingBox(), Rect(-40.0f, -35.0f, 80.0f, 70.0f));
    // A quarter turn swaps width and height around the anchor.
    pNode->SetRotation(-90.0f);
    ExpectNear(pNode->GetBoundingBox(), Rect(-35.0f, -40.0f, 70.0f, 80.0f));
    pNode->SetScale(0.5f);
    pNode->SetPosition(100.0f, 200.0f);
    // The turned 70 x 80 box is halved to 35 x 40 and centred on the position: 100 - 17.5 = 82.5
    // and 200 - 20 = 180.
    ExpectNear(pNode->GetBoundingBox(), Rect(82.5f, 180.0f, 35.0f, 40.0f));
    pNode->SetScale(1.0f);
    pNode->SetPosition(0.0f, 0.0f);
    pNode->SetRotation(45.0f);
    // At 45 degrees sine and cosine are equal, so both sides of the box come to (80 + 70) *
    // 0.7071, about 106.07. Scale and position were put back first so that only the turn counts.
    const float fExtent = (80.0f + 70.0f) * std::sqrt(0.5f);
    ExpectNear(pNode->GetBoundingBox(), Rect(-fExtent / 2.0f, -fExtent / 2.0f, fExtent, fExtent));
    // Default anchor (0, 0): the box starts at the position.
    auto pPlain = Node::Create();
    pPlain->SetContentSize(Size(10.0f, 20.0f));
    pPlain->SetPosition(5.0f, 6.0f);
    ExpectNear(pPlain->GetBoundingBox(), Rect(5.0f, 6.0f, 10.0f, 20.0f));
}

TEST(NodeTree, ChildrenInDrawingOrderWithStableTies)
{
    auto pRoot = Node::Create();
    // The letters are handed out in insertion order, so the joined names show both the sorting by
    // order and how ties are resolved.
    auto Add = [&](const char* szName, int nZ) { return pRoot->AddChild(Node::Create(), nZ, std::string(szName)); };
    Node* pA = Add("a", 0);
    Add("b", -1);
    Add("c", 0);
    Add("d", 1);
    Add("e", 0);
    Add("f", -1);
    auto Names = [&]
    {
        std::string str;
        for (Node* p : pRoot->GetChildren())
            str += p->GetName();
        return str;
    };
    // Order -1 holds b and f, order 0 holds a, c and e, order 1 holds d; within one order the
    // earlier insertion comes first.
    EXPECT_EQ(Names(), "bfaced");
    pA->SetLocalZOrder(0); // unchanged order: stays where it is
    EXPECT_EQ(Names(), "bfaced");
    pA->SetLocalZOrder(1); // now the newest of order 1
    EXPECT_EQ(Names(), "bfceda");
    EXPECT_EQ(pRoot->GetChildrenCount(), 6u);
}

TEST(NodeTree, LookupByNameTagAndDepthFirst)
{
    auto pRoot = Node::Create();
    Node* pFirst = pRoot->AddChild(Node::Create(), 0, std::string("first"));
    // An integer as third argument sets the tag where a string sets the name; the name follows
    // separately so that this node can be found either way.
    Node* pSecond = pRoot->AddChild(Node::Create(), 1, 42);
    pSecond->SetName("target");
    Node* pDeep =
        pFirst->AddChild(Node::Create(), 0, std::string("inner"))->AddChild(Node::Create(), 0, std::string("target"));
    EXPECT_EQ(pRoot->GetChildByName("first"), pFirst);
    EXPECT_EQ(pRoot->GetChildByName("inner"), nullptr); // direct children only
    EXPECT_EQ(pRoot->GetChildByTag(42), pSecond);
    EXPECT_EQ(pRoot->GetChildByTag(7), nullptr);
    // Depth-first in drawing order: the target inside "first" comes before the later sibling.
    EXPECT_EQ(pRoot->FindChildRecursive("target"), pDeep);
    EXPECT_EQ(pRoot->FindChildRecursive("missing"), nullptr);
    EXPECT_EQ(pDeep->GetParent()->GetParent(), pFirst);
    EXPECT_TRUE(pRoot->IsAncestorOf(pDeep));
    EXPECT_FALSE(pDeep->IsAncestorOf(pRoot.get()));
    // An empty pointer adds nothing and is answered with null.
    EXPECT_EQ(pRoot->AddChild(std::unique_ptr<Node>()), nullptr);
}

// Displayed values combine a node's own value with those of its ancestors, while GetOpacity keeps
// returning what was set. The child shows 128 * 128 / 255, about 64. The grandchild, left at its
// defaults, passes on what it inherits.
TEST(NodeLook, OpacityAndColourCascade)
{
    auto pRoot = Node::Create();
    pRoot->SetOpacity(128);
    pRoot->SetColor(Color3B{255, 128, 0});
    Node* pChild = pRoot->AddChild(Node::Create());
    pChild->SetOpacity(128);
    Node* pGrandChild = pChild->AddChild(Node::Create());
    EXPECT_EQ(pChild->GetOpacity(), 128);
    EXPECT_EQ(pChild->GetDisplayedOpacity(), 64);
    EXPECT_EQ(pGrandChild->GetDisplayedOpacity(), 64);
    EXPECT_EQ(pGrandChild->GetDisplayedColor(), (Color3B{255, 128, 0}));
    // Changing the root after the tree is built must still reach the grandchild.
    pRoot->SetOpacity(0);
    EXPECT_EQ(pGrandChild->GetDisplayedOpacity(), 0);
}

// A node enters when it becomes part of the running scene and exits when it leaves, together with
// its whole subtree. The counters show that each transition fires once.
TEST_F(EngineCoreTest, EnterAndExitFollowTheRunningScene)
{
    struct Probe : Node
    {
        int nEnter = 0;
        int nExit = 0;
        void OnEnter() override
        {
            Node::OnEnter();
            ++nEnter;
        }
        void OnExit() override
        {
            ++nExit;
            Node::OnExit();
        }
    };
    auto pScene = Scene::Create();
    Probe* pProbe = pScene->AddChild(std::make_unique<Probe>());
    EXPECT_FALSE(pProbe->IsRunning());
    // Taken before the move below, which leaves pScene empty.
    Scene* pRaw = pScene.get();
    Director::GetInstance().RunWithScene(std::move(pScene));
    EXPECT_TRUE(pProbe->IsRunning());
    EXPECT_EQ(pProbe->nEnter, 1);
    Node* pLate = pProbe->AddChild(Node::Create());
    EXPECT_TRUE(pLate->IsRunning());
    // Detaching hands ownership to the caller; holding the result keeps the probe and pLate alive
    // until they are added again.
    auto pDetached = pProbe->DetachFromParent();
    EXPECT_EQ(pProbe->nExit, 1);
    EXPECT_FALSE(pLate->IsRunning());
    pRaw->AddChild(std::move(pDetached));
    EXPECT_EQ(pProbe->nEnter, 2);
    EXPECT_TRUE(pLate->IsRunning());
    EXPECT_EQ(pLate->GetScene(), pRaw);
}
} // namespace
