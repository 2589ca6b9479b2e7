/*
 * Evaluates the fixture's animation at chosen times and compares bones, slots and world transforms
 * with values worked out by hand. SetUp parses the JSON anew for each fixture test and builds one
 * pose on the shared data; a test then evaluates a time and reads the results from that pose.
 * Evaluate and SetToSetupPose both overwrite the pose, so what a getter returns belongs to the
 * latest call. The last test needs no skeleton and checks the curve shapes alone.
 */
#include "engine/fx/SkeletonPose.h"

#include "FxTestUtil.h"
#include "SkeletonFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// These follow the order of the "bones" and "slots" arrays in the fixture, and must change with
// it.
constexpr int kRoot = 0, kBody = 1, kLid = 2;
constexpr int kSlotBox = 0;

// The data has to live as long as m_pAnim is used, because that is a plain pointer obtained from
// it.
class SkeletonPoseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture contains unsupported parts that log a warning on load, so the capture is set
        // up before the parse.
        LogCapture quiet;
        std::optional<SkeletonData> data = SkeletonData::FromJson(kSkeletonJson, std::strlen(kSkeletonJson), "fixture");
        ASSERT_TRUE(data.has_value());
        m_pData = std::make_shared<const SkeletonData>(std::move(*data));
        m_pPose = std::make_unique<SkeletonPose>(m_pData);
        // Looked up in the object m_pData keeps alive, not in the local one that was just moved
        // from.
        m_pAnim = m_pData->FindAnimation("animation");
        ASSERT_NE(m_pAnim, nullptr);
    }

    // The reference leads into the one shared pose, so read its values before calling this again
    // with another time.
    const BonePose& BoneAt(int nBone, float fTime)
    {
        m_pPose->Evaluate(*m_pAnim, fTime);
        return m_pPose->GetBone(nBone);
    }

    std::shared_ptr<const SkeletonData> m_pData;
    std::unique_ptr<SkeletonPose> m_pPose;
    const AnimationData* m_pAnim = nullptr;
};

// The eased fraction of the fixture's bezier (1/3, 0, 2/3, 1), where x(s) = s.
float Eased(float s)
{
    // The cubic Bezier's y with control heights 0 and 1: the first control term vanishes and the
    // second keeps its factor 3. For s = 0.25 that is 3 * 0.75 * 0.0625 + 0.015625 = 0.15625.
    return 3.0f * (1.0f - s) * s * s + s * s * s;
}
} // namespace

TEST_F(SkeletonPoseTest, RotateIsLinearThenSteppedAndAddsToTheSetupRotation)
{
    // Expected values are the setup 90 plus the key offset. At 0.25 s a quarter of the way from 0
    // to 90 adds 22.5, giving 112.5. The 0.999 s and 1.99 s entries sit just before a key, to
    // catch a segment picked too early.
    const std::pair<float, float> aCases[] = {
        {0.0f, 90.0f},  {0.25f, 112.5f}, {0.5f, 135.0f}, {0.999f, 90.0f + 89.91f},
        {1.0f, 180.0f}, {1.5f, 180.0f},  {1.99f, 180.0f}, // stepped: holds 90 until the next key
        {2.0f, 90.0f},  {5.0f, 90.0f},                    // after the last key (and past the end): its value
    };
    for (const auto& [fTime, fRotation] : aCases)
        EXPECT_NEAR(BoneAt(kBody, fTime).m_fRotation, fRotation, 1e-3f) << "t=" << fTime;
}

TEST_F(SkeletonPoseTest, RotationTakesTheShortWayRound)
{
    // Lid has no setup rotation, so these are the timeline values themselves. From 170 to -170 the
    // short way is +20 degrees, so three quarters of it gives 185; plain interpolation would pass
    // through 0 instead.
    EXPECT_NEAR(BoneAt(kLid, 0.0f).m_fRotation, 170.0f, 1e-3f);
    EXPECT_NEAR(BoneAt(kLid, 0.5f).m_fRotation, 180.0f, 1e-3f);
    EXPECT_NEAR(BoneAt(kLid, 0.75f).m_fRotation, 185.0f, 1e-3f);
    // At the key itself -170 and 190 are the same angle and either is accepted. Adding 360 first
    // keeps fmod from returning a negative result: both come out as 190.
    EXPECT_NEAR(std::fmod(BoneAt(kLid, 1.0f).m_fRotation + 360.0f, 360.0f), 190.0f, 1e-3f);
}

