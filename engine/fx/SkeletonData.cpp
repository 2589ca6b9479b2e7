/*
 * Turns skeleton JSON into a SkeletonData and answers lookups on it by name. FromJson parses the
 * text and hands the document to SkeletonJsonReader, which reads bones, slots, skins and
 * animations in that order because each stage resolves names against the earlier ones. A fault in
 * a part it reads rejects the whole file with one message, while parts it does not support are
 * gathered and reported in one warning. CurveData::Apply is used apart from loading: it maps
 * linear progress between two keys to eased progress.
 */
#include "engine/fx/SkeletonData.h"

#include "engine/core/Log.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
constexpr const char* kTag = "fx";
// The limit also keeps the later conversion from double to float within float's range.
constexpr double kMaxMagnitude = 1e9; // beyond this a number is corrupt, not art

using JsonValue = rapidjson::Value;

// Walks one document; the first fault stops it and is kept for the one log line.
class SkeletonJsonReader
{
public:
    bool Read(const JsonValue& root, SkeletonData& data);

    std::string m_strError;
    // A set, so fifty mesh attachments still make one entry, and the warning lists the entries in
    // sorted order.
    std::set<std::string> m_setSkipped; // parts outside the subset, for one warning

private:
    // Returns false in every case so that a caller can report and leave in one statement. Later
    // messages are dropped, which keeps the one nearest the actual fault.
    bool Fail(std::string strWhat)
    {
        if (m_strError.empty())
            m_strError = std::move(strWhat);
        return false;
    }

    bool ReadFloat(const JsonValue& obj, const char* szKey, float& fOut, const std::string& strWhere);
    bool ReadString(const JsonValue& obj, const char* szKey, std::string& strOut, const std::string& strWhere);
    bool ReadColor(const JsonValue& obj, const char* szKey, Color4F& c4Out, const std::string& strWhere);
    bool ReadCurve(const JsonValue& key, CurveData& curve, const std::string& strWhere);
    bool ReadTime(const JsonValue& key, float& fTime, float fPrevious, const std::string& strWhere);
    // The keys of one timeline: an array of objects whose times never go back. fnKey(key, time) reads the rest of
    // a key and returns false on a failure it reported; the animation's duration grows to the last time.
    template <typename FnKey>
    bool ReadKeys(const JsonValue& timeline, const std::string& strWhere, AnimationData& out, FnKey&& fnKey);

    bool ReadBones(const JsonValue& root, SkeletonData& data);
    bool ReadSlots(const JsonValue& root, SkeletonData& data);
    bool ReadSkins(const JsonValue& root, SkeletonData& data);
    bool ReadSkinAttachments(const JsonValue& slots, SkeletonData& data);
    bool ReadAnimation(const std::string& strName, const JsonValue& anim, const SkeletonData& data, AnimationData& out);
    bool ReadBoneTimelines(const JsonValue& bones, const SkeletonData& data, AnimationData& out);
    bool ReadSlotTimelines(const JsonValue& slots, const SkeletonData& data, AnimationData& out);
};

