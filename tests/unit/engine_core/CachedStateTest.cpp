// State the scene graph keeps between frames so that a frame does not recompute it: the node-to-parent transform,
// a sprite's texture coordinates and the render queue's storage. Each must follow every change that feeds it.

#include "EngineCoreFixture.h"

#include "engine/core/Sprite.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Texture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
void ExpectSameTransform(const AffineTransform& t, const AffineTransform& expected, const std::string& strWhat)
{
    EXPECT_FLOAT_EQ(t.a, expected.a) << strWhat;
    EXPECT_FLOAT_EQ(t.b, expected.b) << strWhat;
    EXPECT_FLOAT_EQ(t.c, expected.c) << strWhat;
    EXPECT_FLOAT_EQ(t.d, expected.d) << strWhat;
    EXPECT_FLOAT_EQ(t.tx, expected.tx) << strWhat;
    EXPECT_FLOAT_EQ(t.ty, expected.ty) << strWhat;
}

void ExpectNearPoint(Vec2 v2, Vec2 v2Expected, const std::string& strWhat)
{
    EXPECT_NEAR(v2.x, v2Expected.x, 1e-3f) << strWhat;
    EXPECT_NEAR(v2.y, v2Expected.y, 1e-3f) << strWhat;
}

void SetUpBase(Node& node)
{
    node.SetContentSize(Size(40.0f, 20.0f));
    node.SetAnchorPoint(Vec2(0.25f, 0.5f));
    node.SetPosition(30.0f, -10.0f);
    node.SetRotation(30.0f);
    node.SetScale(1.5f, 0.5f);
}
} // namespace

// A node whose transform was already worked out, changed afterwards, must agree with a node given the same values
// from scratch: a setter that forgot to drop the cached transform fails here.
TEST(CachedTransform, EveryTransformSetterIsSeen)
{
    struct Case
    {
        const char* szName;
        std::function<void(Node&)> fnChange;
    };
    const Case cases[] = {
        {"SetPosition", [](Node& n) { n.SetPosition(Vec2(-4.0f, 9.0f)); }},
        {"SetPositionX", [](Node& n) { n.SetPositionX(77.0f); }},
        {"SetPositionY", [](Node& n) { n.SetPositionY(-33.0f); }},
        {"SetAnchorPoint", [](Node& n) { n.SetAnchorPoint(Vec2(1.0f, 0.0f)); }},
        {"SetContentSize", [](Node& n) { n.SetContentSize(Size(100.0f, 8.0f)); }},
        {"SetRotation", [](Node& n) { n.SetRotation(-135.0f); }},
        {"SetRotation back to 0", [](Node& n) { n.SetRotation(0.0f); }},
        {"SetScale", [](Node& n) { n.SetScale(3.0f); }},
        {"SetScale x y", [](Node& n) { n.SetScale(-1.0f, 2.0f); }},
        {"SetScaleX", [](Node& n) { n.SetScaleX(0.25f); }},
        {"SetScaleY", [](Node& n) { n.SetScaleY(4.0f); }},
        {"SetIgnoreAnchorPointForPosition", [](Node& n) { n.SetIgnoreAnchorPointForPosition(true); }},
        {"two changes",
         [](Node& n)
         {
             n.SetRotation(90.0f);
             n.SetPosition(1.0f, 2.0f);
         }},
    };
    for (const Case& c : cases)
    {
        auto pCached = Node::Create();
        SetUpBase(*pCached);
        (void)pCached->GetNodeToParentTransform(); // fills the cache
        (void)pCached->GetBoundingBox();
        c.fnChange(*pCached);

        auto pFresh = Node::Create();
        SetUpBase(*pFresh);
        c.fnChange(*pFresh);
        ExpectSameTransform(pCached->GetNodeToParentTransform(), pFresh->GetNodeToParentTransform(), c.szName);
        EXPECT_EQ(pCached->GetBoundingBox(), pFresh->GetBoundingBox()) << c.szName;
    }
}

