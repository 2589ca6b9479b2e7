/*
 * Loads a skeleton and its atlas from two files, plays one animation at a time and turns the
 * slots' region attachments into textured quads. Create parses both files and finds the page
 * textures; the constructor then indexes the atlas regions by name. SetAnimation, ClearAnimation
 * and Update change the animation or its track time and then call RefreshPose, which rewrites
 * m_pose. Draw only reads that pose, so a change to m_pAnimation, m_bLoop or m_fTrackTime shows
 * only after RefreshPose has run.
 */
#include "engine/fx/SkeletonAnimation.h"

#include "engine/core/Log.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr const char* kTag = "fx";

// GL blend factors.
constexpr uint32_t kGlOne = 1;
constexpr uint32_t kGlOneMinusSrcColor = 0x0301;
constexpr uint32_t kGlSrcAlpha = 0x0302;
constexpr uint32_t kGlOneMinusSrcAlpha = 0x0303;
constexpr uint32_t kGlDstColor = 0x0306;

// Keeps the trailing slash so that a file name can be appended directly. A path without a slash
// gives an empty folder, which leaves the page's file name as it is.
std::string FolderOf(const std::string& strPath)
{
    const std::size_t nSlash = strPath.find_last_of('/');
    return nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1);
}

// Premultiplied colours already carry their alpha, so normal and additive take the source at
// factor one instead of scaling it by alpha a second time. Multiply and screen use the same
// factors for both kinds of page.
BlendFunc BlendFor(eSlotBlend eBlend, bool bPremultiplied)
{
    const uint32_t nSrc = bPremultiplied ? kGlOne : kGlSrcAlpha;
    switch (eBlend)
    {
    case eSlotBlend::eSlotBlendAdditive:
        return {nSrc, kGlOne};
    case eSlotBlend::eSlotBlendMultiply:
        return {kGlDstColor, kGlOneMinusSrcAlpha};
    case eSlotBlend::eSlotBlendScreen:
        return {kGlOne, kGlOneMinusSrcColor};
    case eSlotBlend::eSlotBlendNormal:
        break;
    }
    return {nSrc, kGlOneMinusSrcAlpha};
}

// Clamps before scaling, because a product of tints outside 0..1 would not fit a byte. Rounds to
// nearest: 0.5 gives 127.5 and so 128.
uint8_t ToByte(float f)
{
    return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
}
} // namespace

// Both pointers must be non-null. m_pose is built from the member m_pSkeleton because the
// parameter has been moved from by then, which relies on m_pSkeleton being declared before m_pose.
// The region map points into the vector held by m_pAtlas, so those pointers last as long as this
// node's share of the atlas.
SkeletonAnimation::SkeletonAnimation(std::shared_ptr<const SkeletonData> pSkeleton,
                                     std::shared_ptr<const AtlasData> pAtlas, std::vector<Texture*> vecPageTextures)
    : m_pSkeleton(std::move(pSkeleton)), m_pAtlas(std::move(pAtlas)), m_vecPageTextures(std::move(vecPageTextures)),
      m_pose(m_pSkeleton)
{
    // Draw indexes this vector with a region's page number, so it gets exactly one entry per atlas
    // page; pages without a given texture become null and are skipped.
    m_vecPageTextures.resize(m_pAtlas->m_vecPages.size(), nullptr);
    // First region of a name wins, as AtlasData::FindRegion does.
    for (const AtlasRegion& region : m_pAtlas->m_vecRegions)
        m_mapRegions.emplace(region.m_strName, &region);
}

SkeletonAnimation::~SkeletonAnimation() = default;

