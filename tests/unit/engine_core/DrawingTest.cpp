// What the scene graph hands to the renderer: quads in visit order with stable ties, sprite geometry, texture
// coordinates and cascaded colour, colour layers, grayscale, clipping scopes.

#include "EngineCoreFixture.h"

#include "engine/core/ClippingNode.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Log.h"
#include "engine/core/Sprite.h"
#include "engine/render/PngWriter.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace
{
using Kind = RenderCommand::eKind;

// Builds small scenes and reads back the commands they produce. The fixture owns the textures
// while sprites hold plain pointers to them, so the textures have to outlast every scene.
class Drawing : public EngineCoreTest
{
protected:
    // Size-only textures: logic tests draw without GL.
    Texture* MakeTexture(int nWidth, int nHeight)
    {
        // The name takes the current count, giving tex0, tex1 and so on, so no two textures of a
        // test share one.
        m_vecTextures.push_back(
            std::make_unique<Texture>("tex" + std::to_string(m_vecTextures.size()), nWidth, nHeight));
        return m_vecTextures.back().get();
    }

    // The parent takes ownership; the returned pointer is for further set-up and lives only as
    // long as the parent keeps the child.
    Sprite* AddSprite(Node* pParent, Texture* pTexture, int nZ = 0)
    {
        return pParent->AddChild(Sprite::CreateWithTexture(pTexture), nZ);
    }

    // Each call fills a fresh queue, so a test sees the commands of one frame only. No time
    // passes: the fade and actions move on ticks alone.
    RenderQueue Render()
    {
        RenderQueue queue;
        Director::GetInstance().Render(queue);
        return queue;
    }

    void TearDown() override
    {
        EngineCoreTest::TearDown(); // scenes go before their textures
        m_vecTextures.clear();
    }

    // Held through unique_ptr so that the pointers handed out stay valid when the vector grows.
    std::vector<std::unique_ptr<Texture>> m_vecTextures;
};

// The textures of the quads, in command order, by their index in m_vecTextures.
std::vector<const Texture*> QuadTextures(const std::vector<RenderCommand>& vec)
{
    // Clip commands are skipped, but an untextured quad does count and gives a null entry.
    std::vector<const Texture*> out;
    for (const RenderCommand& cmd : vec)
        if (cmd.kind == Kind::eKindQuad) out.push_back(cmd.quad.pTexture);
    return out;
}

TEST_F(Drawing, VisitOrderPutsNegativeChildrenFirstAndKeepsTies)
{
    Scene* pScene = RunScene();
    Texture* pParentTex = MakeTexture(4, 4);
    Sprite* pParent = AddSprite(pScene, pParentTex);
    std::vector<Texture*> vecTex;
    for (int i = 0; i < 6; ++i)
        vecTex.push_back(MakeTexture(4, 4));
    // Added in this order with these local orders.
    AddSprite(pParent, vecTex[0], 0);
    // Children with a negative order are drawn before their parent, the rest after it, and equal
    // orders keep the order of adding. That gives 1 and 3 (order -1), the parent, then 0, 2 and 5
    // (order 0), and last 4 (order 2).
    AddSprite(pParent, vecTex[1], -1);
    AddSprite(pParent, vecTex[2], 0);
    AddSprite(pParent, vecTex[3], -1);
    AddSprite(pParent, vecTex[4], 2);
    AddSprite(pParent, vecTex[5], 0);
    const std::vector<const Texture*> expected = {vecTex[1], vecTex[3], pParentTex, vecTex[0],
                                                  vecTex[2], vecTex[5], vecTex[4]};
    // The child list stands in sorted order after this, so index 0 below is vecTex[1], the first
    // child of order -1, and not the first one added.
    EXPECT_EQ(QuadTextures(Render().GetCommands()), expected);

    // A hidden subtree draws nothing; an empty sprite draws nothing.
    pParent->GetChildren()[0]->SetVisible(false); // vecTex[1]
    pScene->AddChild(Sprite::Create());
    const std::vector<const Texture*> expectedHidden = {vecTex[3], pParentTex, vecTex[0],
                                                        vecTex[2], vecTex[5],  vecTex[4]};
    EXPECT_EQ(QuadTextures(Render().GetCommands()), expectedHidden);
    // Hiding the parent takes its own quad and all its children with it. The empty sprite beside
    // it is still visible but has no picture, so the queue is empty.
    pParent->SetVisible(false);
    EXPECT_TRUE(Render().GetCommands().empty());
}

TEST_F(Drawing, GlobalOrderSortsTheFrameStably)
{
    Scene* pScene = RunScene();
    Texture* pA = MakeTexture(4, 4);
    Texture* pB = MakeTexture(4, 4);
    Texture* pC = MakeTexture(4, 4);
    Texture* pD = MakeTexture(4, 4);
    AddSprite(pScene, pA)->SetGlobalZOrder(2.0f); // a dragged piece above the overlay
    AddSprite(pScene, pB);
    AddSprite(pScene, pC)->SetGlobalZOrder(2.0f);
    AddSprite(pScene, pD);
    const RenderQueue queue = Render();
    // The queue keeps visit order, and only Flatten applies the global order. Sprites B and D keep
    // the default and come first; A and C share 2.0 and stay in the order they were visited.
    EXPECT_EQ(QuadTextures(queue.GetCommands()), (std::vector<const Texture*>{pA, pB, pC, pD}));
    EXPECT_EQ(QuadTextures(queue.Flatten()), (std::vector<const Texture*>{pB, pD, pA, pC}));
}

TEST_F(Drawing, SpriteQuadGeometryTextureCoordinatesAndCascadedColour)
{
    Scene* pScene = RunScene();
    Node* pHolder = pScene->AddChild(Node::Create());
    // Opacity and colour go down to the child by multiplying channel by channel: {255, 0, 255}
    // with {255, 255, 0} leaves {255, 0, 0}, and the full opacity of the sprite leaves 128.
    pHolder->SetOpacity(128);
    pHolder->SetColor(Color3B{255, 0, 255});
    Sprite* pSprite = AddSprite(pHolder, MakeTexture(80, 70));
    EXPECT_EQ(pSprite->GetContentSize(), Size(80.0f, 70.0f));
    EXPECT_EQ(pSprite->GetAnchorPoint(), Vec2(0.5f, 0.5f));
    pSprite->SetPosition(100.0f, 100.0f);
    pSprite->SetColor(Color3B{255, 255, 0});

    RenderQueue queue = Render();
    ASSERT_EQ(queue.GetCommands().size(), 1u);
    // Refers into the queue's storage, so it must not be read once the queue is assigned again.
    // Each step below takes a new reference for that reason.
    const QuadCommand& quad = queue.GetCommands()[0].quad;
    EXPECT_EQ(quad.eProg, eProgram::eProgramTexture);
    // Bottom-left, bottom-right, top-left, top-right; v = 0 at the picture's top row.
    const float expected[4][4] = {{60, 65, 0, 1}, {140, 65, 1, 1}, {60, 135, 0, 0}, {140, 135, 1, 0}};
    // The anchor is the middle, so an 80x70 picture at (100, 100) spans 100 - 40 = 60 to 140
    // across and 100 - 35 = 65 to 135 up.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(quad.v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(quad.v[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(quad.v[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(quad.v[i].v, expected[i][3]) << i;
        EXPECT_EQ(quad.v[i].color, (Color4B{255, 0, 0, 128})) << i;
    }

    // Turned a quarter clockwise: the picture's bottom-left corner moves to the top-left.
    pSprite->SetRotation(90.0f);
    pSprite->SetFlippedX(true);
    queue = Render();
    const QuadCommand& turned = queue.GetCommands()[0].quad;
    // A clockwise quarter turn sends an offset (x, y) from the centre to (y, -x). The bottom left
    // corner (-40, -35) becomes (-35, 40), which is (65, 140) in the world; the top right one (40,
    // 35) becomes (35, -40), which is (135, 60).
    EXPECT_NEAR(turned.v[0].x, 65.0f, 1e-3f);
    EXPECT_NEAR(turned.v[0].y, 140.0f, 1e-3f);
    EXPECT_NEAR(turned.v[3].x, 135.0f, 1e-3f);
    EXPECT_NEAR(turned.v[3].y, 60.0f, 1e-3f);
    // Flipping leaves the corners where they are and swaps only the u coordinates of left and
    // right.
    EXPECT_FLOAT_EQ(turned.v[0].u, 1.0f); // flipped
    EXPECT_FLOAT_EQ(turned.v[1].u, 0.0f);

    // Stretched to a set content size; grayscale switches the program.
    pSprite->SetRotation(0.0f);
    pSprite->SetContentSize(Size(160.0f, 10.0f));
    pSprite->SetGrayscale(true);
    queue = Render();
    const QuadCommand& grey = queue.GetCommands()[0].quad;
    EXPECT_EQ(grey.eProg, eProgram::eProgramGrayscale);
    // The set size replaces that of the picture, still around the centre (100, 100): 160 wide
    // gives 20 to 180, and 10 high gives a top edge at 105.
    EXPECT_FLOAT_EQ(grey.v[0].x, 20.0f);
    EXPECT_FLOAT_EQ(grey.v[3].x, 180.0f);
    EXPECT_FLOAT_EQ(grey.v[3].y, 105.0f);
}

