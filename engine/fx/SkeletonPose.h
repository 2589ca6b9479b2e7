#pragma once
// The state of one skeleton at one moment: each bone's local values and world transform, each slot's colour
// and shown attachment. Evaluating an animation at a time t starts from the setup pose, applies the animation's
// timelines at t and composes the bones' world transforms (parents first), so the pose at t does not depend on
// the times evaluated before it.
//
// World transforms map a bone's space to skeleton space (y up; the skeleton's origin is its node's origin).

#include "engine/core/Math.h"
#include "engine/fx/SkeletonData.h"

#include <memory>
#include <string>
#include <vector>

struct BonePose
{
    float m_fX = 0.0f, m_fY = 0.0f;
    float m_fRotation = 0.0f; // degrees, counter-clockwise
    float m_fScaleX = 1.0f, m_fScaleY = 1.0f;
    AffineTransform m_world;
};

struct SlotPose
{
    Color4F m_c4Color;
    std::string m_strAttachment; // empty: nothing shown
};

class SkeletonPose
{
public:
    explicit SkeletonPose(std::shared_ptr<const SkeletonData> pData);

    // Setup pose, then the animation at fTime (clamped to 0..duration), then world transforms.
    void Evaluate(const AnimationData& anim, float fTime);
    // The setup pose with its world transforms.
    void SetToSetupPose();

    const SkeletonData& GetData() const { return *m_pData; }
    const BonePose& GetBone(int nBone) const { return m_vecBones[static_cast<std::size_t>(nBone)]; }
    const SlotPose& GetSlot(int nSlot) const { return m_vecSlots[static_cast<std::size_t>(nSlot)]; }
    const AffineTransform& GetBoneWorld(int nBone) const { return GetBone(nBone).m_world; }
    Color4F GetSlotColor(int nSlot) const { return GetSlot(nSlot).m_c4Color; }

    // The region attachment the slot shows now, or null.
    const RegionAttachmentData* GetSlotAttachment(int nSlot) const;

    // The local transform of a bone's values (scale, then rotation, then translation).
    static AffineTransform LocalTransform(float fX, float fY, float fRotation, float fScaleX, float fScaleY);

private:
    void ResetToSetup();
    void ApplyAnimation(const AnimationData& anim, float fTime);
    void UpdateWorldTransforms();

    std::shared_ptr<const SkeletonData> m_pData;
    std::vector<BonePose> m_vecBones;
    std::vector<SlotPose> m_vecSlots;
};
