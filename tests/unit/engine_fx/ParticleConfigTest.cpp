/*
 * Feeds property lists, built as text in memory or written to a scratch folder, to the particle
 * configuration reader and checks the fields or the refusal that comes back. Plist wraps key and
 * value pairs in the XML frame, and Parse passes the text on under a fixed file name that the log
 * checks look for. Most cases start from kMinimal, the smallest list that is accepted, and add
 * entries to it, so the added entries alone decide the outcome. LogCapture must be alive before
 * the reader is called, because it counts only the warnings and errors logged during its lifetime.
 */
#include "engine/fx/ParticleConfig.h"

#include "FxTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// A property list of (key, raw value XML) pairs.
std::string Plist(const std::vector<std::pair<std::string, std::string>>& vecEntries)
{
    // Values go in unescaped and in the order given, which lets a case plant a wrong element type
    // or an unreadable number under a valid key.
    std::string str = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [strKey, strValue] : vecEntries)
        str += "  <key>" + strKey + "</key>\n  " + strValue + "\n";
    return str + "</dict>\n</plist>\n";
}

// std::to_string writes six decimals, so 0.25 becomes 0.250000. Anything below half a millionth
// would become zero; cases about the spelling of a number write the element themselves.
std::string Real(float f)
{
    return "<real>" + std::to_string(f) + "</real>";
}

// The length is passed explicitly, so an empty string arrives as zero bytes. The name is there for
// the log line, and no file of that name is opened.
std::optional<ParticleConfig> Parse(const std::string& str)
{
    return ParticleConfig::FromPlist(reinterpret_cast<const uint8_t*>(str.data()), str.size(), "test.plist");
}

// Both entries are needed: leaving out either is a refused case further down. Together they give
// the default emission rate, 50 / 2.0 = 25 per second.
const std::vector<std::pair<std::string, std::string>> kMinimal = {
    {"maxParticles", "<integer>50</integer>"},
    {"particleLifespan", Real(2.0f)},
};
} // namespace

