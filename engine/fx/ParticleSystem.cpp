/*
 * Puts the simulated particles of a ParticleEmitter on screen as textured quads. Both factories
 * build the node, pick its texture and schedule its updates; a system built through the
 * constructor alone has no texture yet, and Draw adds nothing until one is set. Each frame Update
 * steps the emitter with an origin that depends on the position type, and Draw reads the particles
 * back by the same type. The two must agree, because the type decides whether a birth point is in
 * world space or in the node's space.
 */
#include "engine/fx/ParticleSystem.h"

#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "engine/store/Random.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
constexpr const char* kTag = "fx";
constexpr const char* kDefaultTextureKey = "<fx>/soft-dot";
constexpr int kDefaultTextureSize = 32;

// Keeps the trailing slash, so a file name can be appended directly: "fx/fire.plist" gives "fx/",
// while a bare "fire.plist" gives an empty folder.
std::string FolderOf(const std::string& strPath)
{
    const std::size_t nSlash = strPath.find_last_of('/');
    return nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1);
}

// Clamps before the cast, since a value outside 0..255 would not fit the byte. Rounds to nearest:
// 0.5 becomes 127.5 and then 128.
uint8_t ToByte(float f)
{
    return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
}
} // namespace

ParticleSystem::ParticleSystem(ParticleConfig config) : m_emitter(std::move(config))
{
    // Read back from the emitter because the parameter has already been moved from. The copy lets
    // SetBlendFunc change the blend while the config stays as loaded.
    m_blend = m_emitter.GetConfig().m_blend;
}

ParticleSystem::~ParticleSystem() = default;

std::unique_ptr<ParticleSystem> ParticleSystem::Create(const std::string& strPlistPath)
{
    std::optional<ParticleConfig> config = ParticleConfig::FromFile(strPlistPath);
    if (!config)
        return nullptr;
    auto pSystem = std::make_unique<ParticleSystem>(std::move(*config));
    pSystem->ResolveTexture(FolderOf(strPlistPath), strPlistPath);
    pSystem->ScheduleUpdate();
    return pSystem;
}

// The folder is joined to the texture name without a separator, so a non-empty one must end in
// '/'.
std::unique_ptr<ParticleSystem> ParticleSystem::CreateWithConfig(ParticleConfig config,
                                                                 const std::string& strTextureFolder)
{
    auto pSystem = std::make_unique<ParticleSystem>(std::move(config));
    pSystem->ResolveTexture(strTextureFolder, "(config)");
    pSystem->ScheduleUpdate();
    return pSystem;
}

Texture* ParticleSystem::GetDefaultTexture()
{
    TextureCache& cache = TextureCache::GetInstance();
    if (Texture* pTexture = cache.GetTextureForKey(kDefaultTextureKey))
        return pTexture;
    // White, with an alpha that falls smoothly from the centre to nothing at the rim.
    const int n = kDefaultTextureSize;
    std::vector<uint8_t> vecPixels(static_cast<std::size_t>(n * n * 4));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            // Samples at pixel centres, which keeps the dot symmetric: column 0 maps to -0.96875
            // and column 31 to +0.96875.
            const float fDx = (static_cast<float>(x) + 0.5f) / static_cast<float>(n) * 2.0f - 1.0f;
            const float fDy = (static_cast<float>(y) + 0.5f) / static_cast<float>(n) * 2.0f - 1.0f;
            // Corner pixels lie further than 1 from the centre; the clamp makes them fully
            // transparent.
            const float fEdge = std::clamp(1.0f - std::sqrt(fDx * fDx + fDy * fDy), 0.0f, 1.0f);
            uint8_t* p = &vecPixels[static_cast<std::size_t>((y * n + x) * 4)];
            p[0] = p[1] = p[2] = 255;
            // This cubic is flat at both ends, so the rim fades without a visible edge; halfway
            // out, 0.25 * 2 gives an alpha of 0.5.
            p[3] = ToByte(fEdge * fEdge * (3.0f - 2.0f * fEdge));
        }
    Image image;
    if (!image.InitWithRawRGBA(n, n, std::move(vecPixels)))
        return nullptr;
    return cache.AddImage(image, kDefaultTextureKey);
}

