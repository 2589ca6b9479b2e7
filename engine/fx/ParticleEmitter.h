#pragma once
// The simulation behind a particle system, free of the scene graph so it can be stepped and inspected alone.
//
// Timing: while the emitter is active it adds particles at the config's emission rate, the first one in the first
// step of positive length (an accumulator carries fractions over frames, so after t seconds 1 + rate * t particles
// were born, rounded down, as long as fewer than maxParticles are alive). A finite duration ends emission after exactly that much emitted time; particles
// already alive then live out their lifespan. IsFinished() is true once emission is over and the last one died.
//
// Positions: a particle's m_v2Pos is its offset from the point m_v2Origin where it was born (the emitter's
// origin passed to Update at its birth; for a radial emitter plus the birth spread, which moves the circle's
// centre). Radial and tangential accelerations act around that point.

#include "engine/core/Math.h"
#include "engine/fx/ParticleConfig.h"

#include <random>
#include <vector>

struct Particle
{
    Vec2 m_v2Pos;    // offset from the birth point
    Vec2 m_v2Origin; // the emitter origin at birth
    Color4F m_c4Color;
    Color4F m_c4DeltaColor; // per second
    float m_fSize = 0.0f, m_fDeltaSize = 0.0f;
    float m_fRotation = 0.0f, m_fDeltaRotation = 0.0f; // degrees, clockwise on screen
    float m_fTimeToLive = 0.0f;

    // Gravity emitter.
    Vec2 m_v2Velocity;
    float m_fRadialAccel = 0.0f, m_fTangentialAccel = 0.0f;

    // Radial emitter: the particle sits at -radius * (cos angle, sin angle) from its birth point.
    float m_fAngle = 0.0f, m_fRadiansPerSecond = 0.0f; // radians
    float m_fRadius = 0.0f, m_fDeltaRadius = 0.0f;
};

class ParticleEmitter
{
public:
    explicit ParticleEmitter(ParticleConfig config);

    // Ages the living particles by fDt (dropping those whose time is up), then emits the particles due in fDt.
    // A negative or non-finite fDt counts as 0.
    void Update(float fDt, std::mt19937& rng, Vec2 v2Origin = {});

    // Stops emission at once; living particles go on. ResetSystem() restarts from nothing.
    void StopSystem();
    void ResetSystem();

    bool IsActive() const { return m_bActive; }
    bool IsFinished() const { return !m_bActive && m_vecParticles.empty(); }

    const ParticleConfig& GetConfig() const { return m_config; }
    const std::vector<Particle>& GetParticles() const { return m_vecParticles; }
    int GetParticleCount() const { return static_cast<int>(m_vecParticles.size()); }
    int GetTotalEmitted() const { return m_nTotalEmitted; } // since the start or the last reset
    float GetElapsed() const { return m_fElapsed; }

private:
    void EmitParticle(std::mt19937& rng, Vec2 v2Origin);
    void AdvanceParticle(Particle& p, float fDt) const;

    ParticleConfig m_config;
    std::vector<Particle> m_vecParticles;
    bool m_bActive = true;
    float m_fElapsed = 0.0f;
    float m_fEmitCounter = 0.0f;
    float m_fEmitInterval = 0.0f; // seconds between births; 0 when the emitter emits nothing
    int m_nTotalEmitted = 0;
};