TEST_F(Drawing, ColourLayerDrawsAnUntexturedQuad)
{
    Scene* pScene = RunScene();
    LayerColor* pLayer = pScene->AddChild(LayerColor::Create(Color4B{10, 20, 30, 150}, 200.0f, 100.0f));
    ASSERT_NE(pLayer, nullptr);
    // The alpha of the colour becomes the node's opacity, and comes back as the alpha of each
    // corner.
    EXPECT_EQ(pLayer->GetOpacity(), 150);
    pLayer->SetPosition(5.0f, 6.0f);
    const RenderQueue queue = Render();
    ASSERT_EQ(queue.GetCommands().size(), 1u);
    const QuadCommand& quad = queue.GetCommands()[0].quad;
    EXPECT_EQ(quad.eProg, eProgram::eProgramColor);
    EXPECT_EQ(quad.pTexture, nullptr);
    EXPECT_EQ(quad.v[0].color, (Color4B{10, 20, 30, 150}));
    EXPECT_FLOAT_EQ(quad.v[0].x, 5.0f);
    // A layer is placed by its bottom left corner, not by its middle like a sprite, so the far
    // corner is (5 + 200, 6 + 100).
    EXPECT_FLOAT_EQ(quad.v[3].x, 205.0f);
    EXPECT_FLOAT_EQ(quad.v[3].y, 106.0f);
}

