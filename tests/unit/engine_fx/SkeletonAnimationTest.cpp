/*
 * Tests SkeletonAnimation from files to quads: it reads a skeleton and a texture atlas, plays an
 * animation as the director ticks, and draws a textured quad for each visible slot. The fixture
 * writes the skeleton, the atlas and the page picture side by side, because the picture is looked
 * for beside the atlas. A test then adds a node, starts an animation on track 0, advances in
 * frames of 1/60 s and compares the pose, the clock or the queued quads. Bone 1 stands at 90
 * degrees in the setup pose and at 135 after 0.5 s of the 2 s long "animation", numbers that
 * return in several tests. RegionQuad, which works out corners and texture coordinates, is also
 * tested alone.
 */
#include "engine/fx/SkeletonAnimation.h"

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/PngWriter.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

#include "FxTestUtil.h"
#include "SkeletonFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr float kFrame = 1.0f / 60.0f;

// Page 256 x 128: "box" upright and trimmed, "box2" stored turned, "glow" upright.
const char* const kAtlas = "\n"
                           "lihe.png\n"
                           "size: 256,128\n"
                           "format: RGBA8888\n"
                           "filter: Linear,Linear\n"
                           "repeat: none\n"
                           "box\n"
                           "  rotate: false\n"
                           "  xy: 0, 0\n"
                           "  size: 120, 100\n"
                           "  orig: 128, 110\n"
                           "  offset: 4, 6\n"
                           "  index: -1\n"
                           "box2\n"
                           "  rotate: true\n"
                           "  xy: 128, 0\n"
                           "  size: 100, 50\n"
                           "  orig: 100, 50\n"
                           "  offset: 0, 0\n"
                           "  index: -1\n"
                           "glow\n"
                           "  rotate: false\n"
                           "  xy: 0, 100\n"
                           "  size: 32, 28\n"
                           "  orig: 32, 28\n"
                           "  offset: 0, 0\n"
                           "  index: -1\n";

// Compares both coordinates with a tolerance, since corners pass through rotations and float sums
// that seldom hit exact values.
void ExpectNear(Vec2 a, Vec2 b, const char* szWhat)
{
    EXPECT_NEAR(a.x, b.x, 1e-3f) << szWhat;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << szWhat;
}

class SkeletonAnimationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Director::GetInstance().Reset();
        auto pScene = Scene::Create();
        m_pScene = pScene.get();
        // Ownership of the scene moves to the director here, so m_pScene is a borrowed pointer
        // that is good until the director is reset.
        Director::GetInstance().RunWithScene(std::move(pScene));
        m_strJson = m_dir.Write("gift/lihe.json", kSkeletonJson);
        m_strAtlas = m_dir.Write("gift/lihe.atlas", kAtlas);
        // One flat value for the four channels of each pixel. The tests check corners and
        // coordinates, not the picture, but its size has to match the atlas page of 256 x 128.
        const std::vector<uint8_t> vecPixels(256 * 128 * 4, 200);
        ASSERT_TRUE(PngWriter::WriteFile(m_dir.Path("gift/lihe.png"), vecPixels.data(), 256, 128));
    }
    void TearDown() override
    {
        // Same order as in setup and use: the director lets go first, then the textures that
        // queued quads point to are dropped.
        Director::GetInstance().Reset();
        TextureCache::GetInstance().RemoveAllTextures();
    }

    SkeletonAnimation* AddSkeleton()
    {
        // Swallows the note about unsupported parts that loading the fixture writes, so a test's
        // own capture counts just what the test provokes.
        LogCapture quiet;
        return m_pScene->AddChild(SkeletonAnimation::Create(m_strJson, m_strAtlas));
    }

    void Advance(float fSeconds)
    {
        // Rounded, because a quotient such as 0.5 / (1/60) may fall just short of 30 and
        // truncation would lose a frame.
        const int nFrames = static_cast<int>(std::lround(fSeconds / kFrame));
        for (int i = 0; i < nFrames; ++i)
            Director::GetInstance().Tick(kFrame);
    }

    std::vector<RenderCommand> Draw()
    {
        RenderQueue queue;
        m_pScene->Visit(queue, AffineTransform{});
        return queue.Flatten();
    }

    ScratchDir m_dir;
    std::string m_strJson, m_strAtlas;
    Scene* m_pScene = nullptr;
};
} // namespace