TEST_F(SkeletonPoseTest, TranslateFollowsItsBezierAndHoldsTheSetupBeforeTheFirstKey)
{
    struct Case
    {
        float fTime, fX, fY;
    };
    // The keys are 1 s apart starting at 0.5 s, so the curve's input is the time minus 0.5. At
    // 0.75 s the eased fraction is 0.15625, which puts the bone at (25.625, -6.25): the offset is
    // added to the setup position (10, 0).
    const Case aCases[] = {
        {0.0f, 10.0f, 0.0f}, // before the first key: the setup position
        {0.5f, 10.0f, 0.0f},
        {0.75f, 10.0f + 100.0f * Eased(0.25f), -40.0f * Eased(0.25f)},
        {1.0f, 10.0f + 50.0f, -20.0f}, // the curve is symmetric about its middle
        {1.25f, 10.0f + 100.0f * Eased(0.75f), -40.0f * Eased(0.75f)},
        {1.5f, 110.0f, -40.0f},
        {2.0f, 110.0f, -40.0f},
    };
    for (const Case& c : aCases)
    {
        const BonePose& bone = BoneAt(kBody, c.fTime);
        EXPECT_NEAR(bone.m_fX, c.fX, 1e-3f) << "t=" << c.fTime;
        EXPECT_NEAR(bone.m_fY, c.fY, 1e-3f) << "t=" << c.fTime;
    }
    EXPECT_NEAR(Eased(0.25f), 0.15625f, 1e-6f) << "the hand value the table relies on";
}

TEST_F(SkeletonPoseTest, ScaleMultipliesTheSetupScale)
{
    // Halfway between (1, 1) and (3, 2) the factors are (2, 1.5), so the setup scale (2, 0.5)
    // becomes (4, 0.75).
    const BonePose& bone = BoneAt(kBody, 1.0f);
    EXPECT_NEAR(bone.m_fScaleX, 2.0f * 2.0f, 1e-4f);
    EXPECT_NEAR(bone.m_fScaleY, 0.5f * 1.5f, 1e-4f);
    const BonePose& quarter = BoneAt(kBody, 0.5f);
    EXPECT_NEAR(quarter.m_fScaleX, 2.0f * 1.5f, 1e-4f);
    EXPECT_NEAR(quarter.m_fScaleY, 0.5f * 1.25f, 1e-4f);
}

