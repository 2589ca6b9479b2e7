/*
 * Feeds JSON text to SkeletonData::FromJson and checks the result: the shared fixture field by
 * field, an alternative spelling of skins and curves, and a table of broken inputs. The text
 * helpers nest: WithAnimation wraps an animation in a valid skeleton, Skeleton wraps the bones and
 * the members after them, and Parse hands the text over. A LogCapture must exist before the parse
 * it watches, because the tests count log lines as well as results. Fatal input has to give no
 * value and one line, while unsupported but well-formed parts cost a single warning and the rest
 * still loads.
 */
#include "engine/fx/SkeletonData.h"

#include "FxTestUtil.h"
#include "SkeletonFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The name given here is what the malformed cases look for in the log line, so the two must stay
// the same. The length is passed along, so the empty string is a real case with size 0.
std::optional<SkeletonData> Parse(const std::string& str)
{
    return SkeletonData::FromJson(str.data(), str.size(), "test.json");
}

// A valid skeleton with one bone and one slot, around which the malformed cases are built.
std::string Skeleton(const std::string& strBones, const std::string& strRest = "")
{
    // strRest holds whole members without a leading comma, since the comma is added here.
    // Skeleton("[]") gives { "bones": [] }, and a non-empty rest follows after ", ".
    return "{ \"bones\": " + strBones + (strRest.empty() ? "" : ", " + strRest) + " }";
}
// kOneBone is a bare array value, whereas kOneSlot carries its own key, so they fit the first and
// second parameters of Skeleton. The slot refers to "root" and is valid only beside a bone of that
// name.
const std::string kOneBone = "[ { \"name\": \"root\" } ]";
const std::string kOneSlot = "\"slots\": [ { \"name\": \"s\", \"bone\": \"root\" } ]";
std::string WithAnimation(const std::string& strAnimation)
{
    // The bone "root" and the slot "s" are valid here, so a refusal comes from what strAnimation
    // holds. It must be the complete value of animation "a", braces included.
    return Skeleton(kOneBone, kOneSlot + ", \"animations\": { \"a\": " + strAnimation + " }");
}
} // namespace

