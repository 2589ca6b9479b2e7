// The host's showcase scene, drawn as the host draws it (Director, design 720x1280 on a 360x640 frame).
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "hosts/desktop/ShowcaseScene.h"
#include "tests/render/OffscreenGL.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Exactly half the 720x1280 design on both axes, so the fixed-width policy shows the whole design
// and At() can map with one plain ratio per axis.
constexpr int kW = 360;
constexpr int kH = 640;

// Channels are int so that failure messages stream them as numbers; uint8_t values would print as
// characters.
struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

class ShowcaseRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The context has to exist before Init() makes GL calls. The Director is a singleton, so
        // it is reset before this test's sizes and scene go in.
        m_pGL = std::make_unique<OffscreenGL>(kW, kH);
        ASSERT_TRUE(m_pGL->IsReady()) << m_pGL->GetError();
        ASSERT_TRUE(m_renderer.Init());
        Director& director = Director::GetInstance();
        director.Reset();
        director.SetFrameSize(kW, kH);
        director.SetDesignResolutionSize(720, 1280, eResolutionPolicyFixedWidth);
        director.RunWithScene(ShowcaseScene::Create());
        ASSERT_NE(director.GetRunningScene(), nullptr);
    }
    void TearDown() override
    {
        // Scene and textures go while the context is still there to release their GL objects; the
        // context itself goes last.
        Director::GetInstance().Reset();
        TextureCache::GetInstance().RemoveAllTextures();
        m_renderer.Shutdown();
        m_pGL.reset();
    }
    Node* Find(const char* szName) { return Director::GetInstance().GetRunningScene()->FindChildRecursive(szName); }
    void Draw()
    {
        Director& director = Director::GetInstance();
        director.Render(m_queue);
        m_renderer.Draw(m_queue, director.GetVisibleSize(), director.GetFrameSize());
        ASSERT_TRUE(m_renderer.ReadPixels(kW, kH, m_vecFrame));
    }
    // The pixel under a world point (design units, y up).
    Rgb At(Vec2 v2World) const
    {
        // One pixel spans two design units: (40, 20) gives column 20 and row 639 - 10 = 629, as
        // row 0 is the top. x must stay below 720 and y in 0..1280, the upper end excluded, or the
        // index leaves its row or the frame.
        const int nX = static_cast<int>(v2World.x * kW / 720.0f);
        const int nY = kH - 1 - static_cast<int>(v2World.y * kH / 1280.0f);
        const uint8_t* p = &m_vecFrame[(static_cast<size_t>(nY) * kW + static_cast<size_t>(nX)) * 4];
        return {p[0], p[1], p[2]};
    }

    std::unique_ptr<OffscreenGL> m_pGL;
    Renderer m_renderer;
    RenderQueue m_queue;
    std::vector<uint8_t> m_vecFrame;
};
} // namespace

TEST_F(ShowcaseRenderTest, GreyTwinHasEqualChannelsWhereItsColourTwinHasColours)
{
    Node* pGrey = Find(ShowcaseScene::kGreyName);
    Node* pColour = Find(ShowcaseScene::kColourName);
    ASSERT_TRUE(pGrey && pColour);
    Draw();
    const Size sz = pGrey->GetContentSize();
    int nColoured = 0;
    // The middle of the hexagon, clear of its antialiased outline.
    for (float fU = 0.3f; fU <= 0.7f; fU += 0.1f)
        for (float fV = 0.3f; fV <= 0.7f; fV += 0.1f)
        {
            // The same fraction of the content size is taken in both twins, so each pair of
            // samples shows the same spot of the picture.
            const Vec2 v2Local(sz.width * fU, sz.height * fV);
            const Rgb grey = At(pGrey->ConvertToWorldSpace(v2Local));
            EXPECT_TRUE(grey.r == grey.g && grey.g == grey.b) << fU << "," << fV << ": " << grey.r << " " << grey.g
                                                              << " " << grey.b;
            const Rgb colour = At(pColour->ConvertToWorldSpace(v2Local));
            nColoured += colour.r != colour.g || colour.g != colour.b ? 1 : 0;
        }
    // Rounding in the repeated float addition carries the last step just past 0.7f, so each loop
    // runs four times and 16 points are sampled; more than 10 of them must be coloured.
    EXPECT_GT(nColoured, 10) << "the twin shows the colours the grey one drops";
}

TEST_F(ShowcaseRenderTest, DimStripIsAbsentInsideTheWindowAndPresentOutside)
{
    Node* pDim = Find(ShowcaseScene::kDimName);
    ASSERT_NE(pDim, nullptr);
    const Vec2 v2Window(ShowcaseScene::kWindowX, ShowcaseScene::kWindowY);
    const Vec2 vecInside[] = {v2Window, v2Window + Vec2(50, 0), v2Window + Vec2(-40, -40)};
    // The first two are offsets from the window, the last is an absolute point near the
    // bottom-left corner.
    const Vec2 vecOutside[] = {v2Window + Vec2(250, 0), v2Window + Vec2(-300, 100), Vec2(40, 20)};

    Draw();
    std::vector<Rgb> vecWith;
    for (const Vec2& v : vecInside)
        vecWith.push_back(At(v));
    for (const Vec2& v : vecOutside)
        vecWith.push_back(At(v));

    // Hiding the strip is the only change between the two frames, so any difference in a pixel
    // comes from it.
    pDim->SetVisible(false);
    Draw();
    // Runs on through both loops, which must visit the points in the order vecWith was filled:
    // inside first, then outside.
    size_t i = 0;
    for (const Vec2& v : vecInside)
        EXPECT_EQ(At(v), vecWith[i++]) << "inside the window at " << v.x << "," << v.y;
    for (const Vec2& v : vecOutside)
    {
        const Rgb without = At(v);
        const Rgb with = vecWith[i++];
        // The margin is on the sum of the channels: a point that sums to 300 without the strip
        // must come to 269 or less with it.
        EXPECT_LT(with.r + with.g + with.b + 30, without.r + without.g + without.b)
            << "outside the window at " << v.x << "," << v.y << " the strip darkens";
    }
}
