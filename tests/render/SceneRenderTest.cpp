// The scene graph's drawables through the real renderer: what a player would see.
#include "engine/core/ClippingNode.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "tests/render/RenderFixture.h"

#include <cmath>

namespace
{
class SceneRenderTest : public RenderTest
{
protected:
    void DrawTree(Node& root)
    {
        RenderQueue queue;
        root.Visit(queue, AffineTransform{});
        DrawFrame(queue);
    }
};
} // namespace

TEST_F(SceneRenderTest, GreySpriteReadsBackEqualChannels)
{
    Texture* pColours = MakeTexture("scene-colours", 2, 1, {220, 40, 10, 255, 30, 90, 240, 255});
    auto pRoot = Node::Create();
    Sprite* pGrey = pRoot->AddChild(Sprite::CreateWithTexture(pColours));
    Sprite* pNormal = pRoot->AddChild(Sprite::CreateWithTexture(pColours));
    ASSERT_NE(pGrey, nullptr);
    pGrey->SetGrayscale(true);
    pGrey->SetScale(20.0f); // 40 x 20 world units
    pGrey->SetPosition(30, 30);
    pNormal->SetScale(20.0f);
    pNormal->SetPosition(30, 70);
    DrawTree(*pRoot);
    for (float fX : {14.0f, 46.0f})
    {
        const Pixel p = At(fX, 30);
        EXPECT_TRUE(IsGrey(p)) << "x " << fX << ": " << p.r << "," << p.g << "," << p.b;
        EXPECT_GT(p.r, 20);
    }
    EXPECT_NE(At(14, 30).r, At(46, 30).r) << "different colours keep different luminances";
    const Pixel coloured = At(14, 70);
    EXPECT_FALSE(IsGrey(coloured)) << "a normal sprite keeps its colours";
    pGrey->SetGrayscale(false);
    DrawTree(*pRoot);
    EXPECT_FALSE(IsGrey(At(14, 30))) << "switching back restores the colours";
}

// The tutorial's spotlight: a dim layer inside an inverted clipping node is absent inside the stencil's window
// and present outside it.
TEST_F(SceneRenderTest, InvertedClippingWindowHidesTheDimLayerInsideOnly)
{
    Texture* pWhite = MakeSolidTexture("scene-white", 4, 4, {255, 255, 255, 255});
    auto pRoot = Node::Create();
    pRoot->AddChild(LayerColor::Create({200, 200, 200, 255}, 100, 100));
    auto pStencil = Sprite::CreateWithTexture(pWhite);
    pStencil->SetScale(5.0f); // 20 x 20
    pStencil->SetPosition(60, 40);
    ClippingNode* pClip = pRoot->AddChild(ClippingNode::Create(std::move(pStencil)));
    pClip->SetInverted(true);
    pClip->SetAlphaThreshold(0.05f);
    pClip->AddChild(LayerColor::Create({0, 0, 0, 150}, 100, 100));
    DrawTree(*pRoot);

    const int nDimmed = static_cast<int>(std::lround(200 * (1 - 150 / 255.0)));
    EXPECT_NEAR(At(60, 40).r, 200, 1) << "inside the window";
    EXPECT_NEAR(At(52, 32).r, 200, 1) << "inside, near a corner";
    EXPECT_NEAR(At(47, 40).r, nDimmed, 1) << "just left of the window";
    EXPECT_NEAR(At(60, 53).r, nDimmed, 1) << "just above it";
    EXPECT_NEAR(At(10, 90).r, nDimmed, 1) << "far away";

    pClip->SetInverted(false);
    DrawTree(*pRoot);
    EXPECT_NEAR(At(60, 40).r, nDimmed, 1) << "not inverted: dimmed inside";
    EXPECT_NEAR(At(10, 90).r, 200, 1) << "and clear outside";
}