void ParticleSystem::ResolveTexture(const std::string& strTextureFolder, const std::string& strFileForLog)
{
    const std::string& strName = m_emitter.GetConfig().m_strTextureFileName;
    m_pTexture = nullptr;
    if (!strName.empty())
    {
        TextureCache& cache = TextureCache::GetInstance();
        const FileUtils& files = FileUtils::GetInstance();
        bool bFound = false;
        for (const std::string& strCandidate : {strTextureFolder + strName, strName})
        {
            // Pictures the loader already unscrambled are in the cache under their full path.
            m_pTexture = cache.GetTextureForKey(strCandidate);
            if (m_pTexture == nullptr && !files.FullPathForFilename(strCandidate).empty())
            {
                // A file that exists but gives no texture ends the search, and the "not found"
                // warning below is skipped.
                bFound = true;
                m_pTexture = cache.AddImage(strCandidate); // logs an unreadable picture itself
            }
            if (m_pTexture != nullptr || bFound)
                break;
        }
        if (m_pTexture == nullptr && !bFound)
            LOG_WARN(kTag, "particle file '%s': texture '%s' not found, drawing soft dots", strFileForLog.c_str(),
                     strName.c_str());
    }
    // Reached for an empty name, a missing file and an unreadable picture alike.
    if (m_pTexture == nullptr)
        m_pTexture = GetDefaultTexture();
}

void ParticleSystem::Update(float fDelta)
{
    Vec2 v2Origin;
    if (m_ePositionType == ePositionType::ePositionTypeFree)
        v2Origin = GetNodeToWorldTransform().Apply(Vec2());
    // Taken before the step, which may drop the last particle.
    const bool bHadParticles = !m_emitter.GetParticles().empty();
    m_emitter.Update(fDelta, Random::GetEngine(), v2Origin);
    // Live particles move every frame; the frame in which the last one dies must also be drawn.
    if (bHadParticles || !m_emitter.GetParticles().empty()) MarkRedraw();
    // Stays last, so nothing of this node is touched once it has left its parent.
    if (m_bAutoRemoveOnFinish && m_emitter.IsFinished() && GetParent() != nullptr)
        RemoveFromParent();
}

void ParticleSystem::Draw(RenderQueue& queue, const AffineTransform& world)
{
    if (m_pTexture == nullptr || m_emitter.GetParticles().empty())
        return;
    const Color3B c3Node = GetDisplayedColor();
    const float fNodeR = c3Node.r / 255.0f, fNodeG = c3Node.g / 255.0f, fNodeB = c3Node.b / 255.0f;
    const float fNodeA = GetDisplayedOpacity() / 255.0f;
    const bool bFree = m_ePositionType == ePositionType::ePositionTypeFree;
    // Mirrors each particle's offset and spin, but not its birth point.
    const float fFlip = m_emitter.GetConfig().m_bYCoordFlipped ? -1.0f : 1.0f;
    // Free particles take their place from their birth point in world space and only the shape of the node's
    // current transform.
    AffineTransform linear = world;
    // The birth point already holds the world position. For a node at x = 100 and an offset of 5,
    // keeping the translation would give 205 instead of 105.
    linear.tx = linear.ty = 0.0f;

    QuadCommand quad;
    quad.pTexture = m_pTexture;
    quad.eProg = eProgram::eProgramTexture;
    quad.blend = m_blend;
    // Corners run lower left, lower right, upper left, upper right; v runs against y, so v = 0 is
    // the upper edge.
    static constexpr float kU[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    static constexpr float kV[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    static constexpr float kCornerX[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    static constexpr float kCornerY[4] = {-1.0f, -1.0f, 1.0f, 1.0f};

    for (const Particle& p : m_emitter.GetParticles())
    {
        const Vec2 v2Centre(p.m_v2Pos.x, p.m_v2Pos.y * fFlip);
        const float fHalf = p.m_fSize * 0.5f;
        // Clockwise on screen is negative in y-up maths.
        const float fRad = -DegToRad(p.m_fRotation * fFlip);
        // Half the size is folded into the sine and cosine, so the unit corners come out scaled.
        // With size 10 and rotation 90, corner (1, 1) lands at (5, -5), a clockwise quarter turn.
        const float fCos = std::cos(fRad) * fHalf, fSin = std::sin(fRad) * fHalf;
        const Color4B c4{ToByte(p.m_c4Color.r * fNodeR), ToByte(p.m_c4Color.g * fNodeG),
                         ToByte(p.m_c4Color.b * fNodeB), ToByte(p.m_c4Color.a * fNodeA)};
        for (int i = 0; i < 4; ++i)
        {
            const Vec2 v2Local(v2Centre.x + kCornerX[i] * fCos - kCornerY[i] * fSin,
                               v2Centre.y + kCornerX[i] * fSin + kCornerY[i] * fCos);
            const Vec2 v2World = bFree ? p.m_v2Origin + linear.Apply(v2Local) : world.Apply(p.m_v2Origin + v2Local);
            quad.v[i] = {v2World.x, v2World.y, kU[i], kV[i], c4};
        }
        queue.AddQuad(quad, GetGlobalZOrder());
    }
}
