#pragma once
// What one particle file says: the emitter's shape, its timing and the ranges every new particle is drawn from.
// Files are XML property lists with the usual particle-designer keys (a <dict> of <key>/<real|integer|string|true|
// false> pairs). A value written "base ± variance" gives each particle base + variance * r with r uniform in
// [-1, 1]. Angles are in degrees, counter-clockwise from +x (90 = straight up); distances in world units;
// colours 0..1.

#include "engine/core/Math.h"
#include "engine/render/RenderQueue.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

enum class eEmitterType
{
    eEmitterTypeGravity = 0, // particles fly from the source with a speed, pulled by gravity and accelerations
    eEmitterTypeRadial = 1,  // particles circle the source, their radius going from max to min over their life
};

struct ParticleConfig
{
    // Files asking for more particles than this are refused: nothing on a phone screen needs more, and a
    // corrupt count must not allocate gigabytes.
    static constexpr int kMaxParticlesLimit = 10000;

    int m_nMaxParticles = 0;
    float m_fDuration = -1.0f; // seconds of emission; -1 emits for ever
    float m_fEmissionRate = 0.0f; // particles per second: the file's "emissionRate", else maxParticles / lifespan
    eEmitterType m_eEmitterType = eEmitterType::eEmitterTypeGravity;

    float m_fLifespan = 0.0f, m_fLifespanVar = 0.0f;
    float m_fAngle = 0.0f, m_fAngleVar = 0.0f;
    Vec2 m_v2SourcePosVar; // the birth place spreads over +-this box around the source

    // Gravity emitter.
    float m_fSpeed = 0.0f, m_fSpeedVar = 0.0f;
    Vec2 m_v2Gravity;
    float m_fRadialAccel = 0.0f, m_fRadialAccelVar = 0.0f;
    float m_fTangentialAccel = 0.0f, m_fTangentialAccelVar = 0.0f;

    // Radial emitter.
    float m_fMaxRadius = 0.0f, m_fMaxRadiusVar = 0.0f;
    float m_fMinRadius = 0.0f, m_fMinRadiusVar = 0.0f;
    float m_fRotatePerSecond = 0.0f, m_fRotatePerSecondVar = 0.0f;

    // Look over life. A finish size of -1 keeps the start size.
    float m_fStartSize = 0.0f, m_fStartSizeVar = 0.0f;
    float m_fFinishSize = 0.0f, m_fFinishSizeVar = 0.0f;
    Color4F m_c4StartColor{0, 0, 0, 0}, m_c4StartColorVar{0, 0, 0, 0};
    Color4F m_c4FinishColor{0, 0, 0, 0}, m_c4FinishColorVar{0, 0, 0, 0};
    float m_fRotationStart = 0.0f, m_fRotationStartVar = 0.0f; // spin of the quad, degrees, clockwise on screen
    float m_fRotationEnd = 0.0f, m_fRotationEndVar = 0.0f;

    std::string m_strTextureFileName; // relative to the particle file's folder, or a search-path name
    BlendFunc m_blend;                // GL blend factors from blendFuncSource / blendFuncDestination
    bool m_bYCoordFlipped = false;    // the file was authored with y pointing down: the whole effect is mirrored

    // Reads a property list from memory. strName only names the file in the log line. On any fault (not XML,
    // no <dict>, a key without a value, a number that does not parse or is not finite, a count out of range,
    // a missing maxParticles or particleLifespan, an unknown blend factor) logs one line and returns nothing.
    static std::optional<ParticleConfig> FromPlist(const uint8_t* pData, std::size_t nSize, const std::string& strName);

    // Reads the file through FileUtils; a missing file is one log line and nothing.
    static std::optional<ParticleConfig> FromFile(const std::string& strPath);
};