// 30 degrees clockwise about the centre: sample a grid and compare with the rotated rectangle, staying a little
// away from its edges where filtering and rasterisation may go either way.
TEST_F(SceneRenderTest, RotatedSpriteCoversTheRotatedRectangle)
{
    // Right half red, left half blue, so the direction of turning shows. Sixteen texels keep the filtered seam
    // between the halves narrow (one texel: under 4 world units).
    std::vector<uint8_t> vecTwoTone;
    for (int i = 0; i < 16; ++i)
        vecTwoTone.insert(vecTwoTone.end(), {static_cast<uint8_t>(i < 8 ? 0 : 255), 0,
                                             static_cast<uint8_t>(i < 8 ? 255 : 0), 255});
    Texture* pTwoTone = MakeTexture("scene-two-tone", 16, 1, vecTwoTone);
    auto pRoot = Node::Create();
    Sprite* pSprite = pRoot->AddChild(Sprite::CreateWithTexture(pTwoTone));
    pSprite->SetContentSize(Size(60, 20));
    pSprite->SetPosition(50, 50);
    pSprite->SetRotation(30.0f);
    DrawTree(*pRoot);

    const float fAngle = DegToRad(30.0f);
    int nChecked = 0;
    for (float fY = 1; fY < 100; fY += 2)
        for (float fX = 1; fX < 100; fX += 2)
        {
            // Back into the sprite's frame: undo a clockwise turn by turning counter-clockwise.
            const float fDx = fX - 50, fDy = fY - 50;
            const float fLocalX = fDx * std::cos(fAngle) - fDy * std::sin(fAngle);
            const float fLocalY = fDx * std::sin(fAngle) + fDy * std::cos(fAngle);
            const float fEdge = std::min(30 - std::fabs(fLocalX), 10 - std::fabs(fLocalY));
            if (std::fabs(fEdge) < 1.5f || std::fabs(fLocalX) < 2.5f)
                continue;
            const Pixel p = At(fX + 0.25f, fY + 0.25f);
            ++nChecked;
            if (fEdge < 0)
                ASSERT_EQ(p.r + p.g + p.b, 0) << "outside at " << fX << "," << fY;
            else if (fLocalX > 0)
                ASSERT_GT(p.r, 200) << "red half at " << fX << "," << fY;
            else
                ASSERT_GT(p.b, 200) << "blue half at " << fX << "," << fY;
        }
    EXPECT_GT(nChecked, 2000);
    // Clockwise: the red (right) end dips below the centre line.
    EXPECT_GT(At(70, 40).r, 200);
    EXPECT_EQ(At(70, 62).r, 0);
}

TEST_F(SceneRenderTest, SpritesBatchPerTextureRun)
{
    Texture* pTextures[3] = {MakeSolidTexture("scene-t0", 2, 2, {255, 0, 0, 255}),
                             MakeSolidTexture("scene-t1", 2, 2, {0, 255, 0, 255}),
                             MakeSolidTexture("scene-t2", 2, 2, {0, 0, 255, 255})};
    // Runs: t0 x4, t1 x4, t2 x4, t0 x2, then a colour layer: 5 runs.
    const int kOrder[] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0};
    auto pRoot = Node::Create();
    int i = 0;
    for (int nTexture : kOrder)
    {
        Sprite* pSprite = pRoot->AddChild(Sprite::CreateWithTexture(pTextures[nTexture]));
        pSprite->SetPosition(5.0f + 7.0f * static_cast<float>(i++), 50);
    }
    pRoot->AddChild(LayerColor::Create({255, 255, 255, 40}, 10, 10));
    DrawTree(*pRoot);
    EXPECT_EQ(GetRenderer().GetDrawCalls(), 5);

    // Local order regroups the runs: every t0 sprite to the front makes t0, t1, t2, colour.
    i = 0;
    for (Node* pChild : pRoot->GetChildren())
        if (auto* pSprite = dynamic_cast<Sprite*>(pChild); pSprite && pSprite->GetTexture() == pTextures[0])
            pSprite->SetLocalZOrder(-1);
    DrawTree(*pRoot);
    EXPECT_EQ(GetRenderer().GetDrawCalls(), 4);
}
