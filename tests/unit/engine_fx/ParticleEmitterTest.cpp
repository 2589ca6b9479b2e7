/*
 * Drives ParticleEmitter frame by frame with fixed random seeds and checks how many particles it
 * makes, how long they live and where they go. Each test fills a config, builds an emitter from
 * it, calls Update with a time step and a generator the test owns, then reads counts, flags or the
 * particle list. An emitter is active while it may still emit and finished once emission is over
 * and its last particle has died; several tests turn on that difference. A particle isn't moved or
 * aged in the step that creates it, and the exact mid-life values count on this.
 */
#include "engine/fx/ParticleEmitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float kFrame = 1.0f / 60.0f;

// A plain gravity emitter: no variances, so every particle follows the same path.
ParticleConfig Basic(int nMax, float fLife, float fDuration)
{
    ParticleConfig c;
    c.m_nMaxParticles = nMax;
    c.m_fLifespan = fLife;
    c.m_fDuration = fDuration;
    // At this rate births balance deaths when the emitter is full: 20 particles of 1 s each need
    // 20 births per second. fLife must not be 0.
    c.m_fEmissionRate = static_cast<float>(nMax) / fLife;
    c.m_fStartSize = c.m_fFinishSize = 10.0f;
    c.m_c4StartColor = c.m_c4FinishColor = {1, 1, 1, 1};
    return c;
}

void Step(ParticleEmitter& emitter, std::mt19937& rng, float fSeconds)
{
    // 1/60 has no exact binary form, so the quotient for 0.5 s may fall just under 30. Rounding
    // keeps the frame that truncation could lose.
    const int nFrames = static_cast<int>(std::lround(fSeconds / kFrame));
    for (int i = 0; i < nFrames; ++i)
        emitter.Update(kFrame, rng);
}
} // namespace

TEST(ParticleEmitter, EmitsAtRateTimesTime)
{
    struct Case
    {
        int nMax;
        float fLife;
        float fSeconds;
    };
    // Rates 100/s, 30/s and 7.5/s; none reaches its cap.
    const Case aCases[] = {{1000, 10.0f, 2.0f}, {90, 3.0f, 1.5f}, {15, 2.0f, 1.0f}};
    // The lifespans of 10, 3 and 2 s outlast the runs of 2, 1.5 and 1 s, so the living count has
    // to equal the emitted one.
    for (const Case& c : aCases)
    {
        std::mt19937 rng(7);
        ParticleEmitter emitter(Basic(c.nMax, c.fLife, -1.0f));
        Step(emitter, rng, c.fSeconds);
        // One at the start, then one per interval.
        const float fExpected = 1.0f + static_cast<float>(c.nMax) / c.fLife * c.fSeconds;
        // The expected counts are 201, 46 and 8.5. One particle of tolerance covers the fraction
        // and a birth that falls on the edge of the last frame.
        EXPECT_NEAR(emitter.GetTotalEmitted(), fExpected, 1.0f) << c.nMax << "/" << c.fLife;
        EXPECT_EQ(emitter.GetParticleCount(), emitter.GetTotalEmitted()) << "nobody died yet";
        EXPECT_TRUE(emitter.IsActive());
    }
}