TEST_F(SkeletonAnimationTest, CreatesFromFilesWithThePagePictureBesideTheAtlas)
{
    LogCapture log;
    std::unique_ptr<SkeletonAnimation> pNode = SkeletonAnimation::Create(m_strJson, m_strAtlas);
    ASSERT_NE(pNode, nullptr);
    // Only the note about the fixture's parts outside the subset.
    ASSERT_EQ(log.Count(), 1u) << log.Lines()[0];
    EXPECT_TRUE(log.AnyContains("not supported"));
    // Loading doesn't start anything: until SetAnimation is called, the node shows the setup pose.
    EXPECT_EQ(pNode->GetCurrentAnimation(), nullptr);
    EXPECT_EQ(pNode->GetAtlasData().m_vecRegions.size(), 3u);
    EXPECT_EQ(pNode->GetSkeletonData().m_vecBones.size(), 3u);
}

TEST_F(SkeletonAnimationTest, AOneShotStopsOnItsLastFrame)
{
    SkeletonAnimation* pNode = AddSkeleton();
    ASSERT_NE(pNode, nullptr);
    ASSERT_TRUE(pNode->SetAnimation(0, "animation", false));
    Advance(0.5f);
    EXPECT_NEAR(pNode->GetAnimationTime(), 0.5f, 1e-3f);
    EXPECT_NEAR(pNode->GetPose().GetBone(1).m_fRotation, 135.0f, 0.01f);
    EXPECT_FALSE(pNode->IsComplete());

    // The total is now 3 s, one second past the end, so the clock has to stop at 2 and not run on.
    Advance(2.5f);
    EXPECT_TRUE(pNode->IsComplete());
    EXPECT_FLOAT_EQ(pNode->GetAnimationTime(), 2.0f);
    // An independent pose, built on a copy of the same data and evaluated at exactly 2 s, serves
    // as the reference for the node's bones.
    SkeletonPose expected(std::make_shared<const SkeletonData>(pNode->GetSkeletonData()));
    expected.Evaluate(*pNode->GetSkeletonData().FindAnimation("animation"), 2.0f);
    for (int nBone = 0; nBone < 3; ++nBone)
    {
        EXPECT_FLOAT_EQ(pNode->GetPose().GetBoneWorld(nBone).tx, expected.GetBoneWorld(nBone).tx) << nBone;
        EXPECT_FLOAT_EQ(pNode->GetPose().GetBoneWorld(nBone).ty, expected.GetBoneWorld(nBone).ty) << nBone;
    }
    // The last frame hides the box (attachment none at 1.5 s): only the glow is drawn, frame after frame.
    EXPECT_EQ(Draw().size(), 1u);
    // More ticks after the end must change neither the picture nor the clock.
    Advance(1.0f);
    EXPECT_EQ(Draw().size(), 1u);
    EXPECT_FLOAT_EQ(pNode->GetAnimationTime(), 2.0f);
}

TEST_F(SkeletonAnimationTest, ALoopWrapsAroundItsDuration)
{
    SkeletonAnimation* pNode = AddSkeleton();
    ASSERT_TRUE(pNode->SetAnimation(0, "animation", true));
    Advance(2.5f);
    EXPECT_FALSE(pNode->IsComplete());
    // 2.5 s in a loop of 2 s is 0.5 s into the second round, so the bone angle matches that of the
    // one-shot test at 0.5 s.
    EXPECT_NEAR(pNode->GetAnimationTime(), 0.5f, 1e-3f);
    EXPECT_NEAR(pNode->GetPose().GetBone(1).m_fRotation, 135.0f, 0.05f);
    // The box, hidden from 1.5 s on in the first round, is back after the wrap.
    EXPECT_EQ(Draw().size(), 2u);
}

