#include "engine/audio/OggVorbisStream.h"
#include "tests/unit/engine_audio/OggFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
const uint8_t* Bytes(const std::string& str)
{
    return reinterpret_cast<const uint8_t*>(str.data());
}
} // namespace

TEST(OggVorbisStream, DecodesEveryFrameOfMonoAndStereo)
{
    struct Case
    {
        double fSeconds;
        int nRate, nChannels;
    };
    for (const Case& c : {Case{0.05, 22050, 1}, Case{1.0, 44100, 2}, Case{0.5, 8000, 1}})
    {
        SCOPED_TRACE(testing::Message() << c.fSeconds << " s " << c.nRate << " Hz " << c.nChannels << " ch");
        const std::string strOgg = MakeOgg(c.fSeconds, c.nRate, c.nChannels);
        ASSERT_FALSE(strOgg.empty());
        DecodedSound sound;
        std::string strError;
        ASSERT_TRUE(OggVorbisStream::DecodeAll(Bytes(strOgg), strOgg.size(), sound, strError)) << strError;
        EXPECT_EQ(sound.m_nRate, c.nRate);
        EXPECT_EQ(sound.m_nChannels, c.nChannels);
        EXPECT_EQ(sound.m_vecSamples.size(), static_cast<size_t>(std::lround(c.fSeconds * c.nRate)) * c.nChannels);
        EXPECT_TRUE(sound.m_bComplete);
        int16_t nPeak = 0;
        for (int16_t n : sound.m_vecSamples)
            nPeak = std::max<int16_t>(nPeak, static_cast<int16_t>(std::abs(n)));
        EXPECT_GT(nPeak, 6000); // a quarter of full scale, give or take the encoder
        EXPECT_LT(nPeak, 10000);
    }
}

// What a player cannot use is refused with a reason; a cut-off file decodes what it holds or is refused, and
// nothing reads past the bytes (the sanitizer builds see to that).
TEST(OggVorbisStream, RefusesWhatItCannotPlayAndSurvivesCutFiles)
{
    const std::string strGood = MakeOgg(0.5, 22050, 1);
    struct Case
    {
        const char* szName;
        std::string strBytes;
    };
    const Case refused[] = {{"empty", ""},
                            {"text", "this is not a sound file"},
                            {"garbage after the capture pattern", std::string("OggS") + std::string(300, '\x13')},
                            {"headers cut", strGood.substr(0, 30)},
                            {"three channels", MakeOgg(0.1, 22050, 3)}};
    for (const Case& c : refused)
    {
        DecodedSound sound;
        std::string strError;
        EXPECT_FALSE(OggVorbisStream::DecodeAll(Bytes(c.strBytes), c.strBytes.size(), sound, strError)) << c.szName;
        EXPECT_FALSE(strError.empty()) << c.szName;
    }
    for (size_t nCut = strGood.size() / 2; nCut < strGood.size(); nCut += strGood.size() / 7)
    {
        DecodedSound sound;
        std::string strError;
        if (OggVorbisStream::DecodeAll(Bytes(strGood), nCut, sound, strError))
            EXPECT_LT(sound.m_vecSamples.size(), 11025u) << nCut;
        else
            EXPECT_FALSE(strError.empty()) << nCut;
    }
}

TEST(OggVorbisStream, RewindStartsOverWithTheSameSamples)
{
    const std::string strOgg = MakeOgg(0.3, 22050, 2);
    OggVorbisStream stream;
    std::string strError;
    ASSERT_TRUE(stream.Open(Bytes(strOgg), strOgg.size(), strError)) << strError;
    std::vector<int16_t> vecFirst(2 * 1000), vecAgain(2 * 1000), vecRest(2 * 8000);
    ASSERT_EQ(stream.Read(vecFirst.data(), 1000, strError), 1000);
    EXPECT_EQ(stream.Read(vecRest.data(), 8000, strError), 6615 - 1000); // to the end, no further
    EXPECT_EQ(stream.Read(vecRest.data(), 8000, strError), 0);
    ASSERT_TRUE(stream.Rewind());
    ASSERT_EQ(stream.Read(vecAgain.data(), 1000, strError), 1000);
    EXPECT_EQ(vecFirst, vecAgain);
}

// Found by fuzz_audio_ogg, in libvorbisfile's seeking code, which the decoder no longer uses: a damaged file whose
// rewind by seeking made the next read move memory by a negative length (a crash), and a chained file with a broken
// later link whose opening for seeking leaked (seen by the sanitizer builds). Each streams, loops and plays the same
// the second time round.
TEST(OggVorbisStream, FuzzFindingsStreamAndLoop)
{
    const std::filesystem::path pathFindings = PENTAVO_SOURCE_DIR "/tests/fuzz/audio/findings";
    for (const char* szName : {"loop-after-damaged-page.ogg", "chained-damaged-link.ogg"})
    {
        std::ifstream file(pathFindings / szName, std::ios::binary);
        const std::string strBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(strBytes.empty()) << szName;
        OggVorbisStream stream;
        std::string strError;
        if (!stream.Open(Bytes(strBytes), strBytes.size(), strError)) continue; // refused is fine too
        std::vector<int16_t> vecOut(2 * 4096);
        int nFrames[2] = {0, 0};
        for (int nPass = 0; nPass < 2; ++nPass)
        {
            for (int n; (n = stream.Read(vecOut.data(), 4096, strError)) > 0;)
                nFrames[nPass] += n;
            ASSERT_TRUE(stream.Rewind()) << szName << " pass " << nPass;
        }
        EXPECT_EQ(nFrames[1], nFrames[0]) << szName << ": the second pass plays what the first did";
    }
}

// Decoding whole stops at the limit asked for, and says so: the player tells long files from short ones by it.
TEST(OggVorbisStream, DecodeAllStopsAtItsLimit)
{
    const std::string strOgg = MakeOgg(2.5, 8000, 1);
    DecodedSound sound;
    std::string strError;
    ASSERT_TRUE(OggVorbisStream::DecodeAll(Bytes(strOgg), strOgg.size(), sound, strError, 1)) << strError;
    EXPECT_FALSE(sound.m_bComplete);
    EXPECT_EQ(sound.m_vecSamples.size(), 8000u);
    ASSERT_TRUE(OggVorbisStream::DecodeAll(Bytes(strOgg), strOgg.size(), sound, strError, 3)) << strError;
    EXPECT_TRUE(sound.m_bComplete);
    EXPECT_EQ(sound.m_vecSamples.size(), 20000u);
}