TEST_F(Drawing, ClippingNodeWrapsStencilAndContent)
{
    Scene* pScene = RunScene();
    Texture* pStencilTex = MakeTexture(50, 50);
    Texture* pBefore = MakeTexture(4, 4);
    Texture* pInside = MakeTexture(4, 4);
    AddSprite(pScene, pBefore);
    // The stencil is a plain node with a sprite below it, so a whole subtree has to be drawn as
    // the stencil and not just one picture.
    auto pStencil = Node::Create();
    pStencil->AddChild(Sprite::CreateWithTexture(pStencilTex));
    ClippingNode* pClip = pScene->AddChild(ClippingNode::Create(std::move(pStencil)));
    pClip->SetInverted(true);
    pClip->SetAlphaThreshold(0.5f);
    pClip->SetPosition(360.0f, 640.0f);
    pClip->AddChild(LayerColor::Create(Color4B{0, 0, 0, 150}, 720.0f, 1280.0f));
    AddSprite(pClip, pInside);
    // The stencil is handed over at creation and not added with AddChild, yet it has to start
    // running together with the clipping node.
    EXPECT_TRUE(pClip->GetStencil()->IsRunning());

    const RenderQueue queue = Render();
    const std::vector<RenderCommand>& vec = queue.GetCommands();
    // One quad before, then the scope: begin, one stencil quad, the content mark, two content
    // quads and the end. The renderer depends on this order to tell the stencil from what it
    // clips.
    ASSERT_EQ(vec.size(), 7u);
    EXPECT_EQ(vec[0].quad.pTexture, pBefore);
    EXPECT_EQ(vec[1].kind, Kind::eKindClipBegin);
    EXPECT_TRUE(vec[1].bInverted);
    // The begin command carries the inversion and the threshold, so both are known before the
    // first stencil quad arrives.
    EXPECT_FLOAT_EQ(vec[1].fAlphaThreshold, 0.5f);
    EXPECT_EQ(vec[2].quad.pTexture, pStencilTex);
    // The stencil lives in the clipping node's space: centred on the clipping node.
    EXPECT_FLOAT_EQ(vec[2].quad.v[0].x, 335.0f);
    // The 50x50 stencil picture sits on the clipping node at (360, 640), so its bottom left corner
    // is (360 - 25, 640 - 25).
    EXPECT_FLOAT_EQ(vec[2].quad.v[0].y, 615.0f);
    EXPECT_EQ(vec[3].kind, Kind::eKindClipContent);
    EXPECT_EQ(vec[4].quad.eProg, eProgram::eProgramColor);
    EXPECT_EQ(vec[5].quad.pTexture, pInside);
    EXPECT_EQ(vec[6].kind, Kind::eKindClipEnd);
}