std::unique_ptr<SkeletonAnimation> SkeletonAnimation::Create(const std::string& strJsonPath,
                                                             const std::string& strAtlasPath)
{
    const FileUtils& files = FileUtils::GetInstance();
    const std::string strJson = files.GetStringFromFile(strJsonPath);
    if (strJson.empty())
    {
        LOG_ERROR(kTag, "skeleton file '%s': missing or empty", strJsonPath.c_str());
        return nullptr;
    }
    const std::string strAtlas = files.GetStringFromFile(strAtlasPath);
    if (strAtlas.empty())
    {
        LOG_ERROR(kTag, "atlas file '%s': missing or empty", strAtlasPath.c_str());
        return nullptr;
    }
    // FromJson logs the reason for a failure itself, so nothing is added here.
    std::optional<SkeletonData> skeleton = SkeletonData::FromJson(strJson.data(), strJson.size(), strJsonPath);
    if (!skeleton)
        return nullptr;
    std::optional<AtlasData> atlas = AtlasData::FromText(strAtlas.data(), strAtlas.size(), strAtlasPath);
    if (!atlas)
        return nullptr;

    // Collected before the skeleton and atlas are moved away below. A missing region is only a
    // warning, since Draw skips an attachment whose path is not in m_mapRegions.
    std::string strMissing;
    for (const auto& mapSlot : skeleton->m_vecSkin)
        for (const auto& [strName, att] : mapSlot)
            if (atlas->FindRegion(att.m_strPath) == nullptr)
                strMissing += (strMissing.empty() ? "" : ", ") + att.m_strPath;
    if (!strMissing.empty())
        LOG_WARN(kTag, "skeleton file '%s': no region in '%s' for %s; not drawn", strJsonPath.c_str(),
                 strAtlasPath.c_str(), strMissing.c_str());

    std::vector<Texture*> vecPages;
    const std::string strFolder = FolderOf(strAtlasPath);
    for (const AtlasPage& page : atlas->m_vecPages)
    {
        const std::string strPicture = strFolder + page.m_strFile;
        // Pictures the loader already unscrambled are in the cache under their full path.
        Texture* pTexture = TextureCache::GetInstance().GetTextureForKey(strPicture);
        if (pTexture == nullptr)
        {
            if (files.FullPathForFilename(strPicture).empty())
                LOG_WARN(kTag, "atlas file '%s': page picture '%s' not found; its regions draw nothing",
                         strAtlasPath.c_str(), strPicture.c_str());
            else
                pTexture = TextureCache::GetInstance().AddImage(strPicture); // logs an unreadable picture itself
        }
        // Null is pushed too; leaving it out would shift the later textures onto the wrong pages.
        vecPages.push_back(pTexture);
    }

    // The data moves into its shared home before the constructor runs, so the region pointers
    // taken there refer to the final atlas and not to the local one.
    auto pNode = std::make_unique<SkeletonAnimation>(std::make_shared<const SkeletonData>(std::move(*skeleton)),
                                                     std::make_shared<const AtlasData>(std::move(*atlas)),
                                                     std::move(vecPages));
    // Scheduling happens here and not in the constructor, so a node constructed directly has to be
    // scheduled by its owner.
    pNode->ScheduleUpdate();
    return pNode;
}

bool SkeletonAnimation::SetAnimation(int nTrack, const std::string& strName, bool bLoop)
{
    if (nTrack != 0)
    {
        LOG_WARN(kTag, "skeleton: only track 0 plays; animation '%s' on track %d ignored", strName.c_str(), nTrack);
        return false;
    }
    const AnimationData* pAnim = m_pSkeleton->FindAnimation(strName);
    if (pAnim == nullptr)
    {
        LOG_WARN(kTag, "skeleton: no animation '%s'", strName.c_str());
        return false;
    }
    // Points into the skeleton's animation vector, which stays put because the data is const and
    // shared by this node. The assignments come after both checks, so a refused call changes
    // nothing.
    m_pAnimation = pAnim;
    m_bLoop = bLoop;
    m_fTrackTime = 0.0f;
    RefreshPose();
    return true;
}

void SkeletonAnimation::ClearAnimation()
{
    m_pAnimation = nullptr;
    m_fTrackTime = 0.0f;
    RefreshPose();
}

// With a duration of 2 and a track time of 5, a loop gives 1 and a one-shot gives 2. A loop at
// exactly 4 is back at 0. The zero-duration case returns early because fmod by zero yields NaN.
float SkeletonAnimation::GetAnimationTime() const
{
    if (m_pAnimation == nullptr)
        return 0.0f;
    const float fDuration = m_pAnimation->m_fDuration;
    if (fDuration <= 0.0f)
        return 0.0f;
    if (m_bLoop)
        return std::fmod(m_fTrackTime, fDuration);
    return std::min(m_fTrackTime, fDuration);
}