TEST(CachedTransform, SpritePicturesThatResizeTheNodeAreSeen)
{
    Texture small("small", 10, 10);
    Texture wide("wide", 64, 16);
    auto pSprite = Sprite::CreateWithTexture(&small);
    pSprite->SetPosition(50.0f, 50.0f);
    // Centre anchor: the content size decides where the origin lands.
    ExpectNearPoint(pSprite->ConvertToWorldSpace(Vec2()), Vec2(45.0f, 45.0f), "small");
    pSprite->SetTexture(&wide);
    ExpectNearPoint(pSprite->ConvertToWorldSpace(Vec2()), Vec2(18.0f, 42.0f), "wide");
    pSprite->SetTextureRect(Rect(0.0f, 0.0f, 20.0f, 4.0f));
    ExpectNearPoint(pSprite->ConvertToWorldSpace(Vec2()), Vec2(40.0f, 48.0f), "rect");
}

// World transforms are not cached: a child's conversions follow any ancestor that changes after they were used.
TEST_F(EngineCoreTest, ConversionsAndDrawingFollowAChangedAncestor)
{
    Scene* pScene = RunScene();
    Node* pParent = pScene->AddChild(Node::Create());
    pParent->SetPosition(100.0f, 100.0f);
    Node* pMiddle = pParent->AddChild(Node::Create());
    pMiddle->SetPosition(10.0f, 0.0f);
    Texture texture("t", 4, 4);
    Sprite* pLeaf = pMiddle->AddChild(Sprite::CreateWithTexture(&texture));
    pLeaf->SetAnchorPoint(Vec2());

    RenderQueue queue;
    Director::GetInstance().Render(queue);
    ASSERT_EQ(queue.GetCommands().size(), 1u);
    EXPECT_FLOAT_EQ(queue.GetCommands()[0].quad.v[0].x, 110.0f);
    ExpectNearPoint(pLeaf->ConvertToWorldSpace(Vec2(1.0f, 0.0f)), Vec2(111.0f, 100.0f), "before");

    struct Step
    {
        const char* szName;
        std::function<void()> fnChange;
        Vec2 v2LeafOrigin; // where the leaf's (0, 0) lands in the world afterwards
        Vec2 v2LeafX;      // and its (1, 0)
    };
    const Step steps[] = {
        {"grandparent moves", [&] { pParent->SetPosition(200.0f, 50.0f); }, Vec2(210.0f, 50.0f), Vec2(211.0f, 50.0f)},
        {"grandparent scales", [&] { pParent->SetScale(2.0f); }, Vec2(220.0f, 50.0f), Vec2(222.0f, 50.0f)},
        // A quarter clockwise: the x axis points down.
        {"grandparent turns", [&] { pParent->SetRotation(90.0f); }, Vec2(200.0f, 30.0f), Vec2(200.0f, 28.0f)},
        {"parent moves", [&] { pMiddle->SetPosition(0.0f, 5.0f); }, Vec2(210.0f, 50.0f), Vec2(210.0f, 48.0f)},
        {"grandparent turns back", [&] { pParent->SetRotation(0.0f); }, Vec2(200.0f, 60.0f), Vec2(202.0f, 60.0f)},
    };
    for (const Step& step : steps)
    {
        step.fnChange();
        ExpectNearPoint(pLeaf->ConvertToWorldSpace(Vec2()), step.v2LeafOrigin, step.szName);
        ExpectNearPoint(pLeaf->ConvertToWorldSpace(Vec2(1.0f, 0.0f)), step.v2LeafX, step.szName);
        ExpectNearPoint(pLeaf->ConvertToNodeSpace(step.v2LeafX), Vec2(1.0f, 0.0f), step.szName);
        Director::GetInstance().Render(queue);
        ASSERT_EQ(queue.GetCommands().size(), 1u) << step.szName;
        const QuadVertex& bottomLeft = queue.GetCommands()[0].quad.v[0];
        ExpectNearPoint(Vec2(bottomLeft.x, bottomLeft.y), step.v2LeafOrigin, step.szName);
    }
    Director::GetInstance().Reset(); // the scene goes before its texture
}