TEST_F(Drawing, FadeOverlayIsDrawnLastAboveEveryGlobalOrder)
{
    Scene* pScene = RunScene();
    AddSprite(pScene, MakeTexture(4, 4))->SetGlobalZOrder(100.0f);
    Director::GetInstance().ReplaceSceneWithFade(Scene::Create(), 0.4f);
    // Six frames are 0.1 s. The darkness is full at the swap at 0.2 s, so the alpha is 255 * 0.5 =
    // 127.5, rounded to 128.
    Ticks(6); // a quarter of the way: half dark
    const std::vector<RenderCommand> vec = Render().Flatten();
    // The sprite and the overlay. The overlay stays last even in the sorted list, where the
    // sprite's order of 100 would put it above ordinary drawing.
    ASSERT_EQ(vec.size(), 2u);
    EXPECT_EQ(vec[1].quad.eProg, eProgram::eProgramColor);
    EXPECT_EQ(vec[1].quad.v[0].color, (Color4B{0, 0, 0, 128}));
    EXPECT_FLOAT_EQ(vec[1].quad.v[3].x, 720.0f);
    EXPECT_FLOAT_EQ(vec[1].quad.v[3].y, 1280.0f);
}

// Works with real picture files, written into a directory of its own for each test and loaded
// through the shared texture cache.
class SpriteFiles : public EngineCoreTest
{
protected:
    void SetUp() override
    {
        EngineCoreTest::SetUp();
        // The process id keeps test programs that run at the same time out of each other's files.
        m_dir = std::filesystem::temp_directory_path() / ("pentavo_core_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        // The scenes go first, because sprites in them may still point to textures that the cache
        // drops on the next line.
        EngineCoreTest::TearDown();
        TextureCache::GetInstance().RemoveAllTextures();
        // Also covers a test that leaves its sink in place or stops early at a failed ASSERT; a
        // sink that captured locals would otherwise refer to dead variables.
        Log::SetSink(nullptr);
        // With an error code, a failed removal is passed over and does not throw out of the
        // tear-down.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string WritePicture(const char* szName, int nWidth, int nHeight)
    {
        // Four bytes a pixel, all with the same value; the tests look only at sizes and paths, not
        // at colours.
        std::vector<uint8_t> vecPixels(static_cast<std::size_t>(nWidth * nHeight * 4), 200);
        const std::string strPath = (m_dir / szName).string();
        EXPECT_TRUE(PngWriter::WriteFile(strPath, vecPixels.data(), nWidth, nHeight));
        return strPath;
    }
    std::filesystem::path m_dir;
};

TEST_F(SpriteFiles, PicturePathContentSizeAndReplacement)
{
    const std::string strSmall = WritePicture("small.png", 8, 6);
    const std::string strWide = WritePicture("wide.png", 30, 10);
    auto pSprite = Sprite::Create(strSmall);
    ASSERT_NE(pSprite, nullptr);
    EXPECT_EQ(pSprite->GetPicturePath(), strSmall);
    EXPECT_EQ(pSprite->GetContentSize(), Size(8.0f, 6.0f));
    // Without a size set by hand, the content size follows the new picture, here from 8x6 to
    // 30x10.
    EXPECT_TRUE(pSprite->SetTexture(strWide));
    EXPECT_EQ(pSprite->GetPicturePath(), strWide);
    EXPECT_EQ(pSprite->GetContentSize(), Size(30.0f, 10.0f));
    // The same path is one texture for every sprite.
    auto pOther = Sprite::Create(strWide);
    ASSERT_NE(pOther, nullptr);
    // Compares addresses: the second sprite was given the texture already loaded for this path,
    // not a copy.
    EXPECT_EQ(pOther->GetTexture(), pSprite->GetTexture());
}

TEST_F(SpriteFiles, MissingPictureGivesOneLineNamingItAndNull)
{
    std::vector<std::string> vecLines;
    Log::SetSink([&](eLogLevel, const std::string&, const std::string& strMessage) { vecLines.push_back(strMessage); });
    const std::string strMissing = (m_dir / "no_such_picture.png").string();
    EXPECT_EQ(Sprite::Create(strMissing), nullptr);
    // Taken away before the ASSERT below, which may leave the function while the sink still refers
    // to vecLines.
    Log::SetSink(nullptr);
    ASSERT_EQ(vecLines.size(), 1u);
    EXPECT_NE(vecLines[0].find("no_such_picture.png"), std::string::npos) << vecLines[0];

    // Replacing the picture with a missing one keeps the old picture.
    const std::string strSmall = WritePicture("small.png", 8, 6);
    auto pSprite = Sprite::Create(strSmall);
    ASSERT_NE(pSprite, nullptr);
    // Swallows the expected log line so that it does not clutter the test output; the tear-down
    // removes this sink.
    Log::SetSink([](eLogLevel, const std::string&, const std::string&) {});
    // The failed load returns false before anything is changed: texture path and content size both
    // remain those of the small picture.
    EXPECT_FALSE(pSprite->SetTexture(strMissing));
    EXPECT_EQ(pSprite->GetPicturePath(), strSmall);
    EXPECT_EQ(pSprite->GetContentSize(), Size(8.0f, 6.0f));
}
} // namespace
