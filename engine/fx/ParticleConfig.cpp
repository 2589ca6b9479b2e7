/*
 * Turns a particle effect's XML property list into a ParticleConfig, or logs one line and returns
 * nothing. FromFile loads the bytes and hands them to FromPlist, which walks the dict as key and
 * value pairs. Float settings go through a table of setters, while counts, enums, blend factors
 * and the flip flag are handled one by one, and unknown keys are skipped. Checks that involve
 * several keys wait until the walk has ended, because the keys may come in any order.
 */
#include "engine/fx/ParticleConfig.h"

#include "engine/core/Log.h"
#include "engine/store/FileUtils.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <string_view>
#include <vector>

namespace
{
constexpr const char* kTag = "fx";

using Setter = void (*)(ParticleConfig&, float);

// Ties a key to the function that stores its value, so a new float setting takes one table row.
// Two rows may write the same field, as both spellings of the radial and tangential variances do;
// the one later in the file wins.
struct NumberKey
{
    const char* szKey;
    Setter fnSet;
};

// The float-valued keys. Integer-valued ones (counts, enums, blend factors) are handled apart because they
// need range checks.
const NumberKey kNumberKeys[] = {
    {"duration", [](ParticleConfig& c, float f) { c.m_fDuration = f < 0.0f ? -1.0f : f; }},
    {"emissionRate", [](ParticleConfig& c, float f) { c.m_fEmissionRate = f; }},
    {"particleLifespan", [](ParticleConfig& c, float f) { c.m_fLifespan = f; }},
    {"particleLifespanVariance", [](ParticleConfig& c, float f) { c.m_fLifespanVar = f; }},
    {"angle", [](ParticleConfig& c, float f) { c.m_fAngle = f; }},
    {"angleVariance", [](ParticleConfig& c, float f) { c.m_fAngleVar = f; }},
    {"speed", [](ParticleConfig& c, float f) { c.m_fSpeed = f; }},
    {"speedVariance", [](ParticleConfig& c, float f) { c.m_fSpeedVar = f; }},
    {"gravityx", [](ParticleConfig& c, float f) { c.m_v2Gravity.x = f; }},
    {"gravityy", [](ParticleConfig& c, float f) { c.m_v2Gravity.y = f; }},
    {"radialAcceleration", [](ParticleConfig& c, float f) { c.m_fRadialAccel = f; }},
    {"radialAccelVariance", [](ParticleConfig& c, float f) { c.m_fRadialAccelVar = f; }},
    {"radialAccelerationVariance", [](ParticleConfig& c, float f) { c.m_fRadialAccelVar = f; }},
    {"tangentialAcceleration", [](ParticleConfig& c, float f) { c.m_fTangentialAccel = f; }},
    {"tangentialAccelVariance", [](ParticleConfig& c, float f) { c.m_fTangentialAccelVar = f; }},
    {"tangentialAccelerationVariance", [](ParticleConfig& c, float f) { c.m_fTangentialAccelVar = f; }},
    {"startParticleSize", [](ParticleConfig& c, float f) { c.m_fStartSize = f; }},
    {"startParticleSizeVariance", [](ParticleConfig& c, float f) { c.m_fStartSizeVar = f; }},
    {"finishParticleSize", [](ParticleConfig& c, float f) { c.m_fFinishSize = f; }},
    {"finishParticleSizeVariance", [](ParticleConfig& c, float f) { c.m_fFinishSizeVar = f; }},
    {"startColorRed", [](ParticleConfig& c, float f) { c.m_c4StartColor.r = f; }},
    {"startColorGreen", [](ParticleConfig& c, float f) { c.m_c4StartColor.g = f; }},
    {"startColorBlue", [](ParticleConfig& c, float f) { c.m_c4StartColor.b = f; }},
    {"startColorAlpha", [](ParticleConfig& c, float f) { c.m_c4StartColor.a = f; }},
    {"startColorVarianceRed", [](ParticleConfig& c, float f) { c.m_c4StartColorVar.r = f; }},
    {"startColorVarianceGreen", [](ParticleConfig& c, float f) { c.m_c4StartColorVar.g = f; }},
    {"startColorVarianceBlue", [](ParticleConfig& c, float f) { c.m_c4StartColorVar.b = f; }},
    {"startColorVarianceAlpha", [](ParticleConfig& c, float f) { c.m_c4StartColorVar.a = f; }},
    {"finishColorRed", [](ParticleConfig& c, float f) { c.m_c4FinishColor.r = f; }},
    {"finishColorGreen", [](ParticleConfig& c, float f) { c.m_c4FinishColor.g = f; }},
    {"finishColorBlue", [](ParticleConfig& c, float f) { c.m_c4FinishColor.b = f; }},
    {"finishColorAlpha", [](ParticleConfig& c, float f) { c.m_c4FinishColor.a = f; }},
    {"finishColorVarianceRed", [](ParticleConfig& c, float f) { c.m_c4FinishColorVar.r = f; }},
    {"finishColorVarianceGreen", [](ParticleConfig& c, float f) { c.m_c4FinishColorVar.g = f; }},
    {"finishColorVarianceBlue", [](ParticleConfig& c, float f) { c.m_c4FinishColorVar.b = f; }},
    {"finishColorVarianceAlpha", [](ParticleConfig& c, float f) { c.m_c4FinishColorVar.a = f; }},
    {"rotationStart", [](ParticleConfig& c, float f) { c.m_fRotationStart = f; }},
    {"rotationStartVariance", [](ParticleConfig& c, float f) { c.m_fRotationStartVar = f; }},
    {"rotationEnd", [](ParticleConfig& c, float f) { c.m_fRotationEnd = f; }},
    {"rotationEndVariance", [](ParticleConfig& c, float f) { c.m_fRotationEndVar = f; }},
    {"sourcePositionVariancex", [](ParticleConfig& c, float f) { c.m_v2SourcePosVar.x = f; }},
    {"sourcePositionVariancey", [](ParticleConfig& c, float f) { c.m_v2SourcePosVar.y = f; }},
    {"maxRadius", [](ParticleConfig& c, float f) { c.m_fMaxRadius = f; }},
    {"maxRadiusVariance", [](ParticleConfig& c, float f) { c.m_fMaxRadiusVar = f; }},
    {"minRadius", [](ParticleConfig& c, float f) { c.m_fMinRadius = f; }},
    {"minRadiusVariance", [](ParticleConfig& c, float f) { c.m_fMinRadiusVar = f; }},
    {"rotatePerSecond", [](ParticleConfig& c, float f) { c.m_fRotatePerSecond = f; }},
    {"rotatePerSecondVariance", [](ParticleConfig& c, float f) { c.m_fRotatePerSecondVar = f; }},
};

// Compares characters directly, so the result does not depend on the process locale as isspace
// does.
bool IsSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

// Returns a view into the caller's characters, not a copy, so it must not outlive them. Text that
// is all white space comes back empty.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// A plain decimal number: optional minus, digits with at most one point (at least one digit), optional exponent.
// No "inf", "nan" or hexadecimal forms, and no decimal comma whatever the process locale says: strtod_l under
// the "C" locale converts (correctly rounded in glibc, musl and Bionic alike, so every platform reads the same
// float), and a value too large or too small for a double is refused rather than clamped.
bool ParseDecimal(std::string_view s, double& dOut)
{
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-')
        ++i;
    // Digits on both sides of the point share one count, so "5." and ".5" pass, while "." and "-"
    // end with zero digits and are refused.
    std::size_t nDigits = 0;
    bool bPoint = false;
    for (; i < s.size(); ++i)
    {
        if (s[i] >= '0' && s[i] <= '9')
            ++nDigits;
        else if (s[i] == '.' && !bPoint)
            bPoint = true;
        else
            break;
    }
    if (nDigits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        // An exponent mark needs at least one digit after it: "1e5" and "1e-5" pass, "1e" and
        // "1e+" are refused.
        const std::size_t nExpStart = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        if (i == nExpStart)
            return false;
    }
    // Leftover characters refuse the whole text: "1.2.3" stops at its second point and "0x10" at
    // the x.
    if (i != s.size())
        return false;
    // Created on the first call and kept for the life of the process. A failure is kept too, so
    // every later call would then return false.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (cLocale == static_cast<locale_t>(0))
        return false;
    // strtod_l reads up to a terminating zero, which a string_view does not promise, hence the
    // copy.
    const std::string strCopy(s);
    char* pEnd = nullptr;
    // The library sets errno on failure but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    dOut = strtod_l(strCopy.c_str(), &pEnd, cLocale);
    // "1e999" overflows, sets ERANGE and is refused. dOut has already been overwritten by then, so
    // callers may use it only after a true result.
    return pEnd == strCopy.c_str() + strCopy.size() && errno != ERANGE && std::isfinite(dOut);
}

// A number from <real>, <integer>, a numeric <string>, or <true/>/<false/>. Locale-independent.
bool ReadNumber(const pugi::xml_node& value, double& dOut)
{
    const std::string_view strKind = value.name();
    // For these two the element name itself is the value, so no text is read.
    if (strKind == "true" || strKind == "false")
    {
        dOut = strKind == "true" ? 1.0 : 0.0;
        return true;
    }
    if (strKind != "real" && strKind != "integer" && strKind != "string")
        return false;
    std::string_view s = Trim(value.child_value());
    // ParseDecimal knows only a leading minus, so one plus is dropped here: "+3" reads as 3, while
    // "++3" is still refused.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    return ParseDecimal(s, dOut);
}

// Accepts only whole numbers from the two lists below. Constant-colour factors pass the range test
// but match neither list, so they are refused.
bool IsBlendFactor(double d, bool bSource)
{
    // Must come before the cast, since converting a double outside the range of int is undefined.
    if (d < 0.0 || d > 0xFFFF)
        return false;
    const int n = static_cast<int>(d);
    // Converting back exposes a lost fraction: 770.5 becomes 770, which no longer equals the
    // input.
    if (static_cast<double>(n) != d)
        return false;
    if (n == 0 || n == 1)
        return true; // GL_ZERO, GL_ONE
    // GL_SRC_COLOR .. GL_ONE_MINUS_DST_COLOR; GL_SRC_ALPHA_SATURATE only as a source factor.
    return (n >= 0x0300 && n <= 0x0307) || (bSource && n == 0x0308);
}
} // namespace