// A one-shot of duration 0 is complete as soon as it is set; a looping animation never is.
bool SkeletonAnimation::IsComplete() const
{
    return m_pAnimation != nullptr && !m_bLoop && m_fTrackTime >= m_pAnimation->m_fDuration;
}

void SkeletonAnimation::Update(float fDelta)
{
    // A NaN or infinite step would stay in m_fTrackTime for every later frame, so it is dropped
    // here. Negative steps are dropped as well: time only runs forward.
    if (m_pAnimation == nullptr || !std::isfinite(fDelta) || fDelta <= 0.0f)
        return;
    // A finished one-shot already shows its last frame, so it needs neither a new pose nor a
    // redraw. The step that crosses the end may overshoot; GetAnimationTime limits what is shown.
    if (!IsComplete())
    {
        m_fTrackTime += fDelta;
        // Keep the running time small while looping so float steps stay fine-grained over long runs.
        const float fDuration = m_pAnimation->m_fDuration;
        if (m_bLoop && fDuration > 0.0f && m_fTrackTime > 1000.0f * fDuration)
            m_fTrackTime = std::fmod(m_fTrackTime, fDuration);
        RefreshPose();
    }
}

// The one place that rewrites m_pose after construction, so a pose change and its redraw request
// stay together.
void SkeletonAnimation::RefreshPose()
{
    MarkRedraw();
    if (m_pAnimation == nullptr)
        m_pose.SetToSetupPose();
    else
        m_pose.Evaluate(*m_pAnimation, GetAnimationTime());
}

void SkeletonAnimation::RegionQuad(const RegionAttachmentData& att, const AtlasRegion& region, Size szPage,
                                   Vec2 (&av2Pos)[4], Vec2 (&av2UV)[4])
{
    // The attachment's width and height cover the original picture; the packed part sits inside it at its offset.
    const float fOrigW = static_cast<float>(region.m_nOrigWidth > 0 ? region.m_nOrigWidth : region.m_nWidth);
    const float fOrigH = static_cast<float>(region.m_nOrigHeight > 0 ? region.m_nOrigHeight : region.m_nHeight);
    // Units per picture pixel. A 200 pixel wide original shown 100 units wide gives 0.5; a packed
    // part 120 pixels wide at offset 20 then runs from -50 + 10 = -40 to -40 + 60 = 20. An empty
    // original gives scale 0 instead of a division by zero.
    const float fScaleX = fOrigW > 0.0f ? att.m_fWidth / fOrigW : 0.0f;
    const float fScaleY = fOrigH > 0.0f ? att.m_fHeight / fOrigH : 0.0f;
    const float fX0 = -att.m_fWidth * 0.5f + static_cast<float>(region.m_nOffsetX) * fScaleX;
    const float fY0 = -att.m_fHeight * 0.5f + static_cast<float>(region.m_nOffsetY) * fScaleY;
    const float fX1 = fX0 + static_cast<float>(region.m_nWidth) * fScaleX;
    const float fY1 = fY0 + static_cast<float>(region.m_nHeight) * fScaleY;
    const AffineTransform local =
        SkeletonPose::LocalTransform(att.m_fX, att.m_fY, att.m_fRotation, att.m_fScaleX, att.m_fScaleY);
    av2Pos[0] = local.Apply({fX0, fY0});
    av2Pos[1] = local.Apply({fX1, fY0});
    av2Pos[2] = local.Apply({fX0, fY1});
    av2Pos[3] = local.Apply({fX1, fY1});

    const float fPageW = szPage.width > 0.0f ? szPage.width : 1.0f;
    const float fPageH = szPage.height > 0.0f ? szPage.height : 1.0f;
    // Region width and height describe the upright picture, so a rotated region covers height by
    // width pixels on the page.
    const float fW = static_cast<float>(region.m_bRotated ? region.m_nHeight : region.m_nWidth);
    const float fH = static_cast<float>(region.m_bRotated ? region.m_nWidth : region.m_nHeight);
    const float fU = static_cast<float>(region.m_nX) / fPageW, fV = static_cast<float>(region.m_nY) / fPageH;
    const float fU2 = (static_cast<float>(region.m_nX) + fW) / fPageW;
    const float fV2 = (static_cast<float>(region.m_nY) + fH) / fPageH;
    if (region.m_bRotated)
    {
        // Stored turned a quarter clockwise: the picture's left edge runs along the page rectangle's top.
        av2UV[0] = {fU, fV};
        av2UV[1] = {fU, fV2};
        av2UV[2] = {fU2, fV};
        av2UV[3] = {fU2, fV2};
    }
    else
    {
        // Positions grow upwards but v grows downwards, so the bottom corners take the larger v.
        av2UV[0] = {fU, fV2};
        av2UV[1] = {fU2, fV2};
        av2UV[2] = {fU, fV};
        av2UV[3] = {fU2, fV};
    }
}