// The fast path for opaque white ancestors must give what the full product gives.
TEST(CachedColour, DisplayedColourMatchesTheProductOfTheChain)
{
    struct Look
    {
        uint8_t nOpacity;
        Color3B c3;
    };
    const Color3B white{};
    const std::vector<std::vector<Look>> chains = {
        {{255, white}, {255, white}, {77, Color3B{10, 200, 255}}},
        {{255, white}, {128, white}, {255, white}},
        {{255, Color3B{255, 0, 128}}, {255, white}, {200, Color3B{128, 128, 128}}},
        {{0, white}, {255, white}, {255, white}},
        {{255, white}, {255, white}, {255, white}},
        {{1, Color3B{1, 2, 3}}, {254, Color3B{254, 253, 252}}, {255, white}},
    };
    for (std::size_t n = 0; n < chains.size(); ++n)
    {
        auto pRoot = Node::Create();
        Node* pNode = pRoot.get();
        for (std::size_t i = 0; i < chains[n].size(); ++i)
        {
            if (i > 0) pNode = pNode->AddChild(Node::Create());
            pNode->SetOpacity(chains[n][i].nOpacity);
            pNode->SetColor(chains[n][i].c3);
        }
        float fA = 1.0f, fR = 1.0f, fG = 1.0f, fB = 1.0f;
        for (const Look& look : chains[n])
        {
            fA *= look.nOpacity / 255.0f;
            fR *= look.c3.r / 255.0f;
            fG *= look.c3.g / 255.0f;
            fB *= look.c3.b / 255.0f;
        }
        auto ToByte = [](float f) { return static_cast<uint8_t>(std::lround(f * 255.0f)); };
        const Color4B c4Expected{ToByte(fR), ToByte(fG), ToByte(fB), ToByte(fA)};
        EXPECT_EQ(pNode->GetDisplayedOpacity(), c4Expected.a) << "chain " << n;
        EXPECT_EQ(pNode->GetDisplayedColor(), (Color3B{c4Expected.r, c4Expected.g, c4Expected.b})) << "chain " << n;
        EXPECT_EQ(pNode->GetDisplayedColor4B(), c4Expected) << "chain " << n;
    }
}

// Texture coordinates are worked out when the picture, its part or a flip changes.
TEST_F(EngineCoreTest, SpriteTextureCoordinatesFollowPictureRectAndFlips)
{
    Scene* pScene = RunScene();
    Texture texture("t", 100, 50);
    Texture other("o", 10, 10);
    Texture empty("e", 0, 0);
    Sprite* pSprite = pScene->AddChild(Sprite::Create());
    RenderQueue queue;
    Director::GetInstance().Render(queue);
    EXPECT_TRUE(queue.GetCommands().empty()); // no picture yet

    struct Step
    {
        const char* szName;
        std::function<void()> fnChange;
        float fLeft, fRight, fTop, fBottom; // u of the left edge, ..., v of the bottom edge
    };
    const Step steps[] = {
        {"texture", [&] { pSprite->SetTexture(&texture); }, 0.0f, 1.0f, 0.0f, 1.0f},
        {"rect", [&] { pSprite->SetTextureRect(Rect(25.0f, 10.0f, 50.0f, 20.0f)); }, 0.25f, 0.75f, 0.2f, 0.6f},
        {"flip x", [&] { pSprite->SetFlippedX(true); }, 0.75f, 0.25f, 0.2f, 0.6f},
        {"flip y", [&] { pSprite->SetFlippedY(true); }, 0.75f, 0.25f, 0.6f, 0.2f},
        {"unflip x", [&] { pSprite->SetFlippedX(false); }, 0.25f, 0.75f, 0.6f, 0.2f},
        {"other texture resets the rect", [&] { pSprite->SetTexture(&other); }, 0.0f, 1.0f, 1.0f, 0.0f},
    };
    for (const Step& step : steps)
    {
        step.fnChange();
        Director::GetInstance().Render(queue);
        ASSERT_EQ(queue.GetCommands().size(), 1u) << step.szName;
        const QuadCommand& quad = queue.GetCommands()[0].quad;
        EXPECT_FLOAT_EQ(quad.v[0].u, step.fLeft) << step.szName;
        EXPECT_FLOAT_EQ(quad.v[1].u, step.fRight) << step.szName;
        EXPECT_FLOAT_EQ(quad.v[2].v, step.fTop) << step.szName;
        EXPECT_FLOAT_EQ(quad.v[0].v, step.fBottom) << step.szName;
    }
    pSprite->SetTexture(&empty);
    Director::GetInstance().Render(queue);
    EXPECT_TRUE(queue.GetCommands().empty()); // a picture of no size draws nothing
    Director::GetInstance().Reset(); // the scene goes before its textures
}