TEST_F(SkeletonPoseTest, SlotColourAndAttachmentFollowTheirTimelines)
{
    struct Case
    {
        float fTime;
        float fChannel; // r = g = b = a
        const char* szAttachment;
    };
    // The colour timeline replaces the slot's own colour instead of tinting it: green is 1 at 0 s
    // although the setup has 128/255. Attachments switch at their key without blending, and before
    // the first one the setup name "box" stays. At 1.7 s the channel is 1 - 1.7 / 2 = 0.15.
    const Case aCases[] = {
        {0.0f, 1.0f, "box"}, {0.5f, 0.75f, "box"}, {1.0f, 0.5f, "box-open"}, {1.7f, 0.15f, ""}, {2.0f, 0.0f, ""},
    };
    for (const Case& c : aCases)
    {
        m_pPose->Evaluate(*m_pAnim, c.fTime);
        const Color4F c4 = m_pPose->GetSlotColor(kSlotBox);
        EXPECT_NEAR(c4.r, c.fChannel, 1e-4f) << "t=" << c.fTime;
        EXPECT_NEAR(c4.g, c.fChannel, 1e-4f) << "t=" << c.fTime;
        EXPECT_NEAR(c4.a, c.fChannel, 1e-4f) << "t=" << c.fTime;
        EXPECT_EQ(m_pPose->GetSlot(kSlotBox).m_strAttachment, c.szAttachment) << "t=" << c.fTime;
    }
    m_pPose->Evaluate(*m_pAnim, 1.2f);
    // The pose resolves the current attachment name to its data, here "box-open" with path "box2".
    // An empty name resolves to null, which callers have to expect for a hidden slot.
    ASSERT_NE(m_pPose->GetSlotAttachment(kSlotBox), nullptr);
    EXPECT_EQ(m_pPose->GetSlotAttachment(kSlotBox)->m_strPath, "box2");
    m_pPose->Evaluate(*m_pAnim, 1.7f);
    EXPECT_EQ(m_pPose->GetSlotAttachment(kSlotBox), nullptr);

    // The setup pose restores the slot's own colour, whatever was evaluated before.
    m_pPose->SetToSetupPose();
    EXPECT_NEAR(m_pPose->GetSlotColor(kSlotBox).g, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(m_pPose->GetSlot(kSlotBox).m_strAttachment, "box");
}

TEST_F(SkeletonPoseTest, WorldTransformsComposeParentFirstScaleBeforeRotation)
{
    m_pPose->SetToSetupPose();
    const AffineTransform& root = m_pPose->GetBoneWorld(kRoot);
    EXPECT_EQ(root.Apply({3.0f, 4.0f}), Vec2(3.0f, 4.0f));
    // body: at (10, 0), turned 90 counter-clockwise, scaled (2, 0.5); lid at (20, 0) in body space.
    const AffineTransform& lid = m_pPose->GetBoneWorld(kLid);
    // Lid's origin (20, 0) is scaled to (40, 0), turned to (0, 40) and moved to (10, 40). Turning
    // before scaling would give (10, 10), so this point tells the two orders apart.
    const Vec2 v2Origin = lid.Apply({0.0f, 0.0f});
    EXPECT_NEAR(v2Origin.x, 10.0f, 1e-4f);
    EXPECT_NEAR(v2Origin.y, 40.0f, 1e-4f);
    // Subtracting the origin removes the translation and leaves the direction and length of the
    // axis. Lid adds no turn or scale of its own here, so body's scale shows directly: length 2
    // along x and 0.5 along y.
    const Vec2 v2AxisX = lid.Apply({1.0f, 0.0f}) - v2Origin;
    EXPECT_NEAR(v2AxisX.x, 0.0f, 1e-4f);
    EXPECT_NEAR(v2AxisX.y, 2.0f, 1e-4f);
    const Vec2 v2AxisY = lid.Apply({0.0f, 1.0f}) - v2Origin;
    EXPECT_NEAR(v2AxisY.x, -0.5f, 1e-4f);
    EXPECT_NEAR(v2AxisY.y, 0.0f, 1e-4f);

    // At 1 s: body at (60, -20), turned 180, scaled (4, 0.75): the lid sits 4 * 20 to its left.
    m_pPose->Evaluate(*m_pAnim, 1.0f);
    const Vec2 v2Lid = m_pPose->GetBoneWorld(kLid).Apply({0.0f, 0.0f});
    EXPECT_NEAR(v2Lid.x, -20.0f, 1e-3f);
    EXPECT_NEAR(v2Lid.y, -20.0f, 1e-3f);
}

TEST_F(SkeletonPoseTest, EvaluationDoesNotDependOnEarlierTimes)
{
    // The first time lies in a later stretch of the timelines, so any state left over from it
    // would make this pose differ from the fresh one.
    m_pPose->Evaluate(*m_pAnim, 1.9f);
    m_pPose->Evaluate(*m_pAnim, 0.25f);
    const AffineTransform after = m_pPose->GetBoneWorld(kLid);
    SkeletonPose fresh(m_pData);
    fresh.Evaluate(*m_pAnim, 0.25f);
    const AffineTransform direct = fresh.GetBoneWorld(kLid);
    EXPECT_FLOAT_EQ(after.a, direct.a);
    EXPECT_FLOAT_EQ(after.c, direct.c);
    EXPECT_FLOAT_EQ(after.tx, direct.tx);
    EXPECT_FLOAT_EQ(after.ty, direct.ty);
}

TEST(CurveData, EndpointsAndShapes)
{
    const CurveData linear;
    CurveData stepped;
    stepped.m_eType = eCurveType::eCurveTypeStepped;
    CurveData easeIn; // slow start
    easeIn.m_eType = eCurveType::eCurveTypeBezier;
    easeIn.m_fCx1 = 0.42f;
    easeIn.m_fCy1 = 0.0f;
    easeIn.m_fCx2 = 1.0f;
    easeIn.m_fCy2 = 1.0f;
    // Stepped is not in this loop because it holds 0 across the stretch instead of rising. The
    // cast gives both list elements the same pointer type, without which the list's type could not
    // be deduced.
    for (const CurveData* pCurve : {&linear, static_cast<const CurveData*>(&easeIn)})
    {
        EXPECT_NEAR(pCurve->Apply(0.0f), 0.0f, 1e-5f);
        EXPECT_NEAR(pCurve->Apply(1.0f), 1.0f, 1e-5f);
    }
    EXPECT_FLOAT_EQ(linear.Apply(0.3f), 0.3f);
    EXPECT_FLOAT_EQ(stepped.Apply(0.99f), 0.0f);
    // A straight line would give 0.5 here, so the bound shows that the slow start has an effect.
    EXPECT_LT(easeIn.Apply(0.5f), 0.4f);
    float fPrevious = 0.0f;
    for (int i = 1; i <= 20; ++i)
    {
        const float f = easeIn.Apply(static_cast<float>(i) / 20.0f);
        EXPECT_GE(f, fPrevious) << "monotone";
        fPrevious = f;
    }
    EXPECT_FLOAT_EQ(linear.Apply(-2.0f), 0.0f) << "clamped";
    EXPECT_FLOAT_EQ(linear.Apply(3.0f), 1.0f);
}