// Emits at most one quad per slot, in slot order. A slot without an attachment, atlas region or
// page texture is passed over and the others still draw.
void SkeletonAnimation::Draw(RenderQueue& queue, const AffineTransform& world)
{
    const Color3B c3Node = GetDisplayedColor();
    const Color4F c4Node{c3Node.r / 255.0f, c3Node.g / 255.0f, c3Node.b / 255.0f, GetDisplayedOpacity() / 255.0f};
    const std::size_t nSlots = m_pSkeleton->m_vecSlots.size();
    for (std::size_t i = 0; i < nSlots; ++i)
    {
        const int nSlot = static_cast<int>(i);
        const RegionAttachmentData* pAtt = m_pose.GetSlotAttachment(nSlot);
        if (pAtt == nullptr)
            continue;
        const auto it = m_mapRegions.find(pAtt->m_strPath);
        if (it == m_mapRegions.end())
            continue;
        const AtlasRegion& region = *it->second;
        Texture* pTexture = m_vecPageTextures[static_cast<std::size_t>(region.m_nPage)];
        if (pTexture == nullptr)
            continue;
        const AtlasPage& page = m_pAtlas->m_vecPages[static_cast<std::size_t>(region.m_nPage)];
        // Regions are rectangles of page pixels, so an atlas without a page size falls back to the picture's pixel
        // size, not its size in units; the attachments keep their skeleton sizes whatever the page's density.
        const Size szPage = page.m_nWidth > 0 ? Size(static_cast<float>(page.m_nWidth), static_cast<float>(page.m_nHeight))
                                              : Size(static_cast<float>(pTexture->GetPixelWidth()),
                                                     static_cast<float>(pTexture->GetPixelHeight()));

        Vec2 av2Pos[4], av2UV[4];
        RegionQuad(*pAtt, region, szPage, av2Pos, av2UV);

        const SlotData& slot = m_pSkeleton->m_vecSlots[i];
        const Color4F c4Slot = m_pose.GetSlotColor(nSlot);
        const Color4F& c4Att = pAtt->m_c4Color;
        // Slot alpha 0.5, attachment alpha 1 and node opacity 0.5 give 0.25, stored as 64. Full
        // red is then 64 on a premultiplied page and 255 on a straight one.
        const float fA = c4Slot.a * c4Att.a * c4Node.a;
        // Premultiplied pages want the tint's alpha in the colour channels as well.
        const float fRgbScale = page.m_bPremultipliedAlpha ? fA : 1.0f;
        const Color4B c4{ToByte(c4Slot.r * c4Att.r * c4Node.r * fRgbScale),
                         ToByte(c4Slot.g * c4Att.g * c4Node.g * fRgbScale),
                         ToByte(c4Slot.b * c4Att.b * c4Node.b * fRgbScale), ToByte(fA)};

        // RegionQuad's corners are in bone space; this takes them through the skeleton, which is
        // the node's own space, into the world.
        const AffineTransform toWorld = world.Concat(m_pose.GetBoneWorld(slot.m_nBone));
        QuadCommand quad;
        quad.pTexture = pTexture;
        quad.eProg = eProgram::eProgramTexture;
        quad.blend = BlendFor(slot.m_eBlend, page.m_bPremultipliedAlpha);
        for (int k = 0; k < 4; ++k)
        {
            const Vec2 v2 = toWorld.Apply(av2Pos[k]);
            quad.v[k] = {v2.x, v2.y, av2UV[k].x, av2UV[k].y, c4};
        }
        // All of the node's quads share one global z, so that value cannot order the slots; the
        // order of these calls has to.
        queue.AddQuad(quad, GetGlobalZOrder());
    }
}
