#pragma once
// A node that shows a skeleton with region attachments and plays one of its animations.
//
// The skeleton's origin is the node's origin (content size zero, so the anchor changes nothing); skeleton space
// y up maps straight onto node space. Slots draw in their file order, each showing its region attachment as one
// quad of its atlas page picture, tinted by the slot colour, the attachment colour and the node's displayed
// colour and opacity.
//
// Playing: one track (0). SetAnimation starts an animation from its beginning; Update(dt) advances it. A looping
// animation wraps around its duration; a one-shot stops at its end and keeps showing its last frame. Without an
// animation the setup pose is shown.
//
// Pictures: each atlas page's file is looked up relative to the atlas file's folder ("gift/lihe.atlas" with page
// "lihe.png" -> "gift/lihe.png") through the texture cache, which finds pictures already loaded under their full
// path. A missing page picture is one log line; the node still animates, its regions on that page draw nothing.
// An attachment without an atlas region is named in one log line at creation and never drawn.

#include "engine/core/Node.h"
#include "engine/fx/AtlasData.h"
#include "engine/fx/SkeletonData.h"
#include "engine/fx/SkeletonPose.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class Texture;

class SkeletonAnimation : public Node
{
public:
    // Reads both files through FileUtils. A missing or bad file: one log line, nullptr.
    static std::unique_ptr<SkeletonAnimation> Create(const std::string& strJsonPath, const std::string& strAtlasPath);

    SkeletonAnimation(std::shared_ptr<const SkeletonData> pSkeleton, std::shared_ptr<const AtlasData> pAtlas,
                      std::vector<Texture*> vecPageTextures);
    ~SkeletonAnimation() override;

    // Starts the named animation on track 0 at time 0. An unknown name or another track: one log line, false,
    // and the current animation keeps playing.
    bool SetAnimation(int nTrack, const std::string& strName, bool bLoop);
    // Back to the setup pose with no animation.
    void ClearAnimation();

    const AnimationData* GetCurrentAnimation() const { return m_pAnimation; }
    bool IsLooping() const { return m_bLoop; }
    // Seconds since SetAnimation (not wrapped).
    float GetTrackTime() const { return m_fTrackTime; }
    // The time within the animation that the pose shows.
    float GetAnimationTime() const;
    // A one-shot that reached its end.
    bool IsComplete() const;

    const SkeletonData& GetSkeletonData() const { return *m_pSkeleton; }
    const AtlasData& GetAtlasData() const { return *m_pAtlas; }
    const SkeletonPose& GetPose() const { return m_pose; }

    void Update(float fDelta) override;
    void Draw(RenderQueue& queue, const AffineTransform& world) override;

    // The quad of a region attachment in its bone's space, corners bottom-left, bottom-right, top-left,
    // top-right, with the matching texture coordinates (v = 0 at the page's top). pageSize: the atlas page's
    // pixel size.
    static void RegionQuad(const RegionAttachmentData& att, const AtlasRegion& region, Size szPage, Vec2 (&av2Pos)[4],
                           Vec2 (&av2UV)[4]);

private:
    void RefreshPose();

    std::shared_ptr<const SkeletonData> m_pSkeleton;
    std::shared_ptr<const AtlasData> m_pAtlas;
    std::vector<Texture*> m_vecPageTextures; // by page; null when the picture is missing
    std::map<std::string, const AtlasRegion*> m_mapRegions;
    SkeletonPose m_pose;
    const AnimationData* m_pAnimation = nullptr;
    bool m_bLoop = false;
    float m_fTrackTime = 0.0f;
};
