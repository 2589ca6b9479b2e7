/*
 * Turns keyed timelines into a pose that can be drawn. Evaluate writes the setup values over the
 * local state, lets the timelines overwrite the bones and slots they key, then composes the world
 * transforms. The order matters: a channel with no key at or before the time keeps what the reset
 * wrote. The bone and slot arrays run parallel to those of the shared skeleton data, so one index
 * serves both, and an animation must belong to the same skeleton because its indices are used
 * without a range check.
 */
#include "engine/fx/SkeletonPose.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Index of the last key at or before fTime, or -1 when fTime is before the first key. Keys are in time order
// (the reader refuses anything else), so a binary search will do.
template <class Key>
int FindKey(const std::vector<Key>& vecKeys, float fTime)
{
    // Finds the first key later than fTime; one step back is the wanted key. With keys at 0, 1 and
    // 2, time 1 stops at index 2 and yields 1. An empty list yields -1, and of several keys at the
    // same time the last one counts.
    const auto it = std::upper_bound(vecKeys.begin(), vecKeys.end(), fTime,
                                     [](float t, const Key& k) { return t < k.m_fTime; });
    return static_cast<int>(it - vecKeys.begin()) - 1;
}

// Where fTime lies between key n and key n + 1, after the curve of key n: 0..1 of the value change.
template <class Key>
float Fraction(const std::vector<Key>& vecKeys, int n, float fTime)
{
    const Key& k0 = vecKeys[static_cast<std::size_t>(n)];
    const Key& k1 = vecKeys[static_cast<std::size_t>(n) + 1];
    const float fSpan = k1.m_fTime - k0.m_fTime;
    // Keys at 1 and 3 with fTime 1.5 give 0.25. FindKey picks a key whose successor is strictly
    // later, so the span is positive for its results; the other branch keeps equal times from
    // dividing by zero.
    const float fLinear = fSpan > 0.0f ? (fTime - k0.m_fTime) / fSpan : 1.0f;
    return k0.m_curve.Apply(fLinear);
}

float WrapDegrees(float f)
{
    f = std::fmod(f, 360.0f);
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 350
    // becomes -10 and -270 becomes 90. Exactly 180 or -180 stays as it is.
    if (f > 180.0f)
        f -= 360.0f;
    else if (f < -180.0f)
        f += 360.0f;
    return f;
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}
} // namespace

SkeletonPose::SkeletonPose(std::shared_ptr<const SkeletonData> pData) : m_pData(std::move(pData))
{
    // Sized once here and only overwritten afterwards. The data is read at once, so pData must not
    // be null.
    m_vecBones.resize(m_pData->m_vecBones.size());
    m_vecSlots.resize(m_pData->m_vecSlots.size());
    SetToSetupPose();
}

AffineTransform SkeletonPose::LocalTransform(float fX, float fY, float fRotation, float fScaleX, float fScaleY)
{
    const float fRad = DegToRad(fRotation);
    const float fCos = std::cos(fRad), fSin = std::sin(fRad);
    AffineTransform t;
    // (a, b) is where the bone's x axis lands and (c, d) where its y axis lands. A rotation of 90
    // with scale (2, 3) gives (0, 2) and (-3, 0).
    t.a = fCos * fScaleX;
    t.b = fSin * fScaleX;
    t.c = -fSin * fScaleY;
    t.d = fCos * fScaleY;
    t.tx = fX;
    t.ty = fY;
    return t;
}

void SkeletonPose::ResetToSetup()
{
    for (std::size_t i = 0; i < m_vecBones.size(); ++i)
    {
        const BoneData& b = m_pData->m_vecBones[i];
        BonePose& p = m_vecBones[i];
        p.m_fX = b.m_fX;
        p.m_fY = b.m_fY;
        p.m_fRotation = b.m_fRotation;
        p.m_fScaleX = b.m_fScaleX;
        p.m_fScaleY = b.m_fScaleY;
    }
    for (std::size_t i = 0; i < m_vecSlots.size(); ++i)
    {
        m_vecSlots[i].m_c4Color = m_pData->m_vecSlots[i].m_c4Color;
        m_vecSlots[i].m_strAttachment = m_pData->m_vecSlots[i].m_strAttachment;
    }
}

void SkeletonPose::SetToSetupPose()
{
    ResetToSetup();
    UpdateWorldTransforms();
}

void SkeletonPose::Evaluate(const AnimationData& anim, float fTime)
{
    ResetToSetup();
    // The finite test has to come before the clamp, because a NaN passes through std::clamp
    // unchanged. Infinity also becomes 0, not the duration.
    ApplyAnimation(anim, std::clamp(std::isfinite(fTime) ? fTime : 0.0f, 0.0f, anim.m_fDuration));
    UpdateWorldTransforms();
}