// Reads two hex digits per channel: "FF8000" gives 1, 128/255 and 0, with alpha left at 1 because
// six digits carry none. c4Out is written only after every digit has passed, so bad input leaves
// it unchanged.
bool ParseHexColor(const std::string& str, Color4F& c4Out)
{
    // Allowing only these two lengths also keeps the pairwise loop below from reading past the
    // end.
    if (str.size() != 6 && str.size() != 8)
        return false;
    float afChannel[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (std::size_t i = 0; i < str.size(); i += 2)
    {
        int nByte = 0;
        for (std::size_t j = i; j < i + 2; ++j)
        {
            const char ch = str[j];
            int nDigit = 0;
            if (ch >= '0' && ch <= '9')
                nDigit = ch - '0';
            else if (ch >= 'a' && ch <= 'f')
                nDigit = ch - 'a' + 10;
            else if (ch >= 'A' && ch <= 'F')
                nDigit = ch - 'A' + 10;
            else
                return false;
            // The first digit of a pair is the high one: "80" goes from 8 to 8 * 16 + 0 = 128.
            nByte = nByte * 16 + nDigit;
        }
        afChannel[i / 2] = static_cast<float>(nByte) / 255.0f;
    }
    c4Out = {afChannel[0], afChannel[1], afChannel[2], afChannel[3]};
    return true;
}

// An absent key is a success that leaves fOut alone, so the caller must put the default there
// first. A null value is not an absent one here: it fails as a non-number.
bool SkeletonJsonReader::ReadFloat(const JsonValue& obj, const char* szKey, float& fOut, const std::string& strWhere)
{
    const auto it = obj.FindMember(szKey);
    if (it == obj.MemberEnd())
        return true;
    if (!it->value.IsNumber())
        return Fail(strWhere + ": '" + szKey + "' is not a number");
    const double d = it->value.GetDouble();
    // Checked as a double, before the narrowing to float below.
    if (!std::isfinite(d) || std::fabs(d) > kMaxMagnitude)
        return Fail(strWhere + ": '" + szKey + "' is out of range");
    fOut = static_cast<float>(d);
    return true;
}

// Like ReadFloat, leaves the caller's default when the key is absent, but accepts null in the same
// way. That matters for attachment names, where null stands for no attachment.
bool SkeletonJsonReader::ReadString(const JsonValue& obj, const char* szKey, std::string& strOut,
                                    const std::string& strWhere)
{
    const auto it = obj.FindMember(szKey);
    if (it == obj.MemberEnd() || it->value.IsNull())
        return true;
    if (!it->value.IsString())
        return Fail(strWhere + ": '" + szKey + "' is not a string");
    strOut.assign(it->value.GetString(), it->value.GetStringLength());
    return true;
}

bool SkeletonJsonReader::ReadColor(const JsonValue& obj, const char* szKey, Color4F& c4Out, const std::string& strWhere)
{
    std::string str;
    if (!ReadString(obj, szKey, str, strWhere))
        return false;
    // An empty str could mean an absent key, a null or a real "". The first two keep the caller's
    // colour; a real "" goes on to the parser and is rejected there.
    if (!obj.HasMember(szKey) || obj[szKey].IsNull())
        return true;
    if (!ParseHexColor(str, c4Out))
        return Fail(strWhere + ": colour '" + str.substr(0, 16) + "' is not RRGGBB or RRGGBBAA hex");
    return true;
}

// "curve": "linear" | "stepped" | [cx1, cy1, cx2, cy2] | cx1 with "c2", "c3", "c4" beside it.
bool SkeletonJsonReader::ReadCurve(const JsonValue& key, CurveData& curve, const std::string& strWhere)
{
    // Clears whatever the caller passed in, so a key without "curve" ends up with CurveData's own
    // defaults.
    curve = {};
    const auto it = key.FindMember("curve");
    if (it == key.MemberEnd())
        return true;
    const JsonValue& v = it->value;
    // Defaults for the form with separate members, where each may be missing. "curve": 0.25 with
    // only "c3": 0.75 gives the control points (0.25, 0) and (0.75, 1). All four defaults together
    // make a straight line.
    float af[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (v.IsString())
    {
        const std::string str = v.GetString();
        if (str == "linear")
            return true;
        if (str == "stepped")
        {
            curve.m_eType = eCurveType::eCurveTypeStepped;
            return true;
        }
        return Fail(strWhere + ": unknown curve '" + str.substr(0, 16) + "'");
    }
    if (v.IsArray())
    {
        if (v.Size() != 4)
            return Fail(strWhere + ": a bezier curve needs exactly 4 numbers");
        for (rapidjson::SizeType i = 0; i < 4; ++i)
        {
            if (!v[i].IsNumber() || !std::isfinite(v[i].GetDouble()) || std::fabs(v[i].GetDouble()) > kMaxMagnitude)
                return Fail(strWhere + ": a bezier curve value is not a finite number");
            af[i] = static_cast<float>(v[i].GetDouble());
        }
    }
    else if (v.IsNumber())
    {
        // "curve" is itself the first number here. Going through ReadFloat gives all four the same
        // range check.
        if (!ReadFloat(key, "curve", af[0], strWhere) || !ReadFloat(key, "c2", af[1], strWhere) ||
            !ReadFloat(key, "c3", af[2], strWhere) || !ReadFloat(key, "c4", af[3], strWhere))
            return false;
    }
    else
        return Fail(strWhere + ": 'curve' is neither a name nor numbers");
    curve.m_eType = eCurveType::eCurveTypeBezier;
    // x must grow along the curve for time to map to one value; the editor never writes x outside 0..1.
    curve.m_fCx1 = std::clamp(af[0], 0.0f, 1.0f);
    // The y values are not clamped, so a curve may overshoot its end value or dip below its start.
    curve.m_fCy1 = af[1];
    curve.m_fCx2 = std::clamp(af[2], 0.0f, 1.0f);
    curve.m_fCy2 = af[3];
    return true;
}

bool SkeletonJsonReader::ReadTime(const JsonValue& key, float& fTime, float fPrevious, const std::string& strWhere)
{
    // A key without "time" sits at 0. That works for the first key; after a key with a later time
    // it fails the order check below.
    fTime = 0.0f;
    if (!ReadFloat(key, "time", fTime, strWhere))
        return false;
    if (fTime < 0.0f)
        return Fail(strWhere + ": negative key time");
    // Equal times pass; only a step backwards is refused.
    if (fTime < fPrevious)
        return Fail(strWhere + ": keys out of time order");
    return true;
}

// Walks one timeline and leaves the key's content to fnKey, so the checks on time and order are
// shared by all kinds of timeline. An empty array is accepted and adds no keys.
template <typename FnKey>
bool SkeletonJsonReader::ReadKeys(const JsonValue& timeline, const std::string& strWhere, AnimationData& out,
                                  FnKey&& fnKey)
{
    if (!timeline.IsArray())
        return Fail(strWhere + " is not an array");
    float fPrevious = 0.0f;
    for (const JsonValue& k : timeline.GetArray())
    {
        if (!k.IsObject())
            return Fail(strWhere + ": a key is not an object");
        float fTime = 0.0f;
        if (!ReadTime(k, fTime, fPrevious, strWhere))
            return false;
        fPrevious = fTime;
        // The maximum is taken over every timeline of the animation: one ending at 1.2 and another
        // at 2.0 give a duration of 2.0, whichever is read first.
        out.m_fDuration = std::max(out.m_fDuration, fTime);
        if (!fnKey(k, fTime))
            return false;
    }
    return true;
}

// Fills m_vecBones in file order. Bones are the one part a file must have; slots, skins and
// animations may be absent.
bool SkeletonJsonReader::ReadBones(const JsonValue& root, SkeletonData& data)
{
    const auto it = root.FindMember("bones");
    if (it == root.MemberEnd() || !it->value.IsArray() || it->value.Empty())
        return Fail("'bones' is missing or not a non-empty array");
    for (const JsonValue& b : it->value.GetArray())
    {
        const std::string strWhere = "bone " + std::to_string(data.m_vecBones.size());
        if (!b.IsObject())
            return Fail(strWhere + " is not an object");
        BoneData bone;
        std::string strParent;
        if (!ReadString(b, "name", bone.m_strName, strWhere) || !ReadString(b, "parent", strParent, strWhere) ||
            !ReadFloat(b, "length", bone.m_fLength, strWhere) || !ReadFloat(b, "x", bone.m_fX, strWhere) ||
            !ReadFloat(b, "y", bone.m_fY, strWhere) || !ReadFloat(b, "rotation", bone.m_fRotation, strWhere) ||
            !ReadFloat(b, "scaleX", bone.m_fScaleX, strWhere) || !ReadFloat(b, "scaleY", bone.m_fScaleY, strWhere))
            return false;
        if (bone.m_strName.empty())
            return Fail(strWhere + " has no name");
        // FindBone returns the first match, so a second bone of the same name could never be
        // reached by slots, children or timelines.
        if (data.FindBone(bone.m_strName) >= 0)
            return Fail("bone '" + bone.m_strName + "' is defined twice");
        if (!strParent.empty())
        {
            // The bone itself is not in the vector yet, so only earlier bones can match. Parents
            // therefore have lower indices than their children, and neither a cycle nor a bone
            // that is its own parent can get through.
            bone.m_nParent = data.FindBone(strParent);
            if (bone.m_nParent < 0)
                return Fail("bone '" + bone.m_strName + "': parent '" + strParent + "' is not an earlier bone");
        }
        // These only add to the warning; the bone is kept with its plain position, rotation and
        // scale.
        if (b.HasMember("shearX") || b.HasMember("shearY"))
            m_setSkipped.insert("bone shear");
        if (b.HasMember("transform") || b.HasMember("inheritRotation") || b.HasMember("inheritScale"))
            m_setSkipped.insert("bone inheritance modes");
        data.m_vecBones.push_back(std::move(bone));
    }
    return true;
}

// The order of the array is the order of m_vecSlots, which is also the drawing order. The setup
// attachment's name is not compared with the skin, which is read later.
bool SkeletonJsonReader::ReadSlots(const JsonValue& root, SkeletonData& data)
{
    const auto it = root.FindMember("slots");
    if (it == root.MemberEnd())
        return true;
    if (!it->value.IsArray())
        return Fail("'slots' is not an array");
    for (const JsonValue& s : it->value.GetArray())
    {
        const std::string strWhere = "slot " + std::to_string(data.m_vecSlots.size());
        if (!s.IsObject())
            return Fail(strWhere + " is not an object");
        SlotData slot;
        std::string strBone, strBlend;
        if (!ReadString(s, "name", slot.m_strName, strWhere) || !ReadString(s, "bone", strBone, strWhere) ||
            !ReadString(s, "attachment", slot.m_strAttachment, strWhere) ||
            !ReadColor(s, "color", slot.m_c4Color, strWhere) || !ReadString(s, "blend", strBlend, strWhere))
            return false;
        if (slot.m_strName.empty())
            return Fail(strWhere + " has no name");
        if (data.FindSlot(slot.m_strName) >= 0)
            return Fail("slot '" + slot.m_strName + "' is defined twice");
        // A missing "bone" ends here too: no bone has an empty name, so the lookup gives -1.
        slot.m_nBone = data.FindBone(strBone);
        if (slot.m_nBone < 0)
            return Fail("slot '" + slot.m_strName + "': bone '" + strBone + "' does not exist");
        // The file gives a blend only when it differs from normal, so no value means normal. An
        // unknown name is a fault and not a skipped feature.
        if (strBlend.empty() || strBlend == "normal")
            slot.m_eBlend = eSlotBlend::eSlotBlendNormal;
        else if (strBlend == "additive")
            slot.m_eBlend = eSlotBlend::eSlotBlendAdditive;
        else if (strBlend == "multiply")
            slot.m_eBlend = eSlotBlend::eSlotBlendMultiply;
        else if (strBlend == "screen")
            slot.m_eBlend = eSlotBlend::eSlotBlendScreen;
        else
            return Fail("slot '" + slot.m_strName + "': unknown blend '" + strBlend.substr(0, 16) + "'");
        if (s.HasMember("dark"))
            m_setSkipped.insert("two-colour tint");
        data.m_vecSlots.push_back(std::move(slot));
    }
    return true;
}

// { slotName: { attachmentName: { ...attachment... } } }
bool SkeletonJsonReader::ReadSkinAttachments(const JsonValue& slots, SkeletonData& data)
{
    // Needs m_vecSkin already sized to the slots, as ReadSkins does, because the slot index is
    // used on it directly.
    if (!slots.IsObject())
        return Fail("the default skin's attachments are not an object");
    for (const auto& slotEntry : slots.GetObject())
    {
        const std::string strSlot = slotEntry.name.GetString();
        const int nSlot = data.FindSlot(strSlot);
        if (nSlot < 0)
            return Fail("skin: slot '" + strSlot + "' does not exist");
        if (!slotEntry.value.IsObject())
            return Fail("skin: slot '" + strSlot + "' is not an object");
        for (const auto& attEntry : slotEntry.value.GetObject())
        {
            const std::string strName = attEntry.name.GetString();
            const std::string strWhere = "skin attachment '" + strSlot + "/" + strName + "'";
            const JsonValue& a = attEntry.value;
            if (!a.IsObject())
                return Fail(strWhere + " is not an object");
            // The type may be left out, in which case the attachment is a region.
            std::string strType = "region";
            if (!ReadString(a, "type", strType, strWhere))
                return false;
            // A skipped attachment gets no entry in the skin, so FindAttachment later returns
            // nullptr for its name.
            if (strType != "region")
            {
                m_setSkipped.insert("'" + strType.substr(0, 16) + "' attachments");
                continue;
            }
            RegionAttachmentData att;
            att.m_strName = strName;
            std::string strRegionName, strPath;
            if (!ReadString(a, "name", strRegionName, strWhere) || !ReadString(a, "path", strPath, strWhere) ||
                !ReadFloat(a, "x", att.m_fX, strWhere) || !ReadFloat(a, "y", att.m_fY, strWhere) ||
                !ReadFloat(a, "rotation", att.m_fRotation, strWhere) ||
                !ReadFloat(a, "scaleX", att.m_fScaleX, strWhere) ||
                !ReadFloat(a, "scaleY", att.m_fScaleY, strWhere) || !ReadFloat(a, "width", att.m_fWidth, strWhere) ||
                !ReadFloat(a, "height", att.m_fHeight, strWhere) || !ReadColor(a, "color", att.m_c4Color, strWhere))
                return false;
            // The atlas region comes from "path", else "name", else the attachment's key. For the
            // key "arm" with "name": "arm_l" and no path, the region is "arm_l", while lookups in
            // the skin still use "arm".
            att.m_strPath = !strPath.empty() ? strPath : !strRegionName.empty() ? strRegionName : strName;
            // Assignment through the map, so a repeated attachment name in a slot replaces the
            // earlier one.
            data.m_vecSkin[static_cast<std::size_t>(nSlot)][strName] = std::move(att);
        }
    }
    return true;
}

// Two spellings: { "default": {...} } and [ { "name": "default", "attachments": {...} } ].
bool SkeletonJsonReader::ReadSkins(const JsonValue& root, SkeletonData& data)
{
    // Sized before anything can return, so a file without skins still has one empty map per slot
    // and m_vecSkin stays parallel to m_vecSlots.
    data.m_vecSkin.assign(data.m_vecSlots.size(), {});
    const auto it = root.FindMember("skins");
    if (it == root.MemberEnd())
        return true;
    const JsonValue& skins = it->value;
    if (skins.IsObject())
    {
        for (const auto& entry : skins.GetObject())
        {
            if (std::string(entry.name.GetString()) != "default")
            {
                m_setSkipped.insert("skins other than 'default'");
                continue;
            }
            if (!ReadSkinAttachments(entry.value, data))
                return false;
        }
        return true;
    }
    if (!skins.IsArray())
        return Fail("'skins' is neither an object nor an array");
    for (const JsonValue& skin : skins.GetArray())
    {
        if (!skin.IsObject())
            return Fail("a skin is not an object");
        std::string strName;
        if (!ReadString(skin, "name", strName, "skin"))
            return false;
        // A skin without a name counts as non-default and is skipped as well.
        if (strName != "default")
        {
            m_setSkipped.insert("skins other than 'default'");
            continue;
        }
        const auto att = skin.FindMember("attachments");
        if (att != skin.MemberEnd() && !ReadSkinAttachments(att->value, data))
            return false;
    }
    return true;
}

// Makes one BoneTimelines per entry, with the bone's name already resolved to an index. An unknown
// bone rejects the file, while an unknown kind of timeline is only skipped.
bool SkeletonJsonReader::ReadBoneTimelines(const JsonValue& bones, const SkeletonData& data, AnimationData& out)
{
    if (!bones.IsObject())
        return Fail("animation '" + out.m_strName + "': 'bones' is not an object");
    for (const auto& boneEntry : bones.GetObject())
    {
        const std::string strBone = boneEntry.name.GetString();
        const std::string strWhere0 = "animation '" + out.m_strName + "' bone '" + strBone + "'";
        BoneTimelines tl;
        tl.m_nBone = data.FindBone(strBone);
        if (tl.m_nBone < 0)
            return Fail(strWhere0 + ": no such bone");
        if (!boneEntry.value.IsObject())
            return Fail(strWhere0 + " is not an object");
        for (const auto& timeline : boneEntry.value.GetObject())
        {
            const std::string strKind = timeline.name.GetString();
            const std::string strWhere = strWhere0 + " " + strKind.substr(0, 16);
            const bool bRotate = strKind == "rotate";
            const bool bTranslate = strKind == "translate";
            const bool bScale = strKind == "scale";
            if (!bRotate && !bTranslate && !bScale)
            {
                m_setSkipped.insert("'" + strKind.substr(0, 16) + "' bone timelines");
                continue;
            }
            // The lambda holds references to tl, the kind flags and strWhere. ReadKeys calls it
            // only before returning, so these locals are still alive.
            const bool bOk = ReadKeys(timeline.value, strWhere, out, [&](const JsonValue& k, float fTime) {
                CurveData curve;
                if (!ReadCurve(k, curve, strWhere))
                    return false;
                if (bRotate)
                {
                    RotateKey key{fTime, 0.0f, curve};
                    // Accepts either spelling of the angle. Each read leaves the value alone when
                    // its key is absent; if both are present, "value" is read last and wins.
                    if (!ReadFloat(k, "angle", key.m_fAngle, strWhere) || !ReadFloat(k, "value", key.m_fAngle, strWhere))
                        return false;
                    tl.m_vecRotate.push_back(key);
                    return true;
                }
                // The default for an axis the key leaves out must change nothing: 1 for scale, 0
                // for translation. A scale key with only "x": 2 becomes (2, 1).
                const float fDefault = bScale ? 1.0f : 0.0f;
                Vec2Key key{fTime, {fDefault, fDefault}, curve};
                if (!ReadFloat(k, "x", key.m_v2Value.x, strWhere) || !ReadFloat(k, "y", key.m_v2Value.y, strWhere))
                    return false;
                (bScale ? tl.m_vecScale : tl.m_vecTranslate).push_back(key);
                return true;
            });
            if (!bOk)
                return false;
        }
        out.m_vecBones.push_back(std::move(tl));
    }
    return true;
}

// The slot counterpart of ReadBoneTimelines, with the same split between faults and skipped kinds.
// Only colour keys read a curve; an attachment key is just a time and a name.
bool SkeletonJsonReader::ReadSlotTimelines(const JsonValue& slots, const SkeletonData& data, AnimationData& out)
{
    if (!slots.IsObject())
        return Fail("animation '" + out.m_strName + "': 'slots' is not an object");
    for (const auto& slotEntry : slots.GetObject())
    {
        const std::string strSlot = slotEntry.name.GetString();
        const std::string strWhere0 = "animation '" + out.m_strName + "' slot '" + strSlot + "'";
        SlotTimelines tl;
        tl.m_nSlot = data.FindSlot(strSlot);
        if (tl.m_nSlot < 0)
            return Fail(strWhere0 + ": no such slot");
        if (!slotEntry.value.IsObject())
            return Fail(strWhere0 + " is not an object");
        for (const auto& timeline : slotEntry.value.GetObject())
        {
            const std::string strKind = timeline.name.GetString();
            const std::string strWhere = strWhere0 + " " + strKind.substr(0, 16);
            // Both names hold whole colours with alpha and fill the same key list.
            const bool bColor = strKind == "color" || strKind == "rgba";
            const bool bAttachment = strKind == "attachment";
            if (!bColor && !bAttachment)
            {
                m_setSkipped.insert("'" + strKind.substr(0, 16) + "' slot timelines");
                continue;
            }
            const bool bOk = ReadKeys(timeline.value, strWhere, out, [&](const JsonValue& k, float fTime) {
                if (bColor)
                {
                    ColorKey key;
                    key.m_fTime = fTime;
                    if (!ReadColor(k, "color", key.m_c4Color, strWhere) || !ReadCurve(k, key.m_curve, strWhere))
                        return false;
                    tl.m_vecColor.push_back(key);
                    return true;
                }
                AttachmentKey key;
                key.m_fTime = fTime;
                // A null or absent name leaves m_strName empty, and FindAttachment returns nullptr
                // for an empty name. Other names are not checked against the skin here.
                if (!ReadString(k, "name", key.m_strName, strWhere))
                    return false;
                tl.m_vecAttachment.push_back(std::move(key));
                return true;
            });
            if (!bOk)
                return false;
        }
        out.m_vecSlots.push_back(std::move(tl));
    }
    return true;
}

bool SkeletonJsonReader::ReadAnimation(const std::string& strName, const JsonValue& anim, const SkeletonData& data,
                                       AnimationData& out)
{
    // Set before anything can fail, since the timeline readers build their messages from
    // out.m_strName.
    out.m_strName = strName;
    if (!anim.IsObject())
        return Fail("animation '" + strName + "' is not an object");
    // The parts may come in any order: each fills its own list and the duration is a running
    // maximum.
    for (const auto& part : anim.GetObject())
    {
        const std::string strPart = part.name.GetString();
        if (strPart == "bones")
        {
            if (!ReadBoneTimelines(part.value, data, out))
                return false;
        }
        else if (strPart == "slots")
        {
            if (!ReadSlotTimelines(part.value, data, out))
                return false;
        }
        else
            m_setSkipped.insert("'" + strPart.substr(0, 16) + "' animation parts");
    }
    return true;
}

// Fills data step by step, so after a false return it may be half filled and must be thrown away,
// as FromJson does. Use a fresh reader for each document, because m_strError and m_setSkipped are
// not reset here.
bool SkeletonJsonReader::Read(const JsonValue& root, SkeletonData& data)
{
    if (!root.IsObject())
        return Fail("the document is not an object");
    const auto skel = root.FindMember("skeleton");
    if (skel != root.MemberEnd())
    {
        if (!skel->value.IsObject())
            return Fail("'skeleton' is not an object");
        if (!ReadFloat(skel->value, "width", data.m_fWidth, "skeleton") ||
            !ReadFloat(skel->value, "height", data.m_fHeight, "skeleton"))
            return false;
    }
    // The order is fixed: slots look up bones, and skins look up slots and size m_vecSkin by them.
    // The || stops at the first failure, so no stage runs on incomplete data.
    if (!ReadBones(root, data) || !ReadSlots(root, data) || !ReadSkins(root, data))
        return false;
    // Noted by presence alone; their contents are never looked at, so a malformed one does not
    // reject the file.
    for (const char* szPart : {"ik", "transform", "path", "events"})
        if (root.HasMember(szPart))
            m_setSkipped.insert(std::string("'") + szPart + "'");

    const auto anims = root.FindMember("animations");
    if (anims == root.MemberEnd())
        return true;
    if (!anims->value.IsObject())
        return Fail("'animations' is not an object");
    for (const auto& entry : anims->value.GetObject())
    {
        AnimationData anim;
        if (!ReadAnimation(entry.name.GetString(), entry.value, data, anim))
            return false;
        // RapidJSON keeps repeated member names, so the same animation can turn up twice. The
        // check comes before push_back, as otherwise the animation would find itself.
        if (data.FindAnimation(anim.m_strName) != nullptr)
            return Fail("animation '" + anim.m_strName + "' is defined twice");
        data.m_vecAnimations.push_back(std::move(anim));
    }
    return true;
}
} // namespace

// Takes the share of time passed between two keys and returns the share of the value change. Input
// outside 0..1 is clamped, but a bezier result may leave that range because its y values are free.
float CurveData::Apply(float fPercent) const
{
    fPercent = std::clamp(fPercent, 0.0f, 1.0f);
    switch (m_eType)
    {
    case eCurveType::eCurveTypeLinear:
        return fPercent;
    case eCurveType::eCurveTypeStepped:
        // Holds the earlier key's value for the whole interval, even at fPercent 1; the change
        // comes with the next key.
        return 0.0f;
    case eCurveType::eCurveTypeBezier:
        break;
    }
    // Find the curve parameter s whose x is fPercent (x grows with s when both cx lie in 0..1), then read y(s).
    auto Bezier = [](float s, float p1, float p2) {
        const float u = 1.0f - s;
        return 3.0f * u * u * s * p1 + 3.0f * u * s * s * p2 + s * s * s;
    };
    float fLo = 0.0f, fHi = 1.0f;
    // Halves the interval each time, which always ends and needs no derivative, so flat stretches
    // do no harm. Thirty halvings leave a width near 1e-9, finer than float steps around 1. With
    // cx1 = 0.5 and cx2 = 1, an fPercent of 0.6875 closes in on s = 0.5, where x = 0.1875 + 0.375
    // + 0.125.
    for (int i = 0; i < 30; ++i)
    {
        const float fMid = 0.5f * (fLo + fHi);
        if (Bezier(fMid, m_fCx1, m_fCx2) < fPercent)
            fLo = fMid;
        else
            fHi = fMid;
    }
    // The same s now goes through the y values. In that example, cy1 = 0 and cy2 = 1 give 0.375 +
    // 0.125 = 0.5.
    return Bezier(0.5f * (fLo + fHi), m_fCy1, m_fCy2);
}

// A linear search that returns the index, or -1. The reader calls it while m_vecBones is still
// growing and relies on it seeing only the bones added so far.
int SkeletonData::FindBone(const std::string& strName) const
{
    for (std::size_t i = 0; i < m_vecBones.size(); ++i)
        if (m_vecBones[i].m_strName == strName)
            return static_cast<int>(i);
    return -1;
}

int SkeletonData::FindSlot(const std::string& strName) const
{
    for (std::size_t i = 0; i < m_vecSlots.size(); ++i)
        if (m_vecSlots[i].m_strName == strName)
            return static_cast<int>(i);
    return -1;
}

// The pointer refers to an element of m_vecAnimations, so it is valid only while that vector is
// neither changed nor destroyed.
const AnimationData* SkeletonData::FindAnimation(const std::string& strName) const
{
    for (const AnimationData& anim : m_vecAnimations)
        if (anim.m_strName == strName)
            return &anim;
    return nullptr;
}

// Looks in the slot's own map, so two slots may use the same attachment name for different
// pictures. The pointer belongs to this SkeletonData.
const RegionAttachmentData* SkeletonData::FindAttachment(int nSlot, const std::string& strName) const
{
    // The bound is the size of m_vecSkin and not of m_vecSlots, so data whose skin was never
    // filled gives nullptr instead of an access past the end.
    if (nSlot < 0 || static_cast<std::size_t>(nSlot) >= m_vecSkin.size() || strName.empty())
        return nullptr;
    const auto& map = m_vecSkin[static_cast<std::size_t>(nSlot)];
    const auto it = map.find(strName);
    return it == map.end() ? nullptr : &it->second;
}

// strName appears only in log lines. The result owns copies of all its strings, so neither the
// input buffer nor the JSON document has to outlive the call. pData needs no terminating zero, as
// the length is passed to the parser.
std::optional<SkeletonData> SkeletonData::FromJson(const char* pData, std::size_t nSize, const std::string& strName)
{
    if (pData == nullptr || nSize == 0)
    {
        LOG_ERROR(kTag, "skeleton file '%s': empty", strName.c_str());
        return std::nullopt;
    }
    rapidjson::Document doc;
    // Iterative parsing: a deeply nested corrupt file must not exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(pData, nSize);
    if (doc.HasParseError())
    {
        LOG_ERROR(kTag, "skeleton file '%s': not JSON (%s at byte %zu)", strName.c_str(),
                  rapidjson::GetParseError_En(doc.GetParseError()), doc.GetErrorOffset());
        return std::nullopt;
    }
    // Local until the read succeeds, so a caller never receives a partly filled skeleton.
    SkeletonData data;
    SkeletonJsonReader reader;
    if (!reader.Read(doc, data))
    {
        LOG_ERROR(kTag, "skeleton file '%s': %s", strName.c_str(), reader.m_strError.c_str());
        return std::nullopt;
    }
    // Skipped parts do not fail the load: the skeleton is returned without them after one warning
    // that names them all.
    if (!reader.m_setSkipped.empty())
    {
        std::string strList;
        for (const std::string& str : reader.m_setSkipped)
            strList += (strList.empty() ? "" : ", ") + str;
        LOG_WARN(kTag, "skeleton file '%s': ignored (not supported): %s", strName.c_str(), strList.c_str());
    }
    return data;
}
