// The built sounds, particle files and the gift box skeleton: each loads through the engine; effects are short
// and start and end in silence; music loops join without a jump; particles end by themselves; the skeleton
// plays "animation" and ends on the opened box.

#include "engine/audio/AudioPlayer.h"
#include "engine/audio/OggVorbisStream.h"
#include "engine/core/Node.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/store/FileUtils.h"
#include "tests/unit/assets/AssetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// A name added here is both preloaded in EverySoundLoads and held to the length, peak and edge
// limits for effects; one added to kMusic gets the loop limits instead.
const char* const kEffects[] = {"audio/effect_buttonclick.ogg", "audio/effect_blockclear.ogg",
                                "audio/effect_blockclick.ogg",  "audio/effect_blockdown.ogg",
                                "audio/effect_gifopen.ogg",     "audio/effect_gameover.ogg",
                                "audio/effect_win.ogg"};
const char* const kMusic[] = {"audio/music_menu.ogg", "audio/music_puzzle.ogg", "audio/music_arcade.ogg"};

// The first channel of a decoded sound as floats in -1..1, with its rate (0 when it cannot be read).
std::vector<float> Decode(const std::string& strName, int& nRate)
{
    // Cleared first, so a failed decode returns an empty vector with rate 0. Callers assert on the
    // rate before they divide by it.
    nRate = 0;
    const std::vector<uint8_t> vecBytes =
        FileUtils::GetInstance().GetDataFromFile(AssetTestSupport::BuiltPath(strName));
    DecodedSound sound;
    std::string strError;
    if (!OggVorbisStream::DecodeAll(vecBytes.data(), vecBytes.size(), sound, strError)) return {};
    // Samples of the channels are interleaved, so frame i of the first channel sits at i *
    // nChannels: six stereo samples make three frames, read from indices 0, 2 and 4.
    const size_t nChannels = static_cast<size_t>(sound.m_nChannels);
    const size_t nFrames = sound.m_vecSamples.size() / nChannels;
    std::vector<float> vec(nFrames);
    for (size_t i = 0; i < nFrames; ++i)
        vec[i] = static_cast<float>(sound.m_vecSamples[i * nChannels]) / 32768.0f;
    nRate = sound.m_nRate;
    return vec;
}

// Takes a copy because nth_element reorders its input. For an even count the upper middle value is
// returned: {4, 1, 3, 2} gives 3.
float Median(std::vector<float> vec)
{
    if (vec.empty()) return 0.0f;
    std::nth_element(vec.begin(), vec.begin() + static_cast<long>(vec.size() / 2), vec.end());
    return vec[vec.size() / 2];
}

class MediaAssets : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { AssetTestSupport::UseBuiltAssets(); }
    static void TearDownTestSuite() { AudioPlayer::GetInstance().Shutdown(); }
};
} // namespace

TEST_F(MediaAssets, EverySoundLoads)
{
    std::vector<std::string> vecAll(std::begin(kEffects), std::end(kEffects));
    vecAll.insert(vecAll.end(), std::begin(kMusic), std::end(kMusic));
    for (const std::string& strName : vecAll)
    {
        // Read right after Preload returns, so the check counts on the callback having run by
        // then. The callback holds a reference to this local and must not outlive the iteration.
        bool bOk = false;
        AudioPlayer::GetInstance().Preload(strName, [&](bool b) { bOk = b; });
        EXPECT_TRUE(bOk) << strName;
    }
}

