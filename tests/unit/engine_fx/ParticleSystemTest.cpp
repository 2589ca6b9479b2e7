/*
 * Tests ParticleSystem as a node in a running scene: loading its file and texture, being updated
 * by the director, drawing one quad per live particle and leaving the scene when it is done. The
 * fixture prepares a fresh director, seed and scene; a test adds a system, calls Tick to move time
 * on, then looks at counts or at the commands that a visit of the scene queues. The scene owns the
 * added nodes, so the raw pointers kept by the tests are good just as long as the node stays in
 * it. The last test goes through the director's own NeedsDraw and Render instead.
 */
#include "engine/fx/ParticleSystem.h"

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/PngWriter.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/store/Random.h"

#include "FxTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float kFrame = 1.0f / 60.0f;

// No variances and no speed are set, so the timing follows from the arguments alone: Burst(10,
// 0.5, 0.25) emits 20 per second for 0.25 s, about 5 particles in all.
ParticleConfig Burst(int nMax, float fLife, float fDuration)
{
    ParticleConfig c;
    c.m_nMaxParticles = nMax;
    c.m_fLifespan = fLife;
    c.m_fDuration = fDuration;
    c.m_fEmissionRate = static_cast<float>(nMax) / fLife;
    c.m_fStartSize = c.m_fFinishSize = 8.0f;
    c.m_c4StartColor = c.m_c4FinishColor = {1, 1, 1, 1};
    return c;
}

// The counterpart of Burst for tests that load a file. It has no speed or gravity keys, so
// particles stay on the emitter, and both sizes are 16, so a quad's width doesn't depend on its
// particle's age.
std::string PlistText(const std::string& strTexture, int nMax, float fLife, float fDuration)
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
           "<key>maxParticles</key><integer>" + std::to_string(nMax) + "</integer>"
           "<key>particleLifespan</key><real>" + std::to_string(fLife) + "</real>"
           "<key>duration</key><real>" + std::to_string(fDuration) + "</real>"
           "<key>startParticleSize</key><real>16</real>"
           "<key>finishParticleSize</key><real>16</real>"
           "<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>1</real>"
           "<key>startColorBlue</key><real>1</real><key>startColorAlpha</key><real>1</real>"
           "<key>finishColorRed</key><real>1</real><key>finishColorGreen</key><real>1</real>"
           "<key>finishColorBlue</key><real>1</real><key>finishColorAlpha</key><real>1</real>"
           "<key>blendFuncSource</key><integer>770</integer>"
           "<key>blendFuncDestination</key><integer>1</integer>"
           "<key>textureFileName</key><string>" + strTexture + "</string>"
           "</dict></plist>";
}

class ParticleSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The director and the texture cache are shared by the whole process, so each test has to
        // start from a reset director.
        Director::GetInstance().Reset();
        Random::Seed(1234);
        auto pScene = Scene::Create();
        // The pointer is taken before ownership moves to the director; afterwards pScene is null.
        m_pScene = pScene.get();
        Director::GetInstance().RunWithScene(std::move(pScene));
        // Runs the director once with no time passing, so a test's first real frame starts from
        // zero.
        Director::GetInstance().Tick(0.0f);
    }
    void TearDown() override
    {
        // The director goes first, the textures after it, because drawing refers to textures by
        // plain pointer and nodes should be gone before what they draw with.
        Director::GetInstance().Reset();
        TextureCache::GetInstance().RemoveAllTextures();
    }

    // Visits the scene directly with an identity transform, so corners come out in scene
    // coordinates and the result doesn't depend on whether the director wants a redraw.
    std::vector<RenderCommand> Draw()
    {
        RenderQueue queue;
        m_pScene->Visit(queue, AffineTransform{});
        return queue.Flatten();
    }

    Scene* m_pScene = nullptr;
};
} // namespace

TEST_F(ParticleSystemTest, RemovesItselfAfterEmissionEndsAndTheLastParticleDied)
{
    // 20 per second for 0.25 s, each living 0.5 s: the last dies at about 0.75 s.
    ParticleSystem* pSystem = m_pScene->AddChild(ParticleSystem::CreateWithConfig(Burst(10, 0.5f, 0.25f)), 110);
    ASSERT_NE(pSystem, nullptr);
    pSystem->SetAutoRemoveOnFinish(true);

    std::vector<int> vecCounts;
    int nRemovedAt = -1;
    int nLastBirth = -1;
    for (int nFrame = 1; nFrame <= 90 && nRemovedAt < 0; ++nFrame)
    {
        // Has to be read before the tick, which may remove the system.
        const int nBornBefore = pSystem->GetEmitter().GetTotalEmitted();
        Director::GetInstance().Tick(kFrame);
        // Checked before pSystem is touched again: once the scene has dropped its only child, the
        // pointer must not be used.
        if (m_pScene->GetChildrenCount() == 0)
        {
            nRemovedAt = nFrame;
            break;
        }
        vecCounts.push_back(pSystem->GetParticleCount());
        if (pSystem->GetEmitter().GetTotalEmitted() > nBornBefore)
            nLastBirth = nFrame;
    }
    ASSERT_GT(nRemovedAt, 0) << "never removed";
    // 0.25 s is 15 frames; one more is allowed for rounding at the edge.
    EXPECT_LE(nLastBirth, 16) << "emission lasts 0.25 s";
    // Removed in the frame the last particle (30 frames of life) died, not before, not later.
    EXPECT_NEAR(nRemovedAt, nLastBirth + 30, 1);
    // Counted over time: rises while emitting, falls once emission is over, never zero before the end.
    ASSERT_FALSE(vecCounts.empty());
    const int nPeak = *std::max_element(vecCounts.begin(), vecCounts.end());
    // 20 * 0.25 = 5, and with a life of 0.5 s the first is still alive when the last is born.
    EXPECT_NEAR(nPeak, 5, 1);
    EXPECT_GT(vecCounts.back(), 0) << "still had particles in the frame before removal";
    for (std::size_t i = 0; i < vecCounts.size(); ++i)
        EXPECT_GT(vecCounts[i], 0) << "frame " << i;
}