TEST(ParticleEmitter, FiniteDurationStopsEmissionThenFinishesWhenTheLastParticleDies)
{
    // 20 per second for 0.5 s, each living 1 s.
    std::mt19937 rng(1);
    ParticleEmitter emitter(Basic(20, 1.0f, 0.5f));
    int nPeak = 0;
    // Negative means not seen yet, so the loop records just the first frame in which each event
    // shows.
    float fFinishedAt = -1.0f;
    float fStoppedAt = -1.0f;
    float fLastBirth = -1.0f;
    for (int nFrame = 1; nFrame <= 120; ++nFrame)
    {
        // Births are read from the running total, which never hides one behind a death in the same
        // step as the living count could.
        const int nBornBefore = emitter.GetTotalEmitted();
        emitter.Update(kFrame, rng);
        const float fNow = static_cast<float>(nFrame) * kFrame;
        if (emitter.GetTotalEmitted() > nBornBefore)
            fLastBirth = fNow;
        nPeak = std::max(nPeak, emitter.GetParticleCount());
        if (!emitter.IsActive() && fStoppedAt < 0.0f)
            fStoppedAt = fNow;
        if (emitter.IsFinished() && fFinishedAt < 0.0f)
            fFinishedAt = fNow;
        // The first particle is born in an early frame and lives 1 s, so the emitter can't be
        // finished before then, although emission stopped at 0.5 s.
        if (fNow < 1.0f)
        {
            EXPECT_FALSE(emitter.IsFinished()) << "at " << fNow;
        }
    }
    EXPECT_NEAR(fStoppedAt, 0.5f, kFrame * 1.01f);
    EXPECT_NEAR(emitter.GetTotalEmitted(), 10, 1);
    // A life of 1 s is longer than the 0.5 s of emission, so the last particle is born before the
    // first one dies.
    EXPECT_EQ(nPeak, emitter.GetTotalEmitted()) << "all alive at once";
    EXPECT_LE(fLastBirth, 0.5f + kFrame);
    // Finished in the step its last particle, living 1 s, died.
    EXPECT_NEAR(fFinishedAt, fLastBirth + 1.0f, 1.01f * kFrame);
    EXPECT_EQ(emitter.GetParticleCount(), 0);

    // A finished emitter can be started again: the reset makes it active and sets the total back
    // to 0.
    emitter.ResetSystem();
    EXPECT_TRUE(emitter.IsActive());
    EXPECT_EQ(emitter.GetTotalEmitted(), 0);
}

TEST(ParticleEmitter, ALongStepEmitsOnlyForTheTimeLeftInTheDuration)
{
    // 20 per second for 0.5 s: the one due at the start and one per 0.05 s, whether in frames or in one step.
    std::mt19937 rng(4);
    ParticleEmitter emitter(Basic(40, 2.0f, 0.5f));
    // Only 0.5 s of this step lie inside the duration, which gives 1 + 20 * 0.5 = 11. Counting the
    // whole second would give 21, still under the cap of 40, so the cap can't mask it.
    emitter.Update(1.0f, rng);
    EXPECT_NEAR(emitter.GetTotalEmitted(), 11, 1);
    EXPECT_FALSE(emitter.IsActive());
}

TEST(ParticleEmitter, NeverMoreThanMaxParticlesAlive)
{
    ParticleConfig c = Basic(10, 1.0f, -1.0f);
    // About 16.7 births are due per frame, so the cap of 10 already applies in the first one.
    c.m_fEmissionRate = 1000.0f;
    std::mt19937 rng(3);
    ParticleEmitter emitter(c);
    // 180 frames are 3 s, three lifetimes, so slots are freed and filled again within the run.
    for (int i = 0; i < 180; ++i)
    {
        emitter.Update(kFrame, rng);
        ASSERT_LE(emitter.GetParticleCount(), 10);
    }
    EXPECT_EQ(emitter.GetParticleCount(), 10);
    // Freed slots refill, a little at a time: about 10 per second of life.
    EXPECT_GT(emitter.GetTotalEmitted(), 25);
}

TEST(ParticleEmitter, GravityEmitterMovesUnderGravity)
{
    // With one slot and a life of 10 s, index 0 holds the same particle through the whole test.
    ParticleConfig c = Basic(1, 10.0f, -1.0f);
    c.m_fEmissionRate = 1.0f / kFrame; // the first particle is born in the first step
    c.m_fAngle = 90.0f;
    c.m_fSpeed = 100.0f;
    c.m_v2Gravity = {0.0f, -100.0f};
    std::mt19937 rng(5);
    ParticleEmitter emitter(c);
    emitter.Update(kFrame, rng);
    ASSERT_EQ(emitter.GetParticleCount(), 1);
    EXPECT_NEAR(emitter.GetParticles()[0].m_v2Pos.Length(), 0.0f, 1e-4f) << "born at the source";
    Step(emitter, rng, 0.5f);
    const Particle& p = emitter.GetParticles()[0];
    // y = v t - g t^2 / 2 (frame-step integration stays within a unit of it).
    EXPECT_NEAR(p.m_v2Pos.x, 0.0f, 1e-3f);
    // 50 - 12.5 = 37.5 units up after half a second, and the speed checked below has dropped from
    // 100 to 50.
    EXPECT_NEAR(p.m_v2Pos.y, 100.0f * 0.5f - 50.0f * 0.25f, 1.0f);
    EXPECT_NEAR(p.m_v2Velocity.y, 100.0f - 100.0f * 0.5f, 0.5f);
}