TEST_F(SkeletonAnimationTest, UnknownAnimationOrTrackIsRefusedAndTheCurrentOneKeepsPlaying)
{
    SkeletonAnimation* pNode = AddSkeleton();
    ASSERT_TRUE(pNode->SetAnimation(0, "animation", true));
    Advance(0.25f);
    // One pair has an unknown name on the valid track, the other a known name on a track that
    // isn't accepted. Each must fail by itself.
    for (const auto& [nTrack, szName] : {std::pair{0, "fly"}, std::pair{1, "animation"}})
    {
        LogCapture log;
        EXPECT_FALSE(pNode->SetAnimation(nTrack, szName, false));
        EXPECT_EQ(log.Count(), 1u);
    }
    EXPECT_EQ(pNode->GetCurrentAnimation()->m_strName, "animation");
    // A refused call mustn't restart the clock: it still shows the 15 frames played before.
    EXPECT_NEAR(pNode->GetTrackTime(), 0.25f, 1e-3f);

    // An empty animation ends at once and leaves the setup pose.
    ASSERT_TRUE(pNode->SetAnimation(0, "idle", false));
    Advance(0.1f);
    EXPECT_TRUE(pNode->IsComplete());
    // Back at the setup angle, so nothing of the previous animation's turn is left in the pose.
    EXPECT_NEAR(pNode->GetPose().GetBone(1).m_fRotation, 90.0f, 1e-4f);
}

TEST_F(SkeletonAnimationTest, DrawsEachSlotsRegionThroughItsBoneAndTheNode)
{
    SkeletonAnimation* pNode = AddSkeleton();
    // No animation is set, and the node is moved without turning or scaling, so its effect on a
    // corner is a plain addition.
    pNode->SetPosition(360.0f, 640.0f);
    const std::vector<RenderCommand> vecCommands = Draw();
    ASSERT_EQ(vecCommands.size(), 2u) << "setup pose: box and glow";
    const QuadCommand& box = vecCommands[0].quad;
    const QuadCommand& glow = vecCommands[1].quad;

    // The cache key is the full path beside the atlas. Asking the cache for it shows that the page
    // was loaded from there.
    Texture* pPage = TextureCache::GetInstance().GetTextureForKey(m_dir.Path("gift/lihe.png"));
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(box.pTexture, pPage);
    EXPECT_EQ(box.blend, (BlendFunc{0x0302, 0x0303}));
    EXPECT_EQ(glow.blend, (BlendFunc{0x0302, 1})) << "additive slot";
    // Slot colour ff8000c0; the glow attachment's own colour halves its alpha.
    EXPECT_EQ(box.v[0].color, (Color4B{255, 128, 0, 192}));
    EXPECT_EQ(glow.v[0].color.a, 128);

    const SkeletonData& data = pNode->GetSkeletonData();
    const AtlasData& atlas = pNode->GetAtlasData();
    Vec2 av2Pos[4], av2UV[4];
    // RegionQuad gives corners in the space of the slot's bone. The test takes them through bone 1
    // and then the node's offset, the path the drawn box must have followed.
    SkeletonAnimation::RegionQuad(*data.FindAttachment(0, "box"), *atlas.FindRegion("box"), Size(256, 128), av2Pos, av2UV);
    const AffineTransform& body = pNode->GetPose().GetBoneWorld(1);
    for (int i = 0; i < 4; ++i)
    {
        const Vec2 v2 = body.Apply(av2Pos[i]) + Vec2(360.0f, 640.0f);
        ExpectNear(Vec2(box.v[i].x, box.v[i].y), v2, "box corner");
        ExpectNear(Vec2(box.v[i].u, box.v[i].v), av2UV[i], "box uv");
    }

    // Fading the node fades every slot.
    pNode->SetOpacity(0);
    // The node's opacity multiplies the slot colours: the box's 192 times 0 is 0.
    for (const RenderCommand& cmd : Draw())
        EXPECT_EQ(cmd.quad.v[0].color.a, 0);
}