TEST_F(MediaAssets, EffectsAreShortUnclippedAndStartAndEndQuietly)
{
    for (const char* szName : kEffects)
    {
        SCOPED_TRACE(szName);
        int nRate = 0;
        const std::vector<float> vec = Decode(szName, nRate);
        ASSERT_GT(nRate, 0);
        // front() and back() below need at least one sample, so an empty sound has to stop the
        // test here.
        ASSERT_FALSE(vec.empty());
        const float fSeconds = static_cast<float>(vec.size()) / static_cast<float>(nRate);
        EXPECT_GT(fSeconds, 0.03f);
        EXPECT_LT(fSeconds, 2.0f);
        float fPeak = 0.0f;
        for (float f : vec)
            fPeak = std::max(fPeak, std::abs(f));
        // In 16-bit terms the peak must lie between about 6554 and 32440 of 32768.
        EXPECT_GT(fPeak, 0.2f) << "audible";
        EXPECT_LT(fPeak, 0.99f) << "never clipped";
        EXPECT_LT(std::abs(vec.front()), 0.05f) << "no click at the start";
        EXPECT_LT(std::abs(vec.back()), 0.05f) << "no click at the end";
    }
}

TEST_F(MediaAssets, MusicLoopsJoinWithoutAJump)
{
    for (const char* szName : kMusic)
    {
        SCOPED_TRACE(szName);
        int nRate = 0;
        const std::vector<float> vec = Decode(szName, nRate);
        ASSERT_GT(nRate, 0);
        const float fSeconds = static_cast<float>(vec.size()) / static_cast<float>(nRate);
        EXPECT_GT(fSeconds, 6.0f);
        EXPECT_LT(fSeconds, 30.0f);
        // The steps between neighbouring samples give the scale for the seam: n samples have n - 1
        // steps. The median keeps a few loud jumps from widening the limit. A median of 0.01
        // allows a seam of 0.032; the added 0.002 leaves some room when the median is near zero.
        std::vector<float> vecSteps(vec.size() - 1);
        for (size_t i = 0; i + 1 < vec.size(); ++i)
            vecSteps[i] = std::abs(vec[i + 1] - vec[i]);
        // The step from the last sample back to the first is an ordinary step of the music, not a click.
        EXPECT_LT(std::abs(vec.front() - vec.back()), 3.0f * Median(vecSteps) + 0.002f);
        // Sound at the seam: the loop does not fade out and back in.
        float fEdge = 0.0f;
        // Walks inward from both ends at once, a tenth of a second each: 4410 samples per end at
        // 44100 Hz.
        for (size_t i = 0; i < static_cast<size_t>(nRate) / 10; ++i)
            fEdge = std::max({fEdge, std::abs(vec[i]), std::abs(vec[vec.size() - 1 - i])});
        EXPECT_GT(fEdge, 0.02f);
    }
}

TEST_F(MediaAssets, ParticleEffectsLoadAndEndByThemselves)
{
    struct Effect
    {
        const char* szName;
        bool bRibbons; // shot up over the dialog, then falling down the screen
    };
    for (const Effect& effect :
         {Effect{"plist/caidai1.plist", true}, Effect{"plist/caidai2.plist", true}, Effect{"plist/caidai3.plist", true},
          Effect{"plist/gift1.plist", false}, Effect{"plist/gift2.plist", false}, Effect{"plist/gift3.plist", false}})
    {
        SCOPED_TRACE(effect.szName);
        auto pParent = Node::Create();
        auto pSystem = ParticleSystem::Create(effect.szName);
        ASSERT_NE(pSystem, nullptr);
        // AddChild takes the system over by move, leaving pSystem empty. This pointer and the
        // config reference stay usable only while pParent keeps the child.
        ParticleSystem* pRaw = pSystem.get();
        const ParticleConfig& config = pRaw->GetConfig();
        EXPECT_GE(config.m_fDuration, 0.0f);
        EXPECT_LE(config.m_fDuration, 1.0f);
        EXPECT_NE(pRaw->GetTexture(), ParticleSystem::GetDefaultTexture()) << "its own texture is found";
        if (effect.bRibbons)
        {
            EXPECT_LT(config.m_v2Gravity.y, 0.0f);
            EXPECT_NEAR(config.m_fAngle, 90.0f, 1.0f);
        }
        pParent->AddChild(std::move(pSystem));
        // Recorded during the run, since a count read after the loop would show only the final
        // state.
        int nMost = 0;
        float fTime = 0.0f;
        // The ten second cap, about 300 steps, makes an effect that never finishes fail the check
        // below instead of hanging the test.
        while (!pRaw->IsFinished() && fTime < 10.0f)
        {
            pRaw->Update(1.0f / 30.0f);
            nMost = std::max(nMost, pRaw->GetParticleCount());
            fTime += 1.0f / 30.0f;
        }
        EXPECT_GT(nMost, 10);
        EXPECT_TRUE(pRaw->IsFinished());
        // The last particle appears by the end of the duration and lives at most the lifespan plus
        // its variance; 0.2 s is slack for about six steps. Duration 0.5, lifespan 2 and variance
        // 0.5 give a limit of 3.2 s.
        EXPECT_LT(fTime, config.m_fDuration + config.m_fLifespan + config.m_fLifespanVar + 0.2f);
    }
}