TEST_F(ParticleSystemTest, WithoutAutoRemoveAFinishedSystemStays)
{
    // SetAutoRemoveOnFinish isn't called, so the test rests on the default. Emission takes 6
    // frames and a life 12, so the system is done after about 18 of the 60 frames.
    ParticleSystem* pSystem = m_pScene->AddChild(ParticleSystem::CreateWithConfig(Burst(10, 0.2f, 0.1f)));
    for (int i = 0; i < 60; ++i)
        Director::GetInstance().Tick(kFrame);
    ASSERT_EQ(m_pScene->GetChildrenCount(), 1u);
    EXPECT_TRUE(pSystem->IsFinished());
    EXPECT_TRUE(Draw().empty());
}

TEST_F(ParticleSystemTest, AForeverSystemNeverRemovesItself)
{
    ParticleSystem* pSystem = m_pScene->AddChild(ParticleSystem::CreateWithConfig(Burst(10, 0.2f, -1.0f)));
    pSystem->SetAutoRemoveOnFinish(true);
    // Two seconds are ten lifetimes, so particles have died and been replaced many times over.
    for (int i = 0; i < 120; ++i)
        Director::GetInstance().Tick(kFrame);
    EXPECT_EQ(m_pScene->GetChildrenCount(), 1u);
    EXPECT_GT(pSystem->GetParticleCount(), 0);
}

TEST_F(ParticleSystemTest, DrawsOneQuadPerParticleWithTheFilesBlendAndASoftDotWhenTheTextureIsMissing)
{
    ScratchDir dir;
    // Only the particle file is written, so the texture it names can't be found. That costs one
    // log line and doesn't make Create fail.
    const std::string strPlist = dir.Write("plist/gift1.plist", PlistText("nothing-here.png", 30, 1.0f, 0.5f));
    LogCapture log;
    std::unique_ptr<ParticleSystem> pCreated = ParticleSystem::Create(strPlist);
    ASSERT_NE(pCreated, nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.AnyContains("nothing-here.png"));
    ASSERT_NE(pCreated->GetTexture(), nullptr);
    EXPECT_EQ(pCreated->GetTexture(), ParticleSystem::GetDefaultTexture());
    EXPECT_GT(pCreated->GetTexture()->GetPixelWidth(), 0);

    ParticleSystem* pSystem = m_pScene->AddChild(std::move(pCreated));
    pSystem->SetPosition(100.0f, 200.0f);
    pSystem->SetOpacity(128);
    // 0.2 s at 30 per second gives about 7 particles, and with a life of 1 s none has died.
    for (int i = 0; i < 12; ++i)
        Director::GetInstance().Tick(kFrame);
    const int nCount = pSystem->GetParticleCount();
    ASSERT_GT(nCount, 0);

    const std::vector<RenderCommand> vecCommands = Draw();
    ASSERT_EQ(vecCommands.size(), static_cast<std::size_t>(nCount));
    for (const RenderCommand& cmd : vecCommands)
    {
        const QuadCommand& q = cmd.quad;
        EXPECT_EQ(q.pTexture, ParticleSystem::GetDefaultTexture());
        EXPECT_EQ(q.blend, (BlendFunc{0x0302, 1}));
        // Speed 0: every quad is 16 units wide, centred on the emitter.
        EXPECT_NEAR(q.v[1].x - q.v[0].x, 16.0f, 1e-3f);
        EXPECT_NEAR(q.v[2].y - q.v[0].y, 16.0f, 1e-3f);
        // Corners 0 and 3 lie diagonally opposite each other, so their average is the centre of
        // the quad.
        EXPECT_NEAR((q.v[0].x + q.v[3].x) * 0.5f, 100.0f, 1e-3f);
        EXPECT_NEAR((q.v[0].y + q.v[3].y) * 0.5f, 200.0f, 1e-3f);
        // Full alpha times an opacity of 128 gives 128. Red stays 255 below, so the colour isn't
        // multiplied by the alpha.
        EXPECT_EQ(q.v[0].color.a, 128) << "opacity modulates";
        EXPECT_EQ(q.v[0].color.r, 255);
    }
}

