#pragma once
// A node that runs one particle file and draws one textured quad per living particle.
//
// The emitter sits at the node's origin (its content size is zero, so the anchor point changes nothing).
// Position types:
//  - relative (the default): particles live in the node's space and follow the node when it moves, turns or
//    scales; right for effects attached to something.
//  - free: each particle keeps the world place where it was born; moving the node afterwards leaves the older
//    particles behind (a trail). The node's current rotation and scale still shape every particle.
//
// Texture: the file's textureFileName, looked up beside the particle file first, then as a search-path name.
// Without one, or when it cannot be found (one log line), a soft round dot made here is drawn instead.
// Colour: each particle's colour times the node's displayed colour and opacity.
// Randomness: the shared generator (Random::GetEngine()).
//
// With SetAutoRemoveOnFinish(true) the node removes itself from its parent in the frame its emission is over and
// its last particle has died. A system emitting for ever (duration -1) never finishes.

#include "engine/core/Node.h"
#include "engine/fx/ParticleConfig.h"
#include "engine/fx/ParticleEmitter.h"
#include "engine/render/RenderQueue.h"

#include <memory>
#include <string>

class Texture;

enum class ePositionType
{
    ePositionTypeRelative,
    ePositionTypeFree,
};

class ParticleSystem : public Node
{
public:
    // A system from a particle file (resolved through FileUtils). A missing or bad file: one log line, nullptr.
    static std::unique_ptr<ParticleSystem> Create(const std::string& strPlistPath);
    // A system from a config read elsewhere; strTextureFolder is where a relative texture name is tried first.
    static std::unique_ptr<ParticleSystem> CreateWithConfig(ParticleConfig config, const std::string& strTextureFolder = "");

    explicit ParticleSystem(ParticleConfig config);
    ~ParticleSystem() override;

    void SetAutoRemoveOnFinish(bool bAutoRemove) { m_bAutoRemoveOnFinish = bAutoRemove; }
    bool IsAutoRemoveOnFinish() const { return m_bAutoRemoveOnFinish; }

    void SetPositionType(ePositionType eType)
    {
        if (eType != m_ePositionType) MarkRedraw();
        m_ePositionType = eType;
    }
    ePositionType GetPositionType() const { return m_ePositionType; }

    // Ends emission now (living particles go on); ResetSystem() starts over with no particles.
    void StopSystem() { m_emitter.StopSystem(); }
    void ResetSystem() { m_emitter.ResetSystem(); }
    bool IsActive() const { return m_emitter.IsActive(); }
    bool IsFinished() const { return m_emitter.IsFinished(); }
    int GetParticleCount() const { return m_emitter.GetParticleCount(); }
    const ParticleEmitter& GetEmitter() const { return m_emitter; }
    const ParticleConfig& GetConfig() const { return m_emitter.GetConfig(); }

    void SetTexture(Texture* pTexture)
    {
        if (pTexture != m_pTexture) MarkRedraw();
        m_pTexture = pTexture;
    }
    Texture* GetTexture() const { return m_pTexture; }
    void SetBlendFunc(BlendFunc blend)
    {
        if (!(blend == m_blend)) MarkRedraw();
        m_blend = blend;
    }
    BlendFunc GetBlendFunc() const { return m_blend; }

    void Update(float fDelta) override;
    void Draw(RenderQueue& queue, const AffineTransform& world) override;

    // The soft round dot used when a file names no usable texture (created once per texture cache content).
    static Texture* GetDefaultTexture();

private:
    void ResolveTexture(const std::string& strTextureFolder, const std::string& strFileForLog);

    ParticleEmitter m_emitter;
    Texture* m_pTexture = nullptr;
    BlendFunc m_blend;
    ePositionType m_ePositionType = ePositionType::ePositionTypeRelative;
    bool m_bAutoRemoveOnFinish = false;
};