TEST_F(MediaAssets, GiftBoxSkeletonPlaysItsOpeningOnce)
{
    auto pSkeleton = SkeletonAnimation::Create("gift/lihe.json", "gift/lihe.atlas");
    ASSERT_NE(pSkeleton, nullptr);
    const SkeletonData& data = pSkeleton->GetSkeletonData();
    // Gives the index that the pose getters take, or -1 for an unknown name, which the asserts
    // below stop before it is used.
    auto bone = [&](const char* szName)
    {
        for (size_t i = 0; i < data.m_vecBones.size(); ++i)
            if (data.m_vecBones[i].m_strName == szName) return static_cast<int>(i);
        return -1;
    };
    auto slot = [&](const char* szName)
    {
        for (size_t i = 0; i < data.m_vecSlots.size(); ++i)
            if (data.m_vecSlots[i].m_strName == szName) return static_cast<int>(i);
        return -1;
    };
    const int nLid = bone("lid");
    const int nGlow = slot("glow");
    ASSERT_GE(nLid, 0);
    ASSERT_GE(nGlow, 0);
    // Every slot shows an attachment the atlas has.
    for (size_t i = 0; i < data.m_vecSlots.size(); ++i)
        EXPECT_NE(pSkeleton->GetPose().GetSlotAttachment(static_cast<int>(i)), nullptr) << data.m_vecSlots[i].m_strName;

    // Must stop on failure, as the current animation is dereferenced on the next line.
    ASSERT_TRUE(pSkeleton->SetAnimation(0, "animation", false));
    const float fDuration = pSkeleton->GetCurrentAnimation()->m_fDuration;
    EXPECT_GT(fDuration, 0.8f);
    EXPECT_LT(fDuration, 1.3f);
    // A step of zero applies the animation's first frame without advancing time, so the lid and
    // glow are read at its start.
    pSkeleton->Update(0.0f);
    // Kept by value, because the updates below move the pose on and the shut position is needed
    // for comparison.
    const AffineTransform closed = pSkeleton->GetPose().GetBoneWorld(nLid);
    EXPECT_LT(pSkeleton->GetPose().GetSlotColor(nGlow).a, 0.05f) << "no light while the box is shut";
    // 45 steps of 1/30 s make 1.5 s, past the 1.3 s limit checked above, so an animation of any
    // accepted length has ended.
    for (int i = 0; i < 45; ++i)
        pSkeleton->Update(1.0f / 30.0f);
    EXPECT_TRUE(pSkeleton->IsComplete());
    const AffineTransform open = pSkeleton->GetPose().GetBoneWorld(nLid);
    // Compares only the lid's translation, so turning in place does not count. A move of (9, 12)
    // is exactly 15 and still fails.
    EXPECT_GT(std::hypot(open.tx - closed.tx, open.ty - closed.ty), 15.0f) << "the lid came off";
    EXPECT_GT(pSkeleton->GetPose().GetSlotColor(nGlow).a, 0.5f) << "the opened box shines";
}