// Three cases by hand: a trimmed region, the same region on a turned attachment, and one stored
// turned on the page. Corners run bottom-left, bottom-right, top-left, top-right, and v grows
// downwards on the page.
TEST(SkeletonRegionQuad, TrimmedAndTurnedRegions)
{
    RegionAttachmentData att;
    att.m_fX = 1.0f;
    att.m_fY = 2.0f;
    // The attachment is as large as the region's original size, 128 x 110, so the scale is 1 and
    // the first expectations are plain offsets.
    att.m_fWidth = 128.0f;
    att.m_fHeight = 110.0f;
    AtlasRegion trimmed;
    trimmed.m_nX = 0;
    trimmed.m_nY = 0;
    trimmed.m_nWidth = 120;
    trimmed.m_nHeight = 100;
    trimmed.m_nOrigWidth = 128;
    trimmed.m_nOrigHeight = 110;
    trimmed.m_nOffsetX = 4;
    trimmed.m_nOffsetY = 6;
    Vec2 av2Pos[4], av2UV[4];
    SkeletonAnimation::RegionQuad(att, trimmed, Size(256, 128), av2Pos, av2UV);
    // The packed 120 x 100 picture sits 4 right and 6 up from the original's bottom-left corner (-64, -55).
    ExpectNear(av2Pos[0], {1.0f - 60.0f, 2.0f - 49.0f}, "bottom-left");
    // From -60 and -49, the packed size of 120 x 100 leads to 60 and 51. The quad isn't centred on
    // (1, 2), because trimming took more from one side than from the other.
    ExpectNear(av2Pos[3], {1.0f + 60.0f, 2.0f + 51.0f}, "top-right");
    // The region starts at the top of the page, so its bottom edge is at row 100 of 128 and its
    // top edge at v = 0.
    ExpectNear(av2UV[0], {0.0f, 100.0f / 128.0f}, "uv bottom-left");
    ExpectNear(av2UV[3], {120.0f / 256.0f, 0.0f}, "uv top-right");

    // A turned attachment turns the quad about its centre (x, y).
    att.m_fRotation = 90.0f;
    SkeletonAnimation::RegionQuad(att, trimmed, Size(256, 128), av2Pos, av2UV);
    // A quarter turn takes (x, y) to (-y, x), so (-60, -49) becomes (49, -60) before the
    // attachment's position is added.
    ExpectNear(av2Pos[0], {1.0f + 49.0f, 2.0f - 60.0f}, "turned bottom-left");

    // Stored a quarter turn clockwise: 100 x 50 upright takes 50 x 100 of the page at (128, 0), and the
    // picture's bottom-left corner is the page rectangle's top-left.
    att.m_fRotation = 0.0f;
    AtlasRegion turned;
    turned.m_bRotated = true;
    turned.m_nX = 128;
    turned.m_nWidth = 100;
    // Width and height describe the upright picture; on the page they change places, so the region
    // covers columns 128 to 178 and rows 0 to 100.
    turned.m_nHeight = 50;
    turned.m_nOrigWidth = 100;
    turned.m_nOrigHeight = 50;
    SkeletonAnimation::RegionQuad(att, turned, Size(256, 128), av2Pos, av2UV);
    // The attachment is still 128 x 110 while the region is 100 x 50, so the picture is scaled by
    // 1.28 and 2.2 to fill it.
    ExpectNear(av2Pos[0], {1.0f - 64.0f, 2.0f - 55.0f}, "stretched to the attachment's size");
    ExpectNear(av2UV[0], {0.5f, 0.0f}, "bottom-left");
    // Going right along the picture means going down the page: u stays 128 / 256 = 0.5 while v
    // goes from row 0 to row 100.
    ExpectNear(av2UV[1], {0.5f, 100.0f / 128.0f}, "bottom-right");
    ExpectNear(av2UV[2], {178.0f / 256.0f, 0.0f}, "top-left");
    ExpectNear(av2UV[3], {178.0f / 256.0f, 100.0f / 128.0f}, "top-right");
}