TEST(ParticleConfig, ReadsEveryKeyOfAFixtureFile)
{
    ScratchDir dir;
    // Whole numbers such as maxParticles and emitterType are written as reals here, while the
    // blend factors are integers, so both element types are covered for integral fields. Some
    // colour components are left out on purpose of the checks on defaults below.
    const std::string strPath = dir.Write("ribbon.plist", Plist({
        {"configName", "<string>ribbon</string>"},
        {"maxParticles", "<real>120</real>"},
        {"duration", Real(0.75f)},
        {"emitterType", "<real>1</real>"},
        {"particleLifespan", Real(1.5f)},
        {"particleLifespanVariance", Real(0.25f)},
        {"angle", Real(90.0f)},
        {"angleVariance", Real(30.0f)},
        {"speed", Real(200.0f)},
        {"speedVariance", Real(20.0f)},
        {"gravityx", Real(5.0f)},
        {"gravityy", Real(-300.0f)},
        {"radialAcceleration", Real(7.0f)},
        {"radialAccelVariance", Real(1.0f)},
        {"tangentialAcceleration", Real(-8.0f)},
        {"tangentialAccelVariance", Real(2.0f)},
        {"startParticleSize", Real(24.0f)},
        {"startParticleSizeVariance", Real(4.0f)},
        {"finishParticleSize", Real(-1.0f)},
        {"finishParticleSizeVariance", Real(3.0f)},
        {"startColorRed", Real(1.0f)},
        {"startColorGreen", Real(0.5f)},
        {"startColorBlue", Real(0.25f)},
        {"startColorAlpha", Real(0.75f)},
        {"startColorVarianceRed", Real(0.1f)},
        {"startColorVarianceAlpha", Real(0.2f)},
        {"finishColorRed", Real(0.125f)},
        {"finishColorAlpha", Real(0.0f)},
        {"finishColorVarianceBlue", Real(0.3f)},
        {"rotationStart", Real(10.0f)},
        {"rotationStartVariance", Real(5.0f)},
        {"rotationEnd", Real(370.0f)},
        {"rotationEndVariance", Real(6.0f)},
        {"sourcePositionx", Real(160.0f)},
        {"sourcePositionVariancex", Real(40.0f)},
        {"sourcePositionVariancey", Real(12.0f)},
        {"maxRadius", Real(100.0f)},
        {"maxRadiusVariance", Real(10.0f)},
        {"minRadius", Real(20.0f)},
        {"rotatePerSecond", Real(180.0f)},
        {"rotatePerSecondVariance", Real(45.0f)},
        {"textureFileName", "<string> ribbon.png </string>"},
        {"textureImageData", "<string>H4sIAAAAAAAAA+3BMQEAAADCoPVPbQwfoAAAAAAAAAAAAAAAAAAAAIC3AYbSVKsAQAAA</string>"},
        {"blendFuncSource", "<integer>770</integer>"},
        {"blendFuncDestination", "<integer>1</integer>"},
        {"yCoordFlipped", "<integer>1</integer>"},
    }));

    // Started after the file is written and before it is read, so the zero count below covers the
    // whole load.
    LogCapture log;
    const std::optional<ParticleConfig> config = ParticleConfig::FromFile(strPath);
    // Stops the test here on failure, since the optional is dereferenced next.
    ASSERT_TRUE(config.has_value());
    // Also covers configName, sourcePositionx and textureImageData, which have no field check
    // below: their presence must not cause a warning.
    EXPECT_EQ(log.Count(), 0u);
    const ParticleConfig& c = *config;
    EXPECT_EQ(c.m_nMaxParticles, 120);
    EXPECT_FLOAT_EQ(c.m_fDuration, 0.75f);
    EXPECT_EQ(c.m_eEmitterType, eEmitterType::eEmitterTypeRadial);
    EXPECT_FLOAT_EQ(c.m_fLifespan, 1.5f);
    EXPECT_FLOAT_EQ(c.m_fLifespanVar, 0.25f);
    // The file has no emissionRate, so the rate is derived: 120 / 1.5 = 80 particles per second.
    EXPECT_FLOAT_EQ(c.m_fEmissionRate, 120.0f / 1.5f);
    EXPECT_FLOAT_EQ(c.m_fAngle, 90.0f);
    EXPECT_FLOAT_EQ(c.m_fAngleVar, 30.0f);
    EXPECT_FLOAT_EQ(c.m_fSpeed, 200.0f);
    EXPECT_FLOAT_EQ(c.m_fSpeedVar, 20.0f);
    EXPECT_EQ(c.m_v2Gravity, Vec2(5.0f, -300.0f));
    EXPECT_FLOAT_EQ(c.m_fRadialAccel, 7.0f);
    EXPECT_FLOAT_EQ(c.m_fRadialAccelVar, 1.0f);
    EXPECT_FLOAT_EQ(c.m_fTangentialAccel, -8.0f);
    EXPECT_FLOAT_EQ(c.m_fTangentialAccelVar, 2.0f);
    EXPECT_FLOAT_EQ(c.m_fStartSize, 24.0f);
    EXPECT_FLOAT_EQ(c.m_fStartSizeVar, 4.0f);
    // A negative finish size must come through as written, not clamped to zero.
    EXPECT_FLOAT_EQ(c.m_fFinishSize, -1.0f);
    EXPECT_FLOAT_EQ(c.m_fFinishSizeVar, 3.0f);
    EXPECT_EQ(c.m_c4StartColor, (Color4F{1.0f, 0.5f, 0.25f, 0.75f}));
    // Green and blue have no key in the file, and a missing component reads as zero without
    // affecting its neighbours.
    EXPECT_EQ(c.m_c4StartColorVar, (Color4F{0.1f, 0.0f, 0.0f, 0.2f}));
    EXPECT_EQ(c.m_c4FinishColor, (Color4F{0.125f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(c.m_c4FinishColorVar, (Color4F{0.0f, 0.0f, 0.3f, 0.0f}));
    EXPECT_FLOAT_EQ(c.m_fRotationStart, 10.0f);
    EXPECT_FLOAT_EQ(c.m_fRotationStartVar, 5.0f);
    // Angles are not wrapped: 370 stays 370 and does not become 10, so a rotation from 10 to 370
    // keeps its full turn.
    EXPECT_FLOAT_EQ(c.m_fRotationEnd, 370.0f);
    EXPECT_FLOAT_EQ(c.m_fRotationEndVar, 6.0f);
    EXPECT_EQ(c.m_v2SourcePosVar, Vec2(40.0f, 12.0f));
    EXPECT_FLOAT_EQ(c.m_fMaxRadius, 100.0f);
    EXPECT_FLOAT_EQ(c.m_fMaxRadiusVar, 10.0f);
    EXPECT_FLOAT_EQ(c.m_fMinRadius, 20.0f);
    EXPECT_FLOAT_EQ(c.m_fRotatePerSecond, 180.0f);
    EXPECT_FLOAT_EQ(c.m_fRotatePerSecondVar, 45.0f);
    // The spaces around the name in the file are trimmed; kept, they would become part of the file
    // name.
    EXPECT_EQ(c.m_strTextureFileName, "ribbon.png");
    // The file's decimal 770 is 0x0302.
    EXPECT_EQ(c.m_blend, (BlendFunc{0x0302, 1}));
    EXPECT_TRUE(c.m_bYCoordFlipped);
}

TEST(ParticleConfig, DefaultsAndAlternativeSpellings)
{
    // vecExtra is added to kMinimal, so fRate is 25 unless the row sets emissionRate itself.
    struct Case
    {
        const char* szName;
        std::vector<std::pair<std::string, std::string>> vecExtra;
        float fDuration;
        float fRate;
    };
    // A duration of -3 must come back as exactly -1, so code that uses the configuration has one
    // value for endless emission. The later rows show that a padded string and a leading plus are
    // accepted as numbers.
    const Case aCases[] = {
        {"no duration emits for ever, rate max/life", {}, -1.0f, 25.0f},
        {"any negative duration is for ever", {{"duration", Real(-3.0f)}}, -1.0f, 25.0f},
        {"emissionRate overrides max/life", {{"emissionRate", Real(400.0f)}, {"duration", Real(0.1f)}}, 0.1f, 400.0f},
        {"numbers as strings and booleans", {{"duration", "<string> 2.5 </string>"}, {"yCoordFlipped", "<true/>"}},
         2.5f, 25.0f},
        {"duration as integer", {{"duration", "<integer>+3</integer>"}}, 3.0f, 25.0f},
    };
    for (const Case& c : aCases)
    {
        auto vecEntries = kMinimal;
        // The extra keys never repeat one from kMinimal, so no row depends on how duplicates are
        // resolved.
        vecEntries.insert(vecEntries.end(), c.vecExtra.begin(), c.vecExtra.end());
        const std::optional<ParticleConfig> config = Parse(Plist(vecEntries));
        ASSERT_TRUE(config.has_value()) << c.szName;
        EXPECT_FLOAT_EQ(config->m_fDuration, c.fDuration) << c.szName;
        EXPECT_FLOAT_EQ(config->m_fEmissionRate, c.fRate) << c.szName;
        // No row sets a blend factor or an emitter type, so every row also checks these two
        // defaults.
        EXPECT_EQ(config->m_blend, BlendFunc{}) << c.szName;
        EXPECT_EQ(config->m_eEmitterType, eEmitterType::eEmitterTypeGravity) << c.szName;
    }
}

TEST(ParticleConfig, MalformedFilesAreRefusedWithOneLogLine)
{
    // Adds the bad entry to an otherwise valid list, so a refusal can only be due to that entry.
    // The list is copied, and kMinimal stays intact for the next case.
    auto With = [](std::vector<std::pair<std::string, std::string>> vecExtra) {
        auto vecEntries = kMinimal;
        vecEntries.insert(vecEntries.end(), vecExtra.begin(), vecExtra.end());
        return Plist(vecEntries);
    };
    // The truncated text ends inside the DOCTYPE, before the plist element opens. 1e999 overflows
    // even a double, while 1e30 fits a float and is refused for its size alone. Likewise
    // 2000000000 fits a 32-bit int, so that row tests the particle limit and not integer overflow.
    // An emissionRate does not make up for a missing lifespan.
    const std::pair<const char*, std::string> aCases[] = {
        {"empty", ""},
        {"not XML", "maxParticles = 5"},
        {"truncated", Plist(kMinimal).substr(0, 120)},
        {"no dict", "<plist><array><real>1</real></array></plist>"},
        {"value where a key belongs", "<plist><dict><real>1</real></dict></plist>"},
        {"key without value", "<plist><dict><key>maxParticles</key><key>angle</key><real>1</real></dict></plist>"},
        {"last key without value", "<plist><dict><key>maxParticles</key></dict></plist>"},
        {"word for a number", With({{"angle", "<real>ninety</real>"}})},
        {"trailing junk in a number", With({{"angle", "<real>90deg</real>"}})},
        {"array for a number", With({{"speed", "<array/>"}})},
        {"not finite", With({{"speed", "<real>nan</real>"}})},
        {"infinite", With({{"speed", "<real>1e999</real>"}})},
        {"huge", With({{"speed", "<real>1e30</real>"}})},
        {"negative count", Plist({{"maxParticles", "<integer>-1</integer>"}, {"particleLifespan", Real(1.0f)}})},
        {"count above the limit",
         Plist({{"maxParticles", "<integer>2000000000</integer>"}, {"particleLifespan", Real(1.0f)}})},
        {"unknown emitter type", With({{"emitterType", "<integer>2</integer>"}})},
        {"unknown blend factor", With({{"blendFuncSource", "<integer>12345</integer>"}})},
        {"saturate as destination", With({{"blendFuncDestination", "<integer>776</integer>"}})},
        {"texture name not a string", With({{"textureFileName", "<real>3</real>"}})},
        {"no maxParticles", Plist({{"particleLifespan", Real(1.0f)}})},
        {"no lifespan", Plist({{"maxParticles", "<integer>5</integer>"}})},
        {"a rate but no lifespan", Plist({{"maxParticles", "<integer>5</integer>"}, {"emissionRate", Real(9.0f)}})},
        {"zero lifespan and no rate", Plist({{"maxParticles", "<integer>5</integer>"}, {"particleLifespan", Real(0)}})},
        {"negative emission rate", With({{"emissionRate", Real(-5.0f)}})},
    };
    for (const auto& [szName, strText] : aCases)
    {
        // A new capture for each case starts the count at zero; one shared by the loop would add
        // up the lines of earlier cases.
        LogCapture log;
        EXPECT_FALSE(Parse(strText).has_value()) << szName;
        // Exactly one line: a silent refusal fails, and so does reporting the same fault twice. It
        // must be an assertion that stops, because the message of the next check indexes the first
        // line.
        ASSERT_EQ(log.Count(), 1u) << szName;
        EXPECT_TRUE(log.AnyContains("test.plist")) << szName << ": " << log.Lines()[0];
    }
}

// A file that can't be opened follows the same contract as a malformed one: an empty result and a
// single line that names the file.
TEST(ParticleConfig, MissingFileIsOneLogLine)
{
    LogCapture log;
    EXPECT_FALSE(ParticleConfig::FromFile("/nonexistent/pentavo/nothing.plist").has_value());
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.AnyContains("nothing.plist"));
}

// Numbers are read by the project's own decimal reader, so a platform whose library lacks floating-point
// from_chars, or a process whose locale writes a decimal comma, reads the same float as every other.
TEST(ParticleConfig, DecimalFormsReadToTheNearestFloat)
{
    // The doubles are the same numbers as the compiler reads them, narrowed to float for the
    // comparison. The list covers a missing digit on either side of the point, leading zeros,
    // signs, both cases of the exponent letter and more digits than a float can hold.
    const std::pair<const char*, double> aRead[] = {
        {"0.1", 0.1},
        {"-.5", -0.5},
        {"5.", 5.0},
        {"1E2", 100.0},
        {"2.5e-3", 2.5e-3},
        {"+7.25", 7.25},
        {"0012.50", 12.5},
        {"-0", -0.0},
        {"123456.789", 123456.789},
        {"999999999.5e0", 999999999.5},
        {"0.30000000000000004441", 0.30000000000000004441},
    };
    for (const auto& [szText, dValue] : aRead)
    {
        // The element is put together by hand because Real would rewrite the spelling under test.
        const std::optional<ParticleConfig> config =
            Parse(Plist({kMinimal[0], kMinimal[1], {"angle", std::string("<real>") + szText + "</real>"}}));
        ASSERT_TRUE(config.has_value()) << szText;
        // Compared exactly, so a result one float away fails: 123456.789 must read as
        // 123456.7890625, and 999999999.5 as 1000000000. Negative zero equals zero here, so its
        // sign is not checked.
        EXPECT_EQ(config->m_fAngle, static_cast<float>(dValue)) << szText;
    }
    // The whole text must be one decimal number: hexadecimal, words, a decimal comma, an exponent
    // without digits and an inner space are refused. 1e-400 is well formed but too small even for
    // a double, and it is refused instead of being read as zero.
    for (const char* szText : {"0x10", "0x1p3", "inf", "-infinity", "nan(1)", "1,5", "1.2.3", "1e", "1e+", ".", "-",
                               "--1", "1e-400", "e5", "1 5"})
    {
        // Only the refusal is checked in this loop; the number of log lines is covered by the
        // malformed cases above.
        LogCapture log;
        EXPECT_FALSE(
            Parse(Plist({kMinimal[0], kMinimal[1], {"angle", std::string("<real>") + szText + "</real>"}})).has_value())
            << szText;
    }
}