TEST(SkeletonData, ReadsBonesSlotsSkinAndAnimations)
{
    LogCapture log;
    const std::optional<SkeletonData> data = Parse(kSkeletonJson);
    ASSERT_TRUE(data.has_value());
    // The mesh attachment, the shear timeline, the events and the second skin are outside the subset: one warning.
    ASSERT_EQ(log.Count(), 1u);
    // With exactly one line captured, both words must stand in that same line: the skipped parts
    // are gathered into one warning rather than logged one by one.
    EXPECT_TRUE(log.AnyContains("mesh"));
    EXPECT_TRUE(log.AnyContains("shear"));

    EXPECT_FLOAT_EQ(data->m_fWidth, 200.0f);
    ASSERT_EQ(data->m_vecBones.size(), 3u);
    const BoneData& body = data->m_vecBones[1];
    EXPECT_EQ(body.m_strName, "body");
    // Parents are stored as indices into m_vecBones, with -1 for a bone that has none. Body names
    // "root", which is entry 0, and lid names "body", entry 1.
    EXPECT_EQ(body.m_nParent, 0);
    EXPECT_FLOAT_EQ(body.m_fLength, 50.0f);
    EXPECT_FLOAT_EQ(body.m_fX, 10.0f);
    EXPECT_FLOAT_EQ(body.m_fRotation, 90.0f);
    EXPECT_FLOAT_EQ(body.m_fScaleX, 2.0f);
    EXPECT_FLOAT_EQ(body.m_fScaleY, 0.5f);
    EXPECT_EQ(data->m_vecBones[2].m_nParent, 1);
    EXPECT_FLOAT_EQ(data->m_vecBones[2].m_fScaleX, 1.0f) << "defaults";
    EXPECT_EQ(data->m_vecBones[0].m_nParent, -1);

    ASSERT_EQ(data->m_vecSlots.size(), 2u);
    EXPECT_EQ(data->m_vecSlots[0].m_nBone, 1);
    EXPECT_EQ(data->m_vecSlots[0].m_strAttachment, "box");
    // Colours are eight hex digits in the order red, green, blue, alpha. In "ff8000c0" the green
    // pair 80 is 128 and the alpha pair c0 is 192, each divided by 255.
    EXPECT_NEAR(data->m_vecSlots[0].m_c4Color.g, 128.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(data->m_vecSlots[0].m_c4Color.a, 192.0f / 255.0f, 1e-6f);
    EXPECT_EQ(data->m_vecSlots[1].m_eBlend, eSlotBlend::eSlotBlendAdditive);
    EXPECT_EQ(data->m_vecSlots[1].m_c4Color, Color4F{}) << "white by default";

    // The first argument is a slot index, so the same attachment name can mean different things on
    // different slots. That is why "box" is found on slot 0 but not on slot 1 below.
    const RegionAttachmentData* pBox = data->FindAttachment(0, "box");
    ASSERT_NE(pBox, nullptr);
    // This attachment has no "path" in the JSON, so its own name serves as the path. "box-open"
    // does give one and yields "box2".
    EXPECT_EQ(pBox->m_strPath, "box");
    EXPECT_FLOAT_EQ(pBox->m_fX, 1.0f);
    EXPECT_FLOAT_EQ(pBox->m_fY, 2.0f);
    EXPECT_FLOAT_EQ(pBox->m_fRotation, 30.0f);
    EXPECT_FLOAT_EQ(pBox->m_fScaleX, 1.5f);
    EXPECT_FLOAT_EQ(pBox->m_fScaleY, 0.75f);
    EXPECT_FLOAT_EQ(pBox->m_fWidth, 128.0f);
    EXPECT_FLOAT_EQ(pBox->m_fHeight, 110.0f) << "the default skin, not 'winter'";
    ASSERT_NE(data->FindAttachment(0, "box-open"), nullptr);
    EXPECT_EQ(data->FindAttachment(0, "box-open")->m_strPath, "box2");
    EXPECT_NEAR(data->FindAttachment(1, "glow")->m_c4Color.a, 128.0f / 255.0f, 1e-6f);
    // An attachment of an unsupported type is dropped alone; "glow" on the same slot still loads.
    EXPECT_EQ(data->FindAttachment(1, "mesh1"), nullptr) << "skipped";
    EXPECT_EQ(data->FindAttachment(1, "box"), nullptr);

    const AnimationData* pAnim = data->FindAnimation("animation");
    ASSERT_NE(pAnim, nullptr);
    // The last keys of the animation are at 2 s, and that sets the duration. An animation without
    // keys, such as "idle", is kept with duration 0.
    EXPECT_FLOAT_EQ(pAnim->m_fDuration, 2.0f);
    ASSERT_EQ(pAnim->m_vecBones.size(), 2u);
    // This list has entries for the animated bones, not for the whole skeleton: two entries
    // against three bones. Entry 0 is therefore body's timelines, although body is bone 1.
    const BoneTimelines& tl = pAnim->m_vecBones[0];
    ASSERT_EQ(tl.m_vecRotate.size(), 3u);
    // A curve belongs to the key it starts from, so "stepped" on the second key shapes the stretch
    // from 1 s to 2 s.
    EXPECT_EQ(tl.m_vecRotate[1].m_curve.m_eType, eCurveType::eCurveTypeStepped);
    ASSERT_EQ(tl.m_vecTranslate.size(), 2u);
    EXPECT_EQ(tl.m_vecTranslate[0].m_curve.m_eType, eCurveType::eCurveTypeBezier);
    EXPECT_FLOAT_EQ(tl.m_vecTranslate[0].m_curve.m_fCy2, 1.0f);
    // The first scale key has just a time. Scale keys are factors on the setup scale, so a missing
    // value has to be 1 to leave the bone unchanged; 0 would collapse it.
    EXPECT_EQ(tl.m_vecScale[0].m_v2Value, Vec2(1.0f, 1.0f)) << "scale keys default to 1";
    ASSERT_EQ(pAnim->m_vecSlots.size(), 1u);
    EXPECT_EQ(pAnim->m_vecSlots[0].m_vecAttachment[1].m_strName, "") << "null hides";

    const AnimationData* pIdle = data->FindAnimation("idle");
    ASSERT_NE(pIdle, nullptr);
    EXPECT_FLOAT_EQ(pIdle->m_fDuration, 0.0f);
    EXPECT_EQ(data->FindAnimation("walk"), nullptr);
}

TEST(SkeletonData, ReadsTheListFormOfSkinsAndTheSplitBezierForm)
{
    // The raw string starts with a comma because it continues the member list after kOneSlot. Here
    // the angle is spelled "value", and the curve is a plain number with the other three in "c2"
    // to "c4", in place of one array of four.
    const std::string str = Skeleton(kOneBone, kOneSlot + R"(,
        "skins": [ { "name": "default", "attachments": { "s": { "pic": { "width": 10, "height": 20 } } } },
                   { "name": "other", "attachments": {} } ],
        "animations": { "a": { "bones": { "root": { "rotate": [
            { "time": 0, "value": 10, "curve": 0.25, "c2": 0.1, "c3": 0.75, "c4": 0.9 }, { "time": 1, "value": 20 } ] } } } })");
    const std::optional<SkeletonData> data = Parse(str);
    ASSERT_TRUE(data.has_value());
    ASSERT_NE(data->FindAttachment(0, "pic"), nullptr);
    EXPECT_FLOAT_EQ(data->FindAttachment(0, "pic")->m_fHeight, 20.0f);
    // The four numbers land in the order x1, y1, x2, y2. They all differ, so a swapped pair would
    // show up.
    const RotateKey& key = data->m_vecAnimations[0].m_vecBones[0].m_vecRotate[0];
    EXPECT_FLOAT_EQ(key.m_fAngle, 10.0f);
    EXPECT_EQ(key.m_curve.m_eType, eCurveType::eCurveTypeBezier);
    EXPECT_FLOAT_EQ(key.m_curve.m_fCx1, 0.25f);
    EXPECT_FLOAT_EQ(key.m_curve.m_fCy1, 0.1f);
    EXPECT_FLOAT_EQ(key.m_curve.m_fCx2, 0.75f);
    EXPECT_FLOAT_EQ(key.m_curve.m_fCy2, 0.9f);
}

TEST(SkeletonData, MalformedSkeletonsAreRefusedWithOneLogLine)
{
    // Most entries start from the valid skeleton and break one thing, so the name tells which
    // check has to fire. Some are close to valid: 1e300 is a proper JSON number but exceeds the
    // range of a float, "zzzzzzzz" has the right length but no hex digits, and a parent that is
    // listed after its child is refused although it exists.
    const std::pair<const char*, std::string> aCases[] = {
        {"empty", ""},
        {"not JSON", "bones: root"},
        {"truncated", std::string(kSkeletonJson).substr(0, 300)},
        {"an array", "[1, 2]"},
        {"no bones", "{ \"slots\": [] }"},
        {"empty bones", Skeleton("[]")},
        {"bone without name", Skeleton("[ { \"x\": 1 } ]")},
        {"bone name not a string", Skeleton("[ { \"name\": 5 } ]")},
        {"duplicate bone", Skeleton("[ { \"name\": \"a\" }, { \"name\": \"a\" } ]")},
        {"unknown parent", Skeleton("[ { \"name\": \"a\", \"parent\": \"ghost\" } ]")},
        {"parent defined later", Skeleton("[ { \"name\": \"a\", \"parent\": \"b\" }, { \"name\": \"b\" } ]")},
        {"number as text", Skeleton("[ { \"name\": \"a\", \"x\": \"12\" } ]")},
        {"number too large", Skeleton("[ { \"name\": \"a\", \"x\": 1e300 } ]")},
        {"slot on unknown bone", Skeleton(kOneBone, "\"slots\": [ { \"name\": \"s\", \"bone\": \"ghost\" } ]")},
        {"slot without bone", Skeleton(kOneBone, "\"slots\": [ { \"name\": \"s\" } ]")},
        {"duplicate slot", Skeleton(kOneBone, "\"slots\": [ { \"name\": \"s\", \"bone\": \"root\" }, "
                                              "{ \"name\": \"s\", \"bone\": \"root\" } ]")},
        {"bad slot colour", Skeleton(kOneBone, "\"slots\": [ { \"name\": \"s\", \"bone\": \"root\", \"color\": \"red\" } ]")},
        {"short slot colour", Skeleton(kOneBone, "\"slots\": [ { \"name\": \"s\", \"bone\": \"root\", \"color\": \"fff\" } ]")},
        {"unknown blend", Skeleton(kOneBone, "\"slots\": [ { \"name\": \"s\", \"bone\": \"root\", \"blend\": \"glow\" } ]")},
        {"skin for unknown slot", Skeleton(kOneBone, kOneSlot + ", \"skins\": { \"default\": { \"ghost\": {} } }")},
        {"attachment not an object", Skeleton(kOneBone, kOneSlot + ", \"skins\": { \"default\": { \"s\": { \"a\": 3 } } }")},
        {"attachment width as text",
         Skeleton(kOneBone, kOneSlot + ", \"skins\": { \"default\": { \"s\": { \"a\": { \"width\": \"w\" } } } }")},
        {"skins a number", Skeleton(kOneBone, kOneSlot + ", \"skins\": 4")},
        {"animations an array", Skeleton(kOneBone, kOneSlot + ", \"animations\": []")},
        {"timeline for unknown bone", WithAnimation("{ \"bones\": { \"ghost\": { \"rotate\": [] } } }")},
        {"timeline for unknown slot", WithAnimation("{ \"slots\": { \"ghost\": { \"color\": [] } } }")},
        {"keys out of order",
         WithAnimation("{ \"bones\": { \"root\": { \"rotate\": [ { \"time\": 1 }, { \"time\": 0.5 } ] } } }")},
        {"negative time", WithAnimation("{ \"bones\": { \"root\": { \"translate\": [ { \"time\": -1 } ] } } }")},
        {"key not an object", WithAnimation("{ \"bones\": { \"root\": { \"scale\": [ 1 ] } } }")},
        {"timeline not an array", WithAnimation("{ \"bones\": { \"root\": { \"scale\": {} } } }")},
        {"unknown curve name",
         WithAnimation("{ \"bones\": { \"root\": { \"rotate\": [ { \"time\": 0, \"curve\": \"bouncy\" } ] } } }")},
        {"bezier with three numbers",
         WithAnimation("{ \"bones\": { \"root\": { \"rotate\": [ { \"time\": 0, \"curve\": [0, 0, 1] } ] } } }")},
        {"bezier with text",
         WithAnimation("{ \"bones\": { \"root\": { \"rotate\": [ { \"time\": 0, \"curve\": [0, \"a\", 1, 1] } ] } } }")},
        {"bad key colour", WithAnimation("{ \"slots\": { \"s\": { \"color\": [ { \"time\": 0, \"color\": \"zzzzzzzz\" } ] } } }")},
        {"attachment key name a number",
         WithAnimation("{ \"slots\": { \"s\": { \"attachment\": [ { \"time\": 0, \"name\": 7 } ] } } }")},
        {"angle as text", WithAnimation("{ \"bones\": { \"root\": { \"rotate\": [ { \"angle\": \"90\" } ] } } }")},
    };
    for (const auto& [szName, strText] : aCases)
    {
        // A fresh capture for each case keeps the count at one per input instead of adding up over
        // the table.
        LogCapture log;
        EXPECT_FALSE(Parse(strText).has_value()) << szName;
        // This has to be fatal, because the failure message below reads Lines()[0], which needs at
        // least one line.
        ASSERT_EQ(log.Count(), 1u) << szName;
        EXPECT_TRUE(log.AnyContains("test.json")) << szName << ": " << log.Lines()[0];
    }
}

TEST(SkeletonData, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    // The brackets balance, so the text is not cut short. A parser that recursed once per level
    // without a limit would need 200000 nested calls and could crash here instead of returning.
    const std::string str = std::string(200000, '[') + std::string(200000, ']');
    LogCapture log;
    EXPECT_FALSE(Parse(str).has_value());
    EXPECT_EQ(log.Count(), 1u);
}