TEST_F(SkeletonAnimationTest, MissingOrBadFilesGiveNullAndOneLogLine)
{
    const std::string strBadAtlas = m_dir.Write("gift/bad.atlas", "lihe.png\nbox\n  xy: 1, 2\n");
    const std::string strBadJson = m_dir.Write("gift/bad.json", "{ \"bones\": [ ");
    // One file of the pair is good in each case, so both the skeleton and the atlas are tried
    // absent and broken.
    const std::pair<std::string, std::string> aCases[] = {
        {m_dir.Path("gift/absent.json"), m_strAtlas},
        {m_strJson, m_dir.Path("gift/absent.atlas")},
        {strBadJson, m_strAtlas},
        {m_strJson, strBadAtlas},
    };
    for (const auto& [strJson, strAtlas] : aCases)
    {
        LogCapture log;
        EXPECT_EQ(SkeletonAnimation::Create(strJson, strAtlas), nullptr) << strJson << " " << strAtlas;
        std::size_t nErrors = 0;
        // A valid skeleton may log its note on unsupported parts before the atlas fails. Those
        // lines are left out, and each remaining one adds 1.
        for (const std::string& strLine : log.Lines())
            nErrors += strLine.find("not supported") == std::string::npos;
        EXPECT_EQ(nErrors, 1u) << strJson << " " << strAtlas;
    }
}

TEST_F(SkeletonAnimationTest, AMissingPagePictureOrRegionStillAnimatesAndDrawsWhatItCan)
{
    // The directory "other" gets the atlas but no picture, so the page texture can't be loaded.
    const std::string strAtlas = m_dir.Write("other/lihe.atlas", std::string(kAtlas));
    {
        LogCapture log;
        std::unique_ptr<SkeletonAnimation> pNode = SkeletonAnimation::Create(m_strJson, strAtlas);
        ASSERT_NE(pNode, nullptr);
        EXPECT_TRUE(log.AnyContains("other/lihe.png")) << "the picture is looked for beside the atlas";
        SkeletonAnimation* pAdded = m_pScene->AddChild(std::move(pNode));
        ASSERT_TRUE(pAdded->SetAnimation(0, "animation", false));
        Advance(0.5f);
        EXPECT_NEAR(pAdded->GetPose().GetBone(1).m_fRotation, 135.0f, 0.01f);
        // Without a page there is nothing to draw with, yet the bones have moved as usual.
        EXPECT_TRUE(Draw().empty());
        // Taken out so that the last count in this test sees the second node alone. pAdded isn't
        // used after this.
        pAdded->RemoveFromParent();
    }
    // An atlas without the "glow" region: the glow slot is named once and skipped.
    std::string strNoGlow(kAtlas);
    // "glow" is the last region in the atlas text, so cutting there leaves a complete atlas with
    // box and box2.
    strNoGlow = strNoGlow.substr(0, strNoGlow.find("glow\n"));
    const std::string strPartial = m_dir.Write("gift/partial.atlas", strNoGlow);
    LogCapture log;
    SkeletonAnimation* pNode = m_pScene->AddChild(SkeletonAnimation::Create(m_strJson, strPartial));
    ASSERT_NE(pNode, nullptr);
    EXPECT_TRUE(log.AnyContains("glow"));
    // Of the two slots in the setup pose, the box is left.
    EXPECT_EQ(Draw().size(), 1u);
}

// Redraw on change: a playing skeleton asks for every frame until its one-shot animation ends, then for none.
TEST_F(SkeletonAnimationTest, APlayingSkeletonAsksForEveryFrameUntilItEnds)
{
    Director& director = Director::GetInstance();
    SkeletonAnimation* pNode = AddSkeleton();
    ASSERT_NE(pNode, nullptr);
    ASSERT_TRUE(pNode->SetAnimation(0, "animation", false));
    RenderQueue queue;
    int nDrawn = 0, nCompleteAt = 0;
    for (int nFrame = 1; nFrame <= 180; ++nFrame)
    {
        director.Tick(kFrame);
        // Keeps just the first frame that reports completion, since the later ones report it too.
        if (nCompleteAt == 0 && pNode->IsComplete()) nCompleteAt = nFrame;
        if (!director.NeedsDraw()) continue;
        director.Render(queue);
        ++nDrawn;
    }
    // The animation is 2 s long, 120 frames at 60 per second; one frame of rounding is allowed.
    EXPECT_NEAR(nCompleteAt, 120, 1);
    // The frame in which it completes is still drawn, as it shows the final pose, and the
    // remaining frames up to 180 ask for nothing.
    EXPECT_EQ(nDrawn, nCompleteAt);
}