// Each round of the loop consumes a key and its value. The config is returned only after the final
// checks, so a caller never gets a partly filled one. A repeated key overwrites the earlier value.
std::optional<ParticleConfig> ParticleConfig::FromPlist(const uint8_t* pData, std::size_t nSize,
                                                        const std::string& strName)
{
    const char* szName = strName.c_str();
    if (pData == nullptr || nSize == 0)
    {
        LOG_ERROR(kTag, "particle file '%s': empty", szName);
        return std::nullopt;
    }
    pugi::xml_document doc;
    // load_buffer parses its own copy, so the caller's bytes stay unchanged.
    const pugi::xml_parse_result result = doc.load_buffer(pData, nSize, pugi::parse_default, pugi::encoding_auto);
    if (!result)
    {
        LOG_ERROR(kTag, "particle file '%s': not XML (%s at byte %lld)", szName, result.description(),
                  static_cast<long long>(result.offset));
        return std::nullopt;
    }
    // The root may be a plist wrapper or a bare dict. If the wrapper holds no dict, child gives a
    // null node, whose empty name fails the next test.
    pugi::xml_node dict = doc.document_element();
    if (std::string_view(dict.name()) == "plist")
        dict = dict.child("dict");
    if (std::string_view(dict.name()) != "dict")
    {
        LOG_ERROR(kTag, "particle file '%s': no property-list <dict>", szName);
        return std::nullopt;
    }

    ParticleConfig config;
    // A field's value cannot show whether its key was in the file, so these flags record that the
    // two required keys were seen.
    bool bHaveMax = false, bHaveLife = false;
    pugi::xml_node node = dict.first_child();
    // Steps over nodes that are not elements, and gives a null node after the last sibling. A null
    // node tests false, which ends the loop below.
    auto NextElement = [](pugi::xml_node n) {
        while (n && n.type() != pugi::node_element)
            n = n.next_sibling();
        return n;
    };
    for (node = NextElement(node); node; node = NextElement(node.next_sibling()))
    {
        if (std::string_view(node.name()) != "key")
        {
            LOG_ERROR(kTag, "particle file '%s': <%s> where a <key> belongs", szName, node.name());
            return std::nullopt;
        }
        const std::string strKey(Trim(node.child_value()));
        const pugi::xml_node value = NextElement(node.next_sibling());
        // Two keys in a row mean that the first has no value. Catching it here lets the message
        // name that key, instead of the second key being read as a bad number.
        if (!value || std::string_view(value.name()) == "key")
        {
            LOG_ERROR(kTag, "particle file '%s': key '%s' has no value", szName, strKey.c_str());
            return std::nullopt;
        }
        // Moving onto the value makes the loop's step land on the next key. Without this the value
        // would itself be checked as a key and the file refused.
        node = value;

        if (strKey == "textureFileName")
        {
            if (std::string_view(value.name()) != "string")
            {
                LOG_ERROR(kTag, "particle file '%s': textureFileName is not a <string>", szName);
                return std::nullopt;
            }
            config.m_strTextureFileName = std::string(Trim(value.child_value()));
            continue;
        }

        // The scan runs through the whole table without stopping at a match; the key names are
        // distinct, so at most one row fits.
        const NumberKey* pKey = nullptr;
        for (const NumberKey& k : kNumberKeys)
            if (strKey == k.szKey)
                pKey = &k;
        const bool bIntegerKey = strKey == "maxParticles" || strKey == "emitterType" || strKey == "blendFuncSource" ||
                                 strKey == "blendFuncDestination" || strKey == "yCoordFlipped";
        // Has to come before ReadNumber: a skipped value may be ordinary text or a nested dict,
        // which would otherwise fail the whole file as not being a number.
        if (pKey == nullptr && !bIntegerKey)
            continue; // editor bookkeeping (configName, sourcePositionx, textureImageData, ...)

        double dValue = 0.0;
        if (!ReadNumber(value, dValue))
        {
            LOG_ERROR(kTag, "particle file '%s': key '%s' is not a finite number", szName, strKey.c_str());
            return std::nullopt;
        }
        if (pKey != nullptr)
        {
            // Keeps the value far inside the range of float, so the narrowing below can only round
            // it.
            if (std::fabs(dValue) > 1e9)
            {
                LOG_ERROR(kTag, "particle file '%s': key '%s' is out of range", szName, strKey.c_str());
                return std::nullopt;
            }
            // A setter may adjust what it stores: any negative duration becomes -1, so -0.5 and -7
            // end up the same.
            pKey->fnSet(config, static_cast<float>(dValue));
            if (strKey == "particleLifespan")
                bHaveLife = true;
        }
        else if (strKey == "maxParticles")
        {
            // Compared as a double before the cast, so a huge number is refused rather than
            // overflowing int. Zero is accepted.
            if (dValue < 0.0 || dValue > kMaxParticlesLimit)
            {
                LOG_ERROR(kTag, "particle file '%s': maxParticles %g is outside 0..%d", szName, dValue,
                          kMaxParticlesLimit);
                return std::nullopt;
            }
            config.m_nMaxParticles = static_cast<int>(dValue);
            bHaveMax = true;
        }
        else if (strKey == "emitterType")
        {
            // Exact comparison works because 0 and 1 have exact double forms. The false and true
            // elements arrive as 0 and 1, so they are accepted too.
            if (dValue != 0.0 && dValue != 1.0)
            {
                LOG_ERROR(kTag, "particle file '%s': emitterType %g is neither 0 (gravity) nor 1 (radial)", szName,
                          dValue);
                return std::nullopt;
            }
            config.m_eEmitterType = dValue == 0.0 ? eEmitterType::eEmitterTypeGravity : eEmitterType::eEmitterTypeRadial;
        }
        else if (strKey == "blendFuncSource" || strKey == "blendFuncDestination")
        {
            // The side selects both the allowed factors and the field written: 776 (0x0308) passes
            // as a source and is refused as a destination.
            const bool bSource = strKey == "blendFuncSource";
            if (!IsBlendFactor(dValue, bSource))
            {
                LOG_ERROR(kTag, "particle file '%s': %s %g is not a GL blend factor", szName, strKey.c_str(), dValue);
                return std::nullopt;
            }
            (bSource ? config.m_blend.src : config.m_blend.dst) = static_cast<uint32_t>(dValue);
        }
        else // yCoordFlipped
        {
            // Only a positive number sets the flag; 0, -1 and the false element all clear it.
            config.m_bYCoordFlipped = dValue > 0.0;
        }
    }

    // When both keys are missing, the message names only maxParticles.
    if (!bHaveMax || !bHaveLife)
    {
        LOG_ERROR(kTag, "particle file '%s': missing %s", szName, !bHaveMax ? "maxParticles" : "particleLifespan");
        return std::nullopt;
    }
    // With negative rates refused here, what remains is either zero, handled next, or a positive
    // rate that is kept as given.
    if (config.m_fEmissionRate < 0.0f)
    {
        LOG_ERROR(kTag, "particle file '%s': negative emissionRate", szName);
        return std::nullopt;
    }
    // A zero rate is replaced by the one that emits maxParticles over one lifespan: 100 particles
    // living 2 seconds give 50 per second.
    if (config.m_fEmissionRate == 0.0f)
    {
        // Guards the division below, where a zero lifespan would give infinity, or NaN with
        // maxParticles 0, and a negative one a negative rate.
        if (config.m_fLifespan <= 0.0f)
        {
            LOG_ERROR(kTag, "particle file '%s': particleLifespan must be positive", szName);
            return std::nullopt;
        }
        config.m_fEmissionRate = static_cast<float>(config.m_nMaxParticles) / config.m_fLifespan;
    }
    return config;
}

// Reads the whole file into memory, then parses it, with the path serving as the name in log
// lines. An empty result stops here, so the log line covers both a missing and an empty file.
std::optional<ParticleConfig> ParticleConfig::FromFile(const std::string& strPath)
{
    const std::vector<uint8_t> vecData = FileUtils::GetInstance().GetDataFromFile(strPath);
    if (vecData.empty())
    {
        LOG_ERROR(kTag, "particle file '%s': missing or empty", strPath.c_str());
        return std::nullopt;
    }
    // The config keeps its text in its own strings, so it stays valid after vecData is freed on
    // return.
    return FromPlist(vecData.data(), vecData.size(), strPath);
}