TEST(ParticleEmitter, RadialEmitterCirclesAndShrinks)
{
    ParticleConfig c = Basic(1, 2.0f, -1.0f);
    c.m_fEmissionRate = 1.0f / kFrame;
    c.m_eEmitterType = eEmitterType::eEmitterTypeRadial;
    c.m_fMaxRadius = 100.0f;
    c.m_fMinRadius = 0.0f;
    c.m_fRotatePerSecond = 90.0f;
    std::mt19937 rng(5);
    ParticleEmitter emitter(c);
    emitter.Update(kFrame, rng);
    ASSERT_EQ(emitter.GetParticleCount(), 1);
    // Angle 0 starts opposite +x.
    EXPECT_NEAR(emitter.GetParticles()[0].m_v2Pos.x, -100.0f, 1e-3f);
    EXPECT_NEAR(emitter.GetParticles()[0].m_v2Pos.y, 0.0f, 1e-3f);
    // One second is half the life: the radius falls from 100 to 50 and the angle grows to 90. A
    // frame more or less would change the radius by 0.83, so a tolerance of 0.1 pins the age to 60
    // frames.
    Step(emitter, rng, 1.0f);
    const Particle& p = emitter.GetParticles()[0];
    EXPECT_NEAR(p.m_v2Pos.Length(), 50.0f, 0.1f) << "half the life, half the radius";
    // A quarter turn counter-clockwise from (-r, 0) reaches (0, -r).
    EXPECT_NEAR(p.m_v2Pos.x, 0.0f, 0.1f);
    // The position is (-r cos a, -r sin a), which gives (0, -50) for r = 50 and a = 90.
    EXPECT_NEAR(p.m_v2Pos.y, -50.0f, 0.1f);
}

TEST(ParticleEmitter, SizeColourAndSpinChangeOverLife)
{
    ParticleConfig c = Basic(1, 1.0f, -1.0f);
    c.m_fEmissionRate = 1.0f / kFrame;
    c.m_fStartSize = 10.0f;
    c.m_fFinishSize = 30.0f;
    c.m_c4StartColor = {1.0f, 0.0f, 0.5f, 1.0f};
    c.m_c4FinishColor = {0.0f, 1.0f, 0.5f, 0.0f};
    c.m_fRotationStart = 0.0f;
    c.m_fRotationEnd = 360.0f;
    std::mt19937 rng(2);
    ParticleEmitter emitter(c);
    emitter.Update(kFrame, rng);
    Step(emitter, rng, 0.5f);
    const Particle& p = emitter.GetParticles()[0];
    // Thirty frames after birth is half the life: 10 + 20 * 0.5 = 20. One extra frame would add
    // 0.33, far over the tolerance.
    EXPECT_NEAR(p.m_fSize, 20.0f, 0.01f);
    EXPECT_NEAR(p.m_c4Color.r, 0.5f, 0.01f);
    EXPECT_NEAR(p.m_c4Color.g, 0.5f, 0.01f);
    EXPECT_NEAR(p.m_c4Color.b, 0.5f, 0.01f);
    EXPECT_NEAR(p.m_c4Color.a, 0.5f, 0.01f);
    EXPECT_NEAR(p.m_fRotation, 180.0f, 0.1f);
}