void SkeletonPose::ApplyAnimation(const AnimationData& anim, float fTime)
{
    for (const BoneTimelines& tl : anim.m_vecBones)
    {
        const BoneData& setup = m_pData->m_vecBones[static_cast<std::size_t>(tl.m_nBone)];
        BonePose& bone = m_vecBones[static_cast<std::size_t>(tl.m_nBone)];

        const int nRot = FindKey(tl.m_vecRotate, fTime);
        if (nRot >= 0)
        {
            float fAngle = tl.m_vecRotate[static_cast<std::size_t>(nRot)].m_fAngle;
            if (static_cast<std::size_t>(nRot) + 1 < tl.m_vecRotate.size())
            {
                // Keys turn the short way round, as the editor shows them.
                const float fNext = tl.m_vecRotate[static_cast<std::size_t>(nRot) + 1].m_fAngle;
                // From 170 to -170 the raw difference is -340, which wraps to 20, so halfway gives
                // 180 and not 0. The sum itself is not wrapped, as only its sine and cosine are
                // used later.
                fAngle += WrapDegrees(fNext - fAngle) * Fraction(tl.m_vecRotate, nRot, fTime);
            }
            bone.m_fRotation = setup.m_fRotation + fAngle;
        }

        // Returns false before the first key or without keys, so the caller leaves the setup
        // values in place. On the last key the value is taken as it stands, since there is no next
        // key to blend with.
        auto Vec2At = [fTime](const std::vector<Vec2Key>& vecKeys, Vec2& v2Out) {
            const int n = FindKey(vecKeys, fTime);
            if (n < 0)
                return false;
            v2Out = vecKeys[static_cast<std::size_t>(n)].m_v2Value;
            if (static_cast<std::size_t>(n) + 1 < vecKeys.size())
            {
                const Vec2 v2Next = vecKeys[static_cast<std::size_t>(n) + 1].m_v2Value;
                const float f = Fraction(vecKeys, n, fTime);
                v2Out = {Lerp(v2Out.x, v2Next.x, f), Lerp(v2Out.y, v2Next.y, f)};
            }
            return true;
        };
        Vec2 v2;
        if (Vec2At(tl.m_vecTranslate, v2))
        {
            bone.m_fX = setup.m_fX + v2.x;
            bone.m_fY = setup.m_fY + v2.y;
        }
        if (Vec2At(tl.m_vecScale, v2))
        {
            bone.m_fScaleX = setup.m_fScaleX * v2.x;
            bone.m_fScaleY = setup.m_fScaleY * v2.y;
        }
    }

    for (const SlotTimelines& tl : anim.m_vecSlots)
    {
        SlotPose& slot = m_vecSlots[static_cast<std::size_t>(tl.m_nSlot)];
        const int nColor = FindKey(tl.m_vecColor, fTime);
        if (nColor >= 0)
        {
            Color4F c4 = tl.m_vecColor[static_cast<std::size_t>(nColor)].m_c4Color;
            if (static_cast<std::size_t>(nColor) + 1 < tl.m_vecColor.size())
            {
                const Color4F c4Next = tl.m_vecColor[static_cast<std::size_t>(nColor) + 1].m_c4Color;
                const float f = Fraction(tl.m_vecColor, nColor, fTime);
                // A bezier may overshoot; a colour may not.
                c4 = {std::clamp(Lerp(c4.r, c4Next.r, f), 0.0f, 1.0f), std::clamp(Lerp(c4.g, c4Next.g, f), 0.0f, 1.0f),
                      std::clamp(Lerp(c4.b, c4Next.b, f), 0.0f, 1.0f), std::clamp(Lerp(c4.a, c4Next.a, f), 0.0f, 1.0f)};
            }
            slot.m_c4Color = c4;
        }
        // Names cannot be blended, so the attachment switches at the key's own time. An empty name
        // is assigned too, which hides the slot's setup attachment.
        const int nAtt = FindKey(tl.m_vecAttachment, fTime);
        if (nAtt >= 0)
            slot.m_strAttachment = tl.m_vecAttachment[static_cast<std::size_t>(nAtt)].m_strName;
    }
}

void SkeletonPose::UpdateWorldTransforms()
{
    for (std::size_t i = 0; i < m_vecBones.size(); ++i)
    {
        BonePose& p = m_vecBones[i];
        const AffineTransform local = LocalTransform(p.m_fX, p.m_fY, p.m_fRotation, p.m_fScaleX, p.m_fScaleY);
        const int nParent = m_pData->m_vecBones[i].m_nParent;
        // Reads the parent's m_world from this same pass, which works only because a parent's
        // index is lower than its child's. The local transform applies first, then the parent's.
        p.m_world = nParent < 0 ? local : m_vecBones[static_cast<std::size_t>(nParent)].m_world.Concat(local);
    }
}

const RegionAttachmentData* SkeletonPose::GetSlotAttachment(int nSlot) const
{
    return m_pData->FindAttachment(nSlot, GetSlot(nSlot).m_strAttachment);
}
