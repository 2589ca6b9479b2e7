#pragma once
// A skeleton as its JSON file describes it: the setup pose (bones, slots, the default skin's region
// attachments) and the animations as keyed timelines.
//
// Skeleton space is y up, angles in degrees counter-clockwise, as the skeleton files write them. Bones come
// parents first. Rotate keys are offsets added to the bone's setup rotation, translate keys offsets added to its
// setup position, scale keys factors multiplying its setup scale; colour keys replace the slot's colour and
// attachment keys its shown attachment. Before a timeline's first key the setup value holds; after its last key
// the last value holds.

#include "engine/core/Math.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

enum class eSlotBlend
{
    eSlotBlendNormal,
    eSlotBlendAdditive,
    eSlotBlendMultiply,
    eSlotBlendScreen,
};

struct BoneData
{
    std::string m_strName;
    int m_nParent = -1; // index of an earlier bone, -1 for a root
    float m_fLength = 0.0f;
    float m_fX = 0.0f, m_fY = 0.0f;
    float m_fRotation = 0.0f;
    float m_fScaleX = 1.0f, m_fScaleY = 1.0f;
};

struct SlotData
{
    std::string m_strName;
    int m_nBone = 0;
    std::string m_strAttachment; // shown in the setup pose; empty for none
    Color4F m_c4Color;
    eSlotBlend m_eBlend = eSlotBlend::eSlotBlendNormal;
};

// A picture from the atlas placed in its bone's space: centred on (x, y), turned by rotation, of the
// given size (the region's original size, before the atlas stripped its blank margins).
struct RegionAttachmentData
{
    std::string m_strName;
    std::string m_strPath; // the atlas region's name: "path" (or "name") of the attachment, else its key
    float m_fX = 0.0f, m_fY = 0.0f;
    float m_fRotation = 0.0f;
    float m_fScaleX = 1.0f, m_fScaleY = 1.0f;
    float m_fWidth = 0.0f, m_fHeight = 0.0f;
    Color4F m_c4Color;
};

enum class eCurveType
{
    eCurveTypeLinear,
    eCurveTypeStepped,
    eCurveTypeBezier, // cubic from (0,0) to (1,1) with control points (cx1, cy1), (cx2, cy2); cx in [0, 1]
};

// How the value travels from one key to the next; belongs to the earlier key.
struct CurveData
{
    eCurveType m_eType = eCurveType::eCurveTypeLinear;
    float m_fCx1 = 0.0f, m_fCy1 = 0.0f, m_fCx2 = 1.0f, m_fCy2 = 1.0f;

    // Maps the linear fraction fPercent (0..1) of the way between two keys to the fraction of the value change.
    float Apply(float fPercent) const;
};

struct RotateKey
{
    float m_fTime = 0.0f;
    float m_fAngle = 0.0f;
    CurveData m_curve;
};

struct Vec2Key
{
    float m_fTime = 0.0f;
    Vec2 m_v2Value;
    CurveData m_curve;
};

struct ColorKey
{
    float m_fTime = 0.0f;
    Color4F m_c4Color;
    CurveData m_curve;
};

struct AttachmentKey
{
    float m_fTime = 0.0f;
    std::string m_strName; // empty: no attachment
};

struct BoneTimelines
{
    int m_nBone = 0;
    std::vector<RotateKey> m_vecRotate;
    std::vector<Vec2Key> m_vecTranslate;
    std::vector<Vec2Key> m_vecScale;
};

struct SlotTimelines
{
    int m_nSlot = 0;
    std::vector<ColorKey> m_vecColor;
    std::vector<AttachmentKey> m_vecAttachment;
};

struct AnimationData
{
    std::string m_strName;
    float m_fDuration = 0.0f; // time of the latest key
    std::vector<BoneTimelines> m_vecBones;
    std::vector<SlotTimelines> m_vecSlots;
};

struct SkeletonData
{
    float m_fWidth = 0.0f, m_fHeight = 0.0f; // the editor's bounds, informative only
    std::vector<BoneData> m_vecBones;
    std::vector<SlotData> m_vecSlots;
    // The default skin: for each slot (by index), its attachments by name.
    std::vector<std::map<std::string, RegionAttachmentData>> m_vecSkin;
    std::vector<AnimationData> m_vecAnimations;

    int FindBone(const std::string& strName) const;  // -1 when absent
    int FindSlot(const std::string& strName) const;  // -1 when absent
    const AnimationData* FindAnimation(const std::string& strName) const;
    const RegionAttachmentData* FindAttachment(int nSlot, const std::string& strName) const;

    // Reads a skeleton JSON file from memory; strName only names the file in the log. Any fault (not JSON, a
    // missing or duplicate name, a parent, bone or slot that does not exist, a wrong value type, a number that is
    // not finite, a colour that is not RRGGBB[AA] hex, keys out of time order, an unknown curve) logs one line
    // and returns nothing. Things outside the subset (other attachment types, other timelines, other skins,
    // constraints, events, draw order) are skipped, named in one warning line.
    static std::optional<SkeletonData> FromJson(const char* pData, std::size_t nSize, const std::string& strName);
};
