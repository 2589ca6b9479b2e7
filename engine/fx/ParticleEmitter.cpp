#include "engine/fx/ParticleEmitter.h"

#include "engine/store/Random.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
float Spread(std::mt19937& rng)
{
    return Random::FloatFrom(rng, -1.0f, 1.0f);
}

float Clamp01(float f)
{
    return std::clamp(f, 0.0f, 1.0f);
}

Color4F RandomColor(const Color4F& c4Base, const Color4F& c4Var, std::mt19937& rng)
{
    Color4F c4;
    c4.r = Clamp01(c4Base.r + c4Var.r * Spread(rng));
    c4.g = Clamp01(c4Base.g + c4Var.g * Spread(rng));
    c4.b = Clamp01(c4Base.b + c4Var.b * Spread(rng));
    c4.a = Clamp01(c4Base.a + c4Var.a * Spread(rng));
    return c4;
}
} // namespace

ParticleEmitter::ParticleEmitter(ParticleConfig config) : m_config(std::move(config))
{
    m_vecParticles.reserve(static_cast<std::size_t>(std::max(0, m_config.m_nMaxParticles)));
    // A rate too small to give one particle in a lifetime of the app counts as none (and keeps 1/rate finite).
    if (m_config.m_fEmissionRate > 1e-6f && m_config.m_nMaxParticles > 0)
        m_fEmitInterval = 1.0f / m_config.m_fEmissionRate;
    ResetSystem();
}

void ParticleEmitter::StopSystem()
{
    m_bActive = false;
    m_fEmitCounter = 0.0f;
}

void ParticleEmitter::ResetSystem()
{
    m_vecParticles.clear();
    m_bActive = true;
    m_fElapsed = 0.0f;
    // The first particle is due at once, not one interval late: a short burst must show from its first frame.
    m_fEmitCounter = m_fEmitInterval;
    m_nTotalEmitted = 0;
}

void ParticleEmitter::Update(float fDt, std::mt19937& rng, Vec2 v2Origin)
{
    if (!std::isfinite(fDt) || fDt < 0.0f)
        fDt = 0.0f;

    // Age first, so that a particle born in this step starts its life with its full look.
    for (std::size_t i = 0; i < m_vecParticles.size();)
    {
        Particle& p = m_vecParticles[i];
        p.m_fTimeToLive -= fDt;
        if (p.m_fTimeToLive > 0.0f)
        {
            AdvanceParticle(p, fDt);
            ++i;
        }
        else
        {
            // Order among particles carries no meaning, so the last one fills the gap.
            p = m_vecParticles.back();
            m_vecParticles.pop_back();
        }
    }

    if (!m_bActive)
        return;

    float fEmitTime = fDt;
    const float fDuration = m_config.m_fDuration;
    if (fDuration >= 0.0f)
        fEmitTime = std::clamp(fDuration - m_fElapsed, 0.0f, fDt);
    m_fElapsed += fDt;

    if (m_fEmitInterval > 0.0f && fEmitTime > 0.0f)
    {
        const float fInterval = m_fEmitInterval;
        m_fEmitCounter += fEmitTime;
        while (m_fEmitCounter >= fInterval && GetParticleCount() < m_config.m_nMaxParticles)
        {
            EmitParticle(rng, v2Origin);
            m_fEmitCounter -= fInterval;
        }
        // At the cap, remember at most one pending birth: freed slots refill steadily instead of in a burst.
        m_fEmitCounter = std::min(m_fEmitCounter, fInterval);
    }

    if (fDuration >= 0.0f && m_fElapsed >= fDuration)
        StopSystem();
}

