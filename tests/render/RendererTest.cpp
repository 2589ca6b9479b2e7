// The renderer against hand-built queues: programs, orientation, projection, blending, batching, clipping.
#include "engine/render/Image.h"
#include "engine/render/PngWriter.h"
#include "tests/render/RenderFixture.h"

#include <cmath>

namespace
{
// 2x2 picture: top-left red, top-right green, bottom-left blue, bottom-right white.
std::vector<uint8_t> CornerPixels()
{
    return {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
}

void ExpectNear(const Pixel& p, Pixel expected, int nTolerance, const char* szWhere)
{
    EXPECT_NEAR(p.r, expected.r, nTolerance) << szWhere;
    EXPECT_NEAR(p.g, expected.g, nTolerance) << szWhere;
    EXPECT_NEAR(p.b, expected.b, nTolerance) << szWhere;
}
} // namespace

TEST_F(RenderTest, PictureKeepsItsOrientationAndFillsTheProjectedRectangle)
{
    Texture* pCorners = MakeTexture("corners", 2, 2, CornerPixels());
    ASSERT_NE(pCorners, nullptr);
    ASSERT_NE(pCorners->GetName(), 0u) << "textures reach GL once the renderer is up";
    RenderQueue queue;
    // The right half of the visible area, upper half: world (50..100, 50..100).
    queue.AddQuad(Quad(50, 50, 50, 50, pCorners), 0);
    DrawFrame(queue);
    ExpectNear(At(55, 95), {255, 0, 0, 255}, 2, "top-left of the picture at the top-left of the quad");
    ExpectNear(At(95, 95), {0, 255, 0, 255}, 2, "top-right");
    ExpectNear(At(55, 55), {0, 0, 255, 255}, 2, "bottom-left");
    ExpectNear(At(95, 55), {255, 255, 255, 255}, 2, "bottom-right");
    ExpectNear(At(45, 75), {0, 0, 0, 255}, 0, "left of the quad is clear");
    ExpectNear(At(75, 45), {0, 0, 0, 255}, 0, "below the quad is clear");
    EXPECT_EQ(GetRenderer().GetDrawCalls(), 1);
}

// The grayscale program turns any colour into its luminance (R = G = B) and keeps alpha; the texture program
// keeps the colour; both are modulated by the vertex colour.
TEST_F(RenderTest, GrayscaleProgramGivesLuminanceAndKeepsAlpha)
{
    Texture* pOpaque = MakeSolidTexture("orange", 4, 4, {200, 60, 30, 255});
    Texture* pHalf = MakeSolidTexture("orange-half", 4, 4, {200, 60, 30, 128});
    RenderQueue queue;
    queue.AddQuad(ColorQuad(0, 0, 100, 100, {255, 255, 255, 255}), 0);
    queue.AddQuad(Quad(0, 0, 30, 30, pOpaque, eProgram::eProgramGrayscale), 0);
    queue.AddQuad(Quad(35, 0, 30, 30, pOpaque, eProgram::eProgramTexture), 0);
    queue.AddQuad(Quad(70, 0, 30, 30, pHalf, eProgram::eProgramGrayscale), 0);
    queue.AddQuad(Quad(0, 35, 30, 30, pOpaque, eProgram::eProgramGrayscale, {255, 255, 255, 128}), 0);
    DrawFrame(queue);

    const int nLuma = static_cast<int>(std::lround(0.299 * 200 + 0.587 * 60 + 0.114 * 30)); // 98
    const Pixel grey = At(15, 15);
    EXPECT_TRUE(IsGrey(grey)) << grey.r << "," << grey.g << "," << grey.b;
    EXPECT_NEAR(grey.r, nLuma, 2);
    ExpectNear(At(50, 15), {200, 60, 30, 255}, 1, "the texture program keeps colour");

    // Half alpha over white: luma * a + 255 * (1 - a).
    const int nBlend = static_cast<int>(std::lround(nLuma * (128 / 255.0) + 255 * (1 - 128 / 255.0)));
    const Pixel halfTexture = At(85, 15);
    EXPECT_TRUE(IsGrey(halfTexture));
    EXPECT_NEAR(halfTexture.r, nBlend, 2) << "texture alpha survives the grayscale program";
    const Pixel halfVertex = At(15, 50);
    EXPECT_TRUE(IsGrey(halfVertex));
    EXPECT_NEAR(halfVertex.r, nBlend, 2) << "vertex alpha (opacity) modulates the grayscale program";
}

TEST_F(RenderTest, ProjectionFollowsVisibleSizeAndViewportTheFramePixels)
{
    RenderQueue queue;
    queue.AddQuad(ColorQuad(0, 0, 25, 50, {0, 255, 0, 255}), 0);
    // Visible 50x100 world units into the 200x200 frame: x is stretched by 4, y by 2.
    GetRenderer().Draw(queue, Size(50, 100), Size(kFramePixels, kFramePixels));
    ASSERT_TRUE(GetRenderer().ReadPixels(kFramePixels, kFramePixels, m_vecFrame));
    // At() assumes 100x100, so world x = 25 of this frame is At(50, .), y = 50 is At(., 50).
    ExpectNear(At(48, 48), {0, 255, 0, 255}, 0, "inside");
    ExpectNear(At(52, 48), {0, 0, 0, 255}, 0, "right of the quad");
    ExpectNear(At(48, 52), {0, 0, 0, 255}, 0, "above the quad");

    // A smaller frame leaves the rest of the 200x200 surface alone: the viewport is the frame.
    RenderQueue full;
    full.AddQuad(ColorQuad(0, 0, 100, 100, {255, 0, 0, 255}), 0);
    GetRenderer().Draw(full, Size(100, 100), Size(100, 100));
    std::vector<uint8_t> vecSmall;
    ASSERT_TRUE(GetRenderer().ReadPixels(100, 100, vecSmall));
    EXPECT_EQ(vecSmall[0], 255);
    EXPECT_EQ(vecSmall[(99 * 100 + 99) * 4], 255);
}

TEST_F(RenderTest, BlendFunctionsAndGlobalOrderAreRespected)
{
    RenderQueue queue;
    queue.AddQuad(ColorQuad(0, 0, 100, 100, {0, 0, 100, 255}), 0);
    // Added first but drawn last (higher global order).
    queue.AddQuad(ColorQuad(0, 0, 50, 100, {255, 0, 0, 255}), 1.0f);
    queue.AddQuad(ColorQuad(0, 0, 100, 50, {0, 255, 0, 255}), 0);
    QuadCommand additive = ColorQuad(50, 50, 50, 50, {100, 0, 0, 255});
    additive.blend = {1, 1}; // GL_ONE, GL_ONE
    queue.AddQuad(additive, 0);
    DrawFrame(queue);
    ExpectNear(At(25, 25), {255, 0, 0, 255}, 0, "global order 1 covers the later quad");
    ExpectNear(At(75, 25), {0, 255, 0, 255}, 0, "local order among equals");
    ExpectNear(At(75, 75), {100, 0, 100, 255}, 0, "additive blend adds");
}

// Draw calls equal the runs of consecutive quads sharing texture, program and blend.
TEST_F(RenderTest, BatchingMakesOneDrawCallPerRun)
{
    Texture* pA = MakeSolidTexture("batch-a", 2, 2, {255, 0, 0, 255});
    Texture* pB = MakeSolidTexture("batch-b", 2, 2, {0, 255, 0, 255});
    struct Case
    {
        const char* szName;
        std::vector<QuadCommand> vecQuads;
        std::vector<float> vecGlobalZ; // empty: all 0
        int nDrawCalls;
    };
    QuadCommand additive = Quad(0, 0, 1, 1, pA);
    additive.blend = {1, 1};
    const std::vector<Case> vecCases = {
        {"one texture", {Quad(0, 0, 1, 1, pA), Quad(1, 0, 1, 1, pA), Quad(2, 0, 1, 1, pA)}, {}, 1},
        {"A A B B A", {Quad(0, 0, 1, 1, pA), Quad(1, 0, 1, 1, pA), Quad(2, 0, 1, 1, pB), Quad(3, 0, 1, 1, pB),
                       Quad(4, 0, 1, 1, pA)}, {}, 3},
        {"program splits", {Quad(0, 0, 1, 1, pA), Quad(1, 0, 1, 1, pA, eProgram::eProgramGrayscale),
                            Quad(2, 0, 1, 1, pA)}, {}, 3},
        {"blend splits", {Quad(0, 0, 1, 1, pA), additive, Quad(2, 0, 1, 1, pA)}, {}, 3},
        {"colour quads batch", {ColorQuad(0, 0, 1, 1, {1, 2, 3, 255}), ColorQuad(1, 0, 1, 1, {4, 5, 6, 255})}, {}, 1},
        {"global order regroups", {Quad(0, 0, 1, 1, pA), Quad(1, 0, 1, 1, pB), Quad(2, 0, 1, 1, pA)},
         {0.0f, 1.0f, 0.0f}, 2},
    };
    for (const Case& c : vecCases)
    {
        SCOPED_TRACE(c.szName);
        RenderQueue queue;
        for (size_t i = 0; i < c.vecQuads.size(); ++i)
            queue.AddQuad(c.vecQuads[i], c.vecGlobalZ.empty() ? 0.0f : c.vecGlobalZ[i]);
        DrawFrame(queue);
        EXPECT_EQ(GetRenderer().GetDrawCalls(), c.nDrawCalls);
        EXPECT_EQ(GetRenderer().GetQuadCount(), static_cast<int>(c.vecQuads.size()));
    }

    // 40,000 quads of one texture exceed one index buffer's reach: split, but every quad drawn.
    RenderQueue big;
    for (int i = 0; i < 40000; ++i)
        big.AddQuad(Quad(static_cast<float>(i % 100), static_cast<float>(i / 400), 1, 1, pA), 0);
    DrawFrame(big);
    EXPECT_EQ(GetRenderer().GetDrawCalls(), 3);
    EXPECT_EQ(GetRenderer().GetQuadCount(), 40000);
    ExpectNear(At(99.5f, 99.5f), {255, 0, 0, 255}, 0, "the last quad of the last split");
}

namespace
{
// A white background, then a clip whose stencil is strStencil's quad at (30, 30, 40, 40) and whose content is a
// dim full-screen layer.
void AddDimmedClip(RenderQueue& queue, bool bInverted, float fThreshold, const QuadCommand& stencil)
{
    queue.AddQuad(RenderTest::ColorQuadPublic(0, 0, 100, 100, {255, 255, 255, 255}), 0);
    queue.BeginClip(bInverted, fThreshold, 0);
    queue.AddQuad(stencil, 0);
    queue.BeginClipContent();
    queue.AddQuad(RenderTest::ColorQuadPublic(0, 0, 100, 100, {0, 0, 0, 128}), 0);
    queue.EndClip();
}
} // namespace

// The tutorial's window: inside an inverted clip the dim layer is absent, outside present; not inverted, the
// reverse. The alpha threshold cuts transparent parts out of the stencil picture; 1 keeps the whole quad.
TEST_F(RenderTest, StencilClipWithInversionAndAlphaThreshold)
{
    // Left half transparent, right half opaque.
    Texture* pHalf = MakeTexture("stencil-half", 2, 1, {0, 0, 0, 0, 255, 255, 255, 255});
    // Nearest texels would be crisper, but the sample points below stay clear of the blurred middle.
    const QuadCommand solid = ColorQuad(30, 30, 40, 40, {255, 255, 255, 255});
    const QuadCommand half = Quad(30, 30, 40, 40, pHalf);
    const QuadCommand invisible = ColorQuad(30, 30, 40, 40, {255, 255, 255, 0});
    const int kDim = 127;
    struct Case
    {
        const char* szName;
        bool bInverted;
        float fThreshold;
        const QuadCommand* pStencil;
        int nInsideLeft, nInsideRight, nOutside; // expected red channel
    };
    const Case cases[] = {
        {"inverted, whole quad", true, 1.0f, &solid, 255, 255, kDim},
        {"normal, whole quad", false, 1.0f, &solid, kDim, kDim, 255},
        {"inverted, threshold cuts the transparent half", true, 0.5f, &half, kDim, 255, kDim},
        {"normal, threshold cuts the transparent half", false, 0.5f, &half, 255, kDim, 255},
        {"threshold 1 keeps the transparent half", true, 1.0f, &half, 255, 255, kDim},
        {"vertex alpha does not cut the stencil", true, 0.5f, &invisible, 255, 255, kDim},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        RenderQueue queue;
        AddDimmedClip(queue, c.bInverted, c.fThreshold, *c.pStencil);
        queue.AddQuad(ColorQuad(90, 90, 10, 10, {255, 0, 0, 255}), 0);
        DrawFrame(queue);
        EXPECT_NEAR(At(35, 50).r, c.nInsideLeft, 1);
        EXPECT_NEAR(At(65, 50).r, c.nInsideRight, 1);
        EXPECT_NEAR(At(10, 10).r, c.nOutside, 1);
        EXPECT_NEAR(At(50, 80).r, c.nOutside, 1);
        ExpectNear(At(95, 95), {255, 0, 0, 255}, 0, "after the clip nothing is clipped");
        const Pixel inside = At(50, 50);
        EXPECT_TRUE(IsGrey(inside));
    }
}

TEST_F(RenderTest, NestedClipsIntersect)
{
    RenderQueue queue;
    queue.AddQuad(ColorQuad(0, 0, 100, 100, {255, 255, 255, 255}), 0);
    queue.BeginClip(false, 1.0f, 0);            // keep x in 0..60
    queue.AddQuad(ColorQuad(0, 0, 60, 100, {}), 0);
    queue.BeginClipContent();
    queue.BeginClip(true, 1.0f, 0);             // and outside y in 40..60
    queue.AddQuad(ColorQuad(0, 40, 100, 20, {}), 0);
    queue.BeginClipContent();
    queue.AddQuad(ColorQuad(0, 0, 100, 100, {0, 0, 255, 255}), 0);
    queue.EndClip();
    queue.AddQuad(ColorQuad(0, 0, 100, 100, {255, 0, 0, 128}), 0); // back in the outer clip only
    queue.EndClip();
    DrawFrame(queue);
    EXPECT_EQ(GetRenderer().GetDrawCalls(), 5);
    ExpectNear(At(30, 20), {127, 0, 128, 255}, 1, "in the outer, outside the inner's band: blue, then red");
    ExpectNear(At(30, 50), {255, 127, 127, 255}, 1, "in the inner band: only the outer clip's red");
    ExpectNear(At(80, 20), {255, 255, 255, 255}, 0, "outside the outer clip");
}

TEST_F(RenderTest, ScreenshotPngRoundTrips)
{
    Texture* pCorners = MakeTexture("corners", 2, 2, CornerPixels());
    RenderQueue queue;
    queue.AddQuad(Quad(10, 10, 80, 80, pCorners), 0);
    DrawFrame(queue);
    std::vector<uint8_t> vecPng;
    ASSERT_TRUE(PngWriter::Encode(m_vecFrame.data(), kFramePixels, kFramePixels, vecPng));
    Image decoded;
    ASSERT_TRUE(decoded.InitWithBytes(vecPng.data(), vecPng.size()));
    EXPECT_EQ(decoded.GetPixels(), m_vecFrame);
}