namespace
{
// One command of a scripted frame.
struct QueueOp
{
    RenderCommand::eKind kind;
    float fGlobalZ = 0.0f;
    const Texture* pTexture = nullptr;
    bool bInverted = false;
    float fAlphaThreshold = 1.0f;
};

void Play(RenderQueue& queue, const std::vector<QueueOp>& vecOps)
{
    int nQuad = 0;
    for (const QueueOp& op : vecOps)
    {
        switch (op.kind)
        {
        case RenderCommand::eKind::eKindQuad:
        {
            QuadCommand quad;
            quad.pTexture = op.pTexture;
            quad.eProg = op.pTexture != nullptr ? eProgram::eProgramTexture : eProgram::eProgramColor;
            for (int i = 0; i < 4; ++i)
            {
                quad.v[i].x = static_cast<float>(nQuad * 10 + i);
                quad.v[i].y = static_cast<float>(i);
                if (op.pTexture != nullptr) quad.v[i].u = 0.5f; // colour quads keep u, v at 0
                quad.v[i].color = Color4B{static_cast<uint8_t>(nQuad), 2, 3, 4};
            }
            ++nQuad;
            queue.AddQuad(quad, op.fGlobalZ);
            break;
        }
        case RenderCommand::eKind::eKindClipBegin:
            queue.BeginClip(op.bInverted, op.fAlphaThreshold, op.fGlobalZ);
            break;
        case RenderCommand::eKind::eKindClipContent:
            queue.BeginClipContent();
            break;
        case RenderCommand::eKind::eKindClipEnd:
            queue.EndClip();
            break;
        }
    }
}

void ExpectSameCommands(const std::vector<RenderCommand>& vec, const std::vector<RenderCommand>& vecExpected,
                        const std::string& strWhat)
{
    ASSERT_EQ(vec.size(), vecExpected.size()) << strWhat;
    for (std::size_t n = 0; n < vec.size(); ++n)
    {
        const RenderCommand& a = vec[n];
        const RenderCommand& b = vecExpected[n];
        EXPECT_EQ(a.kind, b.kind) << strWhat << " #" << n;
        EXPECT_EQ(a.fGlobalZ, b.fGlobalZ) << strWhat << " #" << n;
        EXPECT_EQ(a.bInverted, b.bInverted) << strWhat << " #" << n;
        EXPECT_EQ(a.fAlphaThreshold, b.fAlphaThreshold) << strWhat << " #" << n;
        EXPECT_EQ(a.quad.pTexture, b.quad.pTexture) << strWhat << " #" << n;
        EXPECT_EQ(a.quad.eProg, b.quad.eProg) << strWhat << " #" << n;
        EXPECT_EQ(a.quad.blend, b.quad.blend) << strWhat << " #" << n;
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(a.quad.v[i].x, b.quad.v[i].x) << strWhat << " #" << n;
            EXPECT_EQ(a.quad.v[i].y, b.quad.v[i].y) << strWhat << " #" << n;
            EXPECT_EQ(a.quad.v[i].u, b.quad.v[i].u) << strWhat << " #" << n;
            EXPECT_EQ(a.quad.v[i].v, b.quad.v[i].v) << strWhat << " #" << n;
            EXPECT_EQ(a.quad.v[i].color, b.quad.v[i].color) << strWhat << " #" << n;
        }
    }
}
} // namespace