void ParticleEmitter::EmitParticle(std::mt19937& rng, Vec2 v2Origin)
{
    const ParticleConfig& c = m_config;
    ++m_nTotalEmitted;

    Particle p;
    p.m_fTimeToLive = std::max(0.0f, c.m_fLifespan + c.m_fLifespanVar * Spread(rng));
    const float fLife = std::max(p.m_fTimeToLive, 1e-6f);
    p.m_v2Origin = v2Origin;
    p.m_v2Pos = {c.m_v2SourcePosVar.x * Spread(rng), c.m_v2SourcePosVar.y * Spread(rng)};

    p.m_c4Color = RandomColor(c.m_c4StartColor, c.m_c4StartColorVar, rng);
    const Color4F c4End = RandomColor(c.m_c4FinishColor, c.m_c4FinishColorVar, rng);
    p.m_c4DeltaColor = {(c4End.r - p.m_c4Color.r) / fLife, (c4End.g - p.m_c4Color.g) / fLife,
                        (c4End.b - p.m_c4Color.b) / fLife, (c4End.a - p.m_c4Color.a) / fLife};

    p.m_fSize = std::max(0.0f, c.m_fStartSize + c.m_fStartSizeVar * Spread(rng));
    const float fEndSize =
        c.m_fFinishSize == -1.0f ? p.m_fSize : std::max(0.0f, c.m_fFinishSize + c.m_fFinishSizeVar * Spread(rng));
    p.m_fDeltaSize = (fEndSize - p.m_fSize) / fLife;

    p.m_fRotation = c.m_fRotationStart + c.m_fRotationStartVar * Spread(rng);
    const float fEndRotation = c.m_fRotationEnd + c.m_fRotationEndVar * Spread(rng);
    p.m_fDeltaRotation = (fEndRotation - p.m_fRotation) / fLife;

    const float fAngle = DegToRad(c.m_fAngle + c.m_fAngleVar * Spread(rng));
    if (c.m_eEmitterType == eEmitterType::eEmitterTypeGravity)
    {
        const float fSpeed = c.m_fSpeed + c.m_fSpeedVar * Spread(rng);
        p.m_v2Velocity = {std::cos(fAngle) * fSpeed, std::sin(fAngle) * fSpeed};
        p.m_fRadialAccel = c.m_fRadialAccel + c.m_fRadialAccelVar * Spread(rng);
        p.m_fTangentialAccel = c.m_fTangentialAccel + c.m_fTangentialAccelVar * Spread(rng);
    }
    else
    {
        p.m_fRadius = c.m_fMaxRadius + c.m_fMaxRadiusVar * Spread(rng);
        const float fEndRadius = c.m_fMinRadius + c.m_fMinRadiusVar * Spread(rng);
        p.m_fDeltaRadius = (fEndRadius - p.m_fRadius) / fLife;
        p.m_fAngle = fAngle;
        p.m_fRadiansPerSecond = DegToRad(c.m_fRotatePerSecond + c.m_fRotatePerSecondVar * Spread(rng));
        // The birth spread moves the circle's centre; the offset is the point on the circle.
        p.m_v2Origin += p.m_v2Pos;
        p.m_v2Pos = {-std::cos(p.m_fAngle) * p.m_fRadius, -std::sin(p.m_fAngle) * p.m_fRadius};
    }

    // A particle with no life is counted as born but never shown.
    if (p.m_fTimeToLive > 0.0f)
        m_vecParticles.push_back(p);
}

void ParticleEmitter::AdvanceParticle(Particle& p, float fDt) const
{
    if (m_config.m_eEmitterType == eEmitterType::eEmitterTypeGravity)
    {
        Vec2 v2Radial;
        const float fLen = p.m_v2Pos.Length();
        if (fLen > 0.0f)
            v2Radial = p.m_v2Pos / fLen;
        const Vec2 v2Tangential = Vec2(-v2Radial.y, v2Radial.x) * p.m_fTangentialAccel;
        const Vec2 v2Accel = v2Radial * p.m_fRadialAccel + v2Tangential + m_config.m_v2Gravity;
        p.m_v2Velocity += v2Accel * fDt;
        p.m_v2Pos += p.m_v2Velocity * fDt;
    }
    else
    {
        p.m_fAngle += p.m_fRadiansPerSecond * fDt;
        p.m_fRadius += p.m_fDeltaRadius * fDt;
        p.m_v2Pos = {-std::cos(p.m_fAngle) * p.m_fRadius, -std::sin(p.m_fAngle) * p.m_fRadius};
    }

    p.m_c4Color.r = Clamp01(p.m_c4Color.r + p.m_c4DeltaColor.r * fDt);
    p.m_c4Color.g = Clamp01(p.m_c4Color.g + p.m_c4DeltaColor.g * fDt);
    p.m_c4Color.b = Clamp01(p.m_c4Color.b + p.m_c4DeltaColor.b * fDt);
    p.m_c4Color.a = Clamp01(p.m_c4Color.a + p.m_c4DeltaColor.a * fDt);
    p.m_fSize = std::max(0.0f, p.m_fSize + p.m_fDeltaSize * fDt);
    p.m_fRotation += p.m_fDeltaRotation * fDt;
}