TEST_F(ParticleSystemTest, TextureIsLookedUpBesideTheParticleFile)
{
    ScratchDir dir;
    const std::string strPlist = dir.Write("plist/caidai1.plist", PlistText("spark.png", 10, 1.0f, 0.5f));
    // 4 x 4 pixels of four bytes each, 64 bytes in all, opaque white.
    const std::vector<uint8_t> vecPixels(4 * 4 * 4, 255);
    ASSERT_TRUE(PngWriter::WriteFile(dir.Path("plist/spark.png"), vecPixels.data(), 4, 4));
    LogCapture log;
    std::unique_ptr<ParticleSystem> pSystem = ParticleSystem::Create(strPlist);
    ASSERT_NE(pSystem, nullptr);
    // The fallback dot comes with a log line, so silence means the picture itself was loaded.
    EXPECT_EQ(log.Count(), 0u);
    ASSERT_NE(pSystem->GetTexture(), nullptr);
    EXPECT_EQ(pSystem->GetTexture()->GetPixelWidth(), 4);
    EXPECT_NE(pSystem->GetTexture()->GetPath().find("spark.png"), std::string::npos);
}

TEST_F(ParticleSystemTest, MissingOrBadFileGivesNullAndOneLogLine)
{
    ScratchDir dir;
    const std::string strBad = dir.Write("bad.plist", "<plist><dict><key>maxParticles</key>");
    // A file that isn't there and one that breaks off after a key must look the same to the
    // caller.
    for (const std::string& strPath : {dir.Path("absent.plist"), strBad})
    {
        LogCapture log;
        EXPECT_EQ(ParticleSystem::Create(strPath), nullptr) << strPath;
        EXPECT_EQ(log.Count(), 1u) << strPath;
    }
}

TEST_F(ParticleSystemTest, RelativeParticlesFollowTheNodeFreeOnesStayWhereTheyWereBorn)
{
    // At 20 / 5 = 4 per second, the second particle would be due at 0.25 s, after the 0.1 s of
    // emission, so about one is born in each system. Its life of 5 s outlasts the test.
    ParticleConfig config = Burst(20, 5.0f, 0.1f);
    ParticleSystem* pRelative = m_pScene->AddChild(ParticleSystem::CreateWithConfig(config));
    ParticleSystem* pFree = m_pScene->AddChild(ParticleSystem::CreateWithConfig(config));
    pFree->SetPositionType(ePositionType::ePositionTypeFree);
    for (int i = 0; i < 12; ++i)
        Director::GetInstance().Tick(kFrame);
    ASSERT_GT(pRelative->GetParticleCount(), 0);
    ASSERT_EQ(pRelative->GetParticleCount(), pFree->GetParticleCount());
    const std::size_t nRelative = static_cast<std::size_t>(pRelative->GetParticleCount());

    // The nodes move after the births, and no tick follows, so the drawing step alone has to apply
    // or ignore the new position.
    pRelative->SetPosition(300.0f, 0.0f);
    pFree->SetPosition(300.0f, 0.0f);
    const std::vector<RenderCommand> vecCommands = Draw();
    ASSERT_EQ(vecCommands.size(), nRelative * 2);
    for (std::size_t i = 0; i < vecCommands.size(); ++i)
    {
        const float fCentreX = (vecCommands[i].quad.v[0].x + vecCommands[i].quad.v[3].x) * 0.5f;
        // Commands come in the order in which the systems were added: the first nRelative belong
        // to the one that follows its node, the rest keep their birth place at 0.
        EXPECT_NEAR(fCentreX, i < nRelative ? 300.0f : 0.0f, 1e-3f) << i;
    }
}

// Redraw on change: live particles move every frame, so each frame is drawn up to the one in which the last
// particle died; a finished system asks for nothing.
TEST_F(ParticleSystemTest, LiveParticlesAskForEveryFrameUntilTheLastDied)
{
    Director& director = Director::GetInstance();
    ParticleSystem* pSystem = m_pScene->AddChild(ParticleSystem::CreateWithConfig(Burst(10, 0.2f, 0.1f)));
    RenderQueue queue;
    int nDrawn = 0, nLastWithParticles = 0, nLastDrawn = 0;
    for (int nFrame = 1; nFrame <= 60; ++nFrame)
    {
        director.Tick(kFrame);
        if (pSystem->GetParticleCount() > 0) nLastWithParticles = nFrame;
        // Asked after the tick, since it is the update that moves particles and so calls for a
        // redraw.
        if (!director.NeedsDraw()) continue;
        director.Render(queue);
        ++nDrawn;
        nLastDrawn = nFrame;
    }
    // Makes sure there was a run of frames with particles, so the counts below can't agree by
    // accident on an empty system.
    ASSERT_GT(nLastWithParticles, 5);
    EXPECT_TRUE(pSystem->IsFinished());
    // Together with the last drawn frame below, this shows there are no gaps: if n frames were
    // drawn and the last was number n, they were frames 1 to n.
    EXPECT_EQ(nDrawn, nLastWithParticles + 1) << "every frame with particles and the one where they vanish";
    EXPECT_EQ(nLastDrawn, nLastWithParticles + 1);
}