// A queue reused frame after frame overwrites last frame's commands in place: whatever the previous frame held
// (more or fewer commands, clips where quads are now, another order), a frame must read exactly as the same frame
// in a new queue, and so must its execution order.
TEST(CachedQueue, AReusedQueueReadsLikeANewOne)
{
    using K = RenderCommand::eKind;
    Texture texture("t", 8, 8);
    const Texture* p = &texture;
    const std::vector<std::vector<QueueOp>> frames = {
        {{K::eKindQuad, 0.0f, p}, {K::eKindQuad, 0.0f, p}, {K::eKindClipBegin, 2.0f, nullptr, true, 0.25f},
         {K::eKindQuad, 0.0f, p}, {K::eKindClipContent}, {K::eKindQuad, -1.0f, p}, {K::eKindQuad, 1.0f, p},
         {K::eKindClipEnd}, {K::eKindQuad, 0.0f, p}},
        // Fewer commands; a clip where a textured quad was, a colour quad where the clip was.
        {{K::eKindClipBegin, 0.0f}, {K::eKindQuad, 0.0f, nullptr}, {K::eKindClipContent}, {K::eKindClipEnd}},
        // Out of global order, no clip.
        {{K::eKindQuad, 3.0f, p}, {K::eKindQuad, 1.0f, nullptr}, {K::eKindQuad, 2.0f, p}},
        // In order again, and more commands than any frame before.
        {{K::eKindQuad, 0.0f, p}, {K::eKindQuad, 0.0f, nullptr}, {K::eKindQuad, 0.0f, p}, {K::eKindQuad, 1.0f, p},
         {K::eKindQuad, 1.0f, nullptr}, {K::eKindQuad, 2.0f, p}, {K::eKindQuad, 2.0f, p}, {K::eKindQuad, 5.0f, p},
         {K::eKindQuad, 5.0f, p}, {K::eKindQuad, 6.0f, p}, {K::eKindQuad, 7.0f, p}},
        {},
        {{K::eKindQuad, 0.0f, p}},
    };
    RenderQueue reused;
    for (std::size_t n = 0; n < frames.size(); ++n)
    {
        const std::string strWhat = "frame " + std::to_string(n);
        reused.Clear();
        Play(reused, frames[n]);
        RenderQueue fresh;
        Play(fresh, frames[n]);
        // The renderer asks for the order first, then the commands.
        std::vector<uint32_t> vecReused, vecFresh;
        reused.FlattenOrder(vecReused);
        fresh.FlattenOrder(vecFresh);
        EXPECT_EQ(vecReused, vecFresh) << strWhat;
        ExpectSameCommands(reused.GetCommands(), fresh.GetCommands(), strWhat);
        ExpectSameCommands(reused.Flatten(), fresh.Flatten(), strWhat + " flattened");
    }
}

// The execution order without clips or global orders is visit order; with either, each scope is sorted.
TEST(CachedQueue, ExecutionOrderWithAndWithoutSorting)
{
    using K = RenderCommand::eKind;
    struct Case
    {
        const char* szName;
        std::vector<QueueOp> vecOps;
        std::vector<uint32_t> vecOrder;
    };
    const std::vector<Case> cases = {
        {"in order", {{K::eKindQuad, 0.0f}, {K::eKindQuad, 0.0f}, {K::eKindQuad, 1.0f}}, {0, 1, 2}},
        {"ties keep visit order", {{K::eKindQuad, 1.0f}, {K::eKindQuad, 0.0f}, {K::eKindQuad, 1.0f}}, {1, 0, 2}},
        {"a later quad lower", {{K::eKindQuad, 0.0f}, {K::eKindQuad, 2.0f}, {K::eKindQuad, -1.0f}}, {2, 0, 1}},
        {"a clip as one unit",
         {{K::eKindQuad, 1.0f}, {K::eKindClipBegin, 0.0f}, {K::eKindQuad, 5.0f}, {K::eKindClipContent},
          {K::eKindQuad, 0.0f}, {K::eKindClipEnd}},
         {1, 2, 3, 4, 5, 0}},
        {"empty", {}, {}},
    };
    RenderQueue queue;
    for (const Case& c : cases)
    {
        queue.Clear();
        Play(queue, c.vecOps);
        std::vector<uint32_t> vecOrder = {99, 98}; // leftovers must go
        queue.FlattenOrder(vecOrder);
        EXPECT_EQ(vecOrder, c.vecOrder) << c.szName;
    }
}