TEST(ParticleEmitter, VariancesStayInsideTheirRanges)
{
    ParticleConfig c = Basic(200, 1.0f, -1.0f);
    // 12000 per second makes 200 due in a single frame. The particles are then looked at with age
    // 0, where the start values aren't yet mixed with the finish values.
    c.m_fEmissionRate = 200.0f / kFrame;
    c.m_fStartSize = 10.0f;
    c.m_fStartSizeVar = 20.0f; // would go negative: clamped to 0
    c.m_c4StartColor = {0.5f, 0.5f, 0.5f, 0.9f};
    c.m_c4StartColorVar = {0.6f, 0.1f, 0.0f, 0.5f}; // clamped into 0..1
    c.m_v2SourcePosVar = {30.0f, 5.0f};
    std::mt19937 rng(11);
    ParticleEmitter emitter(c);
    emitter.Update(kFrame, rng);
    ASSERT_EQ(emitter.GetParticleCount(), 200);
    float fMinX = 1e9f, fMaxX = -1e9f;
    for (const Particle& p : emitter.GetParticles())
    {
        // Without the clamp the size could be anywhere from -10 to 30. In the same way red would
        // span -0.1 to 1.1, and alpha would reach 1.4.
        EXPECT_GE(p.m_fSize, 0.0f);
        EXPECT_LE(p.m_fSize, 30.0f);
        EXPECT_GE(p.m_c4Color.r, 0.0f);
        EXPECT_LE(p.m_c4Color.r, 1.0f);
        // Green spans 0.4 to 0.6 and never meets the clamp, so its bounds are widened a little for
        // float rounding.
        EXPECT_GE(p.m_c4Color.g, 0.4f - 1e-5f);
        EXPECT_LE(p.m_c4Color.g, 0.6f + 1e-5f);
        EXPECT_LE(p.m_c4Color.a, 1.0f);
        EXPECT_LE(std::fabs(p.m_v2Pos.x), 30.0f);
        EXPECT_LE(std::fabs(p.m_v2Pos.y), 5.0f);
        fMinX = std::min(fMinX, p.m_v2Pos.x);
        fMaxX = std::max(fMaxX, p.m_v2Pos.x);
    }
    EXPECT_LT(fMinX, -15.0f) << "the spread is used";
    EXPECT_GT(fMaxX, 15.0f);
}

TEST(ParticleEmitter, SameSeedSameParticlesAndBadStepsChangeNothing)
{
    ParticleConfig c = Basic(50, 1.0f, -1.0f);
    c.m_fAngleVar = 180.0f;
    c.m_fSpeed = 50.0f;
    c.m_fSpeedVar = 40.0f;
    // Two generators with the same seed. A shared one would give the second emitter the numbers
    // that follow the first one's.
    std::mt19937 rngA(42), rngB(42);
    ParticleEmitter a(c), b(c);
    Step(a, rngA, 0.5f);
    Step(b, rngB, 0.5f);
    ASSERT_EQ(a.GetParticleCount(), b.GetParticleCount());
    for (int i = 0; i < a.GetParticleCount(); ++i)
        EXPECT_EQ(a.GetParticles()[static_cast<std::size_t>(i)].m_v2Pos,
                  b.GetParticles()[static_cast<std::size_t>(i)].m_v2Pos);

    const int nBefore = a.GetTotalEmitted();
    const Vec2 v2Before = a.GetParticles()[0].m_v2Pos;
    // NaN and infinity are in the list because a guard that only tests for a step of 0 or less
    // lets both through.
    for (float fBad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        a.Update(fBad, rngA);
    EXPECT_EQ(a.GetTotalEmitted(), nBefore);
    EXPECT_EQ(a.GetParticles()[0].m_v2Pos, v2Before);
}

TEST(ParticleEmitter, StopSystemEndsEmissionButNotTheLivingParticles)
{
    std::mt19937 rng(9);
    ParticleEmitter emitter(Basic(100, 1.0f, -1.0f));
    // Twelve frames at 100 per second leave about 21 particles, the oldest 0.2 s old.
    Step(emitter, rng, 0.2f);
    const int nAlive = emitter.GetParticleCount();
    ASSERT_GT(nAlive, 0);
    emitter.StopSystem();
    Step(emitter, rng, 0.5f);
    // The oldest is now about 0.7 s old, so none has died, and none was added after the stop.
    EXPECT_EQ(emitter.GetParticleCount(), nAlive);
    EXPECT_FALSE(emitter.IsFinished());
    // That makes 1.3 s in all. The youngest, born by 0.2 s, is gone by about 1.2 s.
    Step(emitter, rng, 0.6f);
    EXPECT_TRUE(emitter.IsFinished());
}
