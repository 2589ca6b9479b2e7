#include "engine/audio/AudioPlayer.h"
#include "engine/core/Log.h"
#include "engine/store/FileUtils.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Run directly (outside ctest) the tests still must not need a sound card.
const bool g_bDummyDriver = [] { return ::setenv("SDL_AUDIODRIVER", "dummy", 0) == 0; }();

// A mono 16-bit PCM WAV of a sine tone, written byte by byte.
std::string MakeWav(double fSeconds, int nRate = 22050)
{
    const uint32_t nSamples = static_cast<uint32_t>(fSeconds * nRate);
    const uint32_t nDataBytes = nSamples * 2;
    std::string str;
    auto u32 = [&](uint32_t n)
    {
        for (int i = 0; i < 4; ++i)
            str.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t n)
    {
        str.push_back(static_cast<char>(n & 0xff));
        str.push_back(static_cast<char>(n >> 8));
    };
    str += "RIFF";
    u32(36 + nDataBytes);
    str += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(static_cast<uint32_t>(nRate));
    u32(static_cast<uint32_t>(nRate) * 2);
    u16(2);
    u16(16);
    str += "data";
    u32(nDataBytes);
    for (uint32_t i = 0; i < nSamples; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(8000.0 * std::sin(i * 2.0 * M_PI * 440.0 / nRate))));
    return str;
}

class AudioPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_bDummyDriver);
        char szTemplate[] = "/tmp/pentavo-audio-XXXXXX";
        ASSERT_NE(::mkdtemp(szTemplate), nullptr);
        m_strDir = szTemplate;
        std::filesystem::create_directories(m_strDir + "/res/audio");
        Put("res/audio/long.wav", MakeWav(2.0));
        Put("res/audio/blip.wav", MakeWav(0.05));
        m_strOldRoot = FileUtils::GetInstance().GetDefaultRoot();
        FileUtils::GetInstance().SetDefaultRoot(m_strDir);
        FileUtils::GetInstance().AddSearchPath("res");
    }
    void TearDown() override
    {
        Log::SetSink(nullptr);
        AudioPlayer::GetInstance().Shutdown();
        FileUtils::GetInstance().ClearSearchPaths();
        FileUtils::GetInstance().SetDefaultRoot(m_strOldRoot);
        std::filesystem::remove_all(m_strDir);
    }

    void Put(const std::string& strName, const std::string& strContent)
    {
        std::ofstream(m_strDir + "/" + strName, std::ios::binary) << strContent;
    }

    void CaptureLog()
    {
        Log::SetSink(
            [this](eLogLevel eLevel, const std::string&, const std::string& str)
            {
                if (eLevel >= eLogLevel::eLogLevelWarn) m_vecLog.push_back(str);
            });
    }

    std::string m_strDir, m_strOldRoot;
    std::vector<std::string> m_vecLog;
};
} // namespace

TEST_F(AudioPlayerTest, IdsArePositiveAndUniqueAndStopEndsOnlyThatTrack)
{
    AudioPlayer& player = AudioPlayer::GetInstance();
    const int nMusic = player.Play("audio/long.wav", true, 1.0f);
    const int nEffect = player.Play("audio/long.wav", false, 0.5f);
    const int nSame = player.Play("res/audio/long.wav"); // found under the default root directly
    const std::set<int> setIds{nMusic, nEffect, nSame};
    EXPECT_EQ(setIds.size(), 3u);
    for (int n : setIds)
    {
        EXPECT_GT(n, 0);
        EXPECT_TRUE(player.IsPlaying(n)) << n;
    }
    EXPECT_EQ(player.GetPlayingCount(), 3);

    player.Stop(nMusic);
    EXPECT_FALSE(player.IsPlaying(nMusic));
    EXPECT_TRUE(player.IsPlaying(nEffect));
    EXPECT_TRUE(player.IsPlaying(nSame));
    // Stopping what is already stopped, or never was, touches nothing else.
    for (int n : {nMusic, 0, -1, 123456})
        player.Stop(n);
    EXPECT_EQ(player.GetPlayingCount(), 2);

    // The stopped track's channel is reused; its old identifier must not reach the new track.
    const int nNext = player.Play("audio/long.wav", true);
    EXPECT_GT(nNext, 0);
    EXPECT_EQ(setIds.count(nNext), 0u);
    player.Stop(nMusic);
    EXPECT_TRUE(player.IsPlaying(nNext));

    player.StopAll();
    EXPECT_EQ(player.GetPlayingCount(), 0);
    EXPECT_FALSE(player.IsPlaying(nNext));
}

TEST_F(AudioPlayerTest, MoreTracksThanInitialChannelsAllPlay)
{
    AudioPlayer& player = AudioPlayer::GetInstance();
    std::set<int> setIds;
    for (int i = 0; i < 40; ++i)
    {
        const int n = player.Play("audio/long.wav", true, 0.1f);
        ASSERT_GT(n, 0) << i;
        setIds.insert(n);
    }
    EXPECT_EQ(setIds.size(), 40u);
    EXPECT_EQ(player.GetPlayingCount(), 40);
    for (int n : setIds)
        EXPECT_TRUE(player.IsPlaying(n));
}

// More effects at once than the mixer has channels (a headless run plays them faster than the mixer ends them):
// the oldest effect gives way to the newest, a loop never does, and nothing is logged.
TEST_F(AudioPlayerTest, EffectsBeyondEveryChannelReplaceTheOldestEffect)
{
    AudioPlayer& player = AudioPlayer::GetInstance();
    Put("res/audio/second.wav", MakeWav(1.0)); // short enough to be decoded whole, long enough to outlast the test
    CaptureLog();
    const int nLoop = player.Play("audio/blip.wav", true, 0.1f);
    ASSERT_GT(nLoop, 0);
    std::vector<int> vecEffects;
    for (int i = 0; i < 600; ++i)
    {
        const int n = player.Play("audio/second.wav", false, 0.1f);
        ASSERT_GT(n, 0) << i;
        vecEffects.push_back(n);
    }
    EXPECT_TRUE(player.IsPlaying(nLoop));
    EXPECT_TRUE(player.IsPlaying(vecEffects.back()));
    EXPECT_FALSE(player.IsPlaying(vecEffects.front()));
    EXPECT_EQ(player.GetPlayingCount(), 256);
    EXPECT_TRUE(m_vecLog.empty()) << m_vecLog.front();
}

TEST_F(AudioPlayerTest, OneShotEndsOnItsOwnLoopDoesNot)
{
    AudioPlayer& player = AudioPlayer::GetInstance();
    const int nBlip = player.Play("audio/blip.wav");
    const int nLoop = player.Play("audio/blip.wav", true);
    ASSERT_GT(nBlip, 0);
    ASSERT_GT(nLoop, 0);
    // The dummy driver consumes samples at the real rate; 50 ms of sound is over well within the limit.
    const auto tLimit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (player.IsPlaying(nBlip) && std::chrono::steady_clock::now() < tLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(player.IsPlaying(nBlip));
    EXPECT_TRUE(player.IsPlaying(nLoop));
    player.Stop(nBlip); // finished already: harmless
    EXPECT_TRUE(player.IsPlaying(nLoop));
}

TEST_F(AudioPlayerTest, MissingAndBrokenFilesLogOnceAndGiveMinusOne)
{
    Put("res/audio/text.wav", "this is not a sound file");
    Put("res/audio/empty.ogg", "");
    Put("res/audio/garbage.ogg", std::string("OggS") + std::string(300, '\x13'));
    std::string strTruncated = MakeWav(0.5).substr(0, 30);
    Put("res/audio/truncated.wav", strTruncated);
    AudioPlayer& player = AudioPlayer::GetInstance();
    const int nGood = player.Play("audio/long.wav", true);
    ASSERT_GT(nGood, 0);

    for (const char* szName :
         {"audio/missing.ogg", "audio/text.wav", "audio/empty.ogg", "audio/garbage.ogg", "audio/truncated.wav", ""})
    {
        m_vecLog.clear();
        CaptureLog();
        bool bCalled = false, bOk = true;
        player.Preload(szName,
                       [&](bool b)
                       {
                           bCalled = true;
                           bOk = b;
                       });
        EXPECT_TRUE(bCalled) << szName;
        EXPECT_FALSE(bOk) << szName;
        EXPECT_EQ(player.Play(szName), -1) << szName;
        EXPECT_EQ(player.Play(szName, true, 0.3f), -1) << szName;
        Log::SetSink(nullptr);
        ASSERT_EQ(m_vecLog.size(), 1u) << szName;
        if (szName[0])
        {
            const std::string strStem = std::filesystem::path(szName).filename().string();
            EXPECT_NE(m_vecLog[0].find(strStem), std::string::npos) << m_vecLog[0];
        }
    }
    // A bad file does not disturb what is already playing.
    EXPECT_TRUE(player.IsPlaying(nGood));
}

TEST_F(AudioPlayerTest, PreloadReportsReadinessBeforeReturning)
{
    AudioPlayer& player = AudioPlayer::GetInstance();
    int nCalls = 0;
    bool bOk = false;
    player.Preload("audio/long.wav",
                   [&](bool b)
                   {
                       ++nCalls;
                       bOk = b;
                   });
    EXPECT_EQ(nCalls, 1);
    EXPECT_TRUE(bOk);
    player.Preload("audio/long.wav"); // twice, and with no callback: fine
    EXPECT_GT(player.Play("audio/long.wav"), 0);
}

// A preload without a callback decodes short files on the player's decoder thread; whatever it found out reaches
// the main thread at the first Play: good files play, a broken one logs exactly once (naming it) and gives -1.
TEST_F(AudioPlayerTest, BackgroundPreloadPlaysGoodFilesAndLogsBrokenOnesOnce)
{
    Put("res/audio/text.wav", "this is not a sound file");
    Put("res/audio/garbage.ogg", std::string("OggS") + std::string(300, '\x13'));
    Put("res/audio/truncated.wav", MakeWav(0.5).substr(0, 30));
    AudioPlayer& player = AudioPlayer::GetInstance();
    struct Case
    {
        const char* szName;
        bool bGood;
    };
    const Case cases[] = {{"audio/blip.wav", true},
                          {"audio/text.wav", false},
                          {"audio/garbage.ogg", false},
                          {"audio/truncated.wav", false},
                          {"audio/missing.wav", false}};
    CaptureLog();
    for (const Case& c : cases)
        player.Preload(c.szName);
    for (const Case& c : cases)
    {
        m_vecLog.clear();
        const int nFirst = player.Play(c.szName);
        const int nSecond = player.Play(c.szName);
        if (c.bGood)
        {
            EXPECT_GT(nFirst, 0) << c.szName;
            EXPECT_GT(nSecond, nFirst) << c.szName;
            EXPECT_TRUE(m_vecLog.empty()) << c.szName;
            continue;
        }
        EXPECT_EQ(nFirst, -1) << c.szName;
        EXPECT_EQ(nSecond, -1) << c.szName;
        // A missing file is found out (and logged) by the preload itself, before this loop cleared the log.
        if (std::string(c.szName) == "audio/missing.wav") continue;
        ASSERT_EQ(m_vecLog.size(), 1u) << c.szName;
        EXPECT_NE(m_vecLog[0].find(std::filesystem::path(c.szName).filename().string()), std::string::npos)
            << m_vecLog[0];
    }
}

// Shutting down while decodes are still queued waits for them and frees what they made; the player opens again.
TEST_F(AudioPlayerTest, ShutdownWithQueuedDecodesThenPlayAgain)
{
    AudioPlayer& player = AudioPlayer::GetInstance();
    for (int i = 0; i < 12; ++i)
    {
        const std::string strName = "audio/tone" + std::to_string(i) + ".wav";
        Put("res/" + strName, MakeWav(0.3 + 0.02 * i));
        player.Preload(strName);
    }
    player.Shutdown();
    EXPECT_FALSE(player.IsOpen());
    EXPECT_GT(player.Play("audio/tone5.wav"), 0);
    EXPECT_TRUE(player.IsOpen());
}

TEST_F(AudioPlayerTest, PauseAllHoldsEveryTrackUntilResume)
{
    AudioPlayer& player = AudioPlayer::GetInstance();
    const int nLoop = player.Play("audio/blip.wav", true);
    player.PauseAll();
    EXPECT_TRUE(player.IsPaused());
    // Started while paused: waits, too. Even a 50 ms blip must still be there after longer than it lasts.
    const int nBlip = player.Play("audio/blip.wav");
    const int nCancelled = player.Play("audio/long.wav", true);
    ASSERT_GT(nBlip, 0);
    ASSERT_GT(nCancelled, 0);
    EXPECT_NE(nBlip, nCancelled);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(player.IsPlaying(nLoop));
    EXPECT_TRUE(player.IsPlaying(nBlip));
    EXPECT_EQ(player.GetPlayingCount(), 3);
    player.Stop(nCancelled); // stopped before it was ever heard: it must not start on resume
    EXPECT_FALSE(player.IsPlaying(nCancelled));
    player.ResumeAll();
    EXPECT_FALSE(player.IsPlaying(nCancelled));
    EXPECT_FALSE(player.IsPaused());
    const auto tLimit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (player.IsPlaying(nBlip) && std::chrono::steady_clock::now() < tLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(player.IsPlaying(nBlip));
    EXPECT_TRUE(player.IsPlaying(nLoop));
}

TEST_F(AudioPlayerTest, ShutdownStopsEverythingAndPlayOpensAgain)
{
    AudioPlayer& player = AudioPlayer::GetInstance();
    const int nOld = player.Play("audio/long.wav", true);
    ASSERT_GT(nOld, 0);
    player.Shutdown();
    EXPECT_FALSE(player.IsOpen());
    EXPECT_FALSE(player.IsPlaying(nOld));
    player.Stop(nOld); // after shutdown: harmless
    player.PauseAll();
    player.ResumeAll();
    const int nNew = player.Play("audio/long.wav", true);
    EXPECT_GT(nNew, 0);
    EXPECT_NE(nNew, nOld);
    EXPECT_TRUE(player.IsOpen());
    EXPECT_TRUE(player.IsPlaying(nNew));
}

TEST_F(AudioPlayerTest, VolumeOutOfRangeIsClampedNotRefused)
{
    AudioPlayer& player = AudioPlayer::GetInstance();
    for (float f : {-1.0f, 0.0f, 2.0f, NAN})
        EXPECT_GT(player.Play("audio/long.wav", false, f), 0) << f;
}

// Long files stream; the mixer has one stream, so further long tracks at the same time must still play, stop and
// pause one by one.
TEST_F(AudioPlayerTest, LongFilesSharingTheStreamKeepTrackSemantics)
{
    Put("res/audio/music.wav", MakeWav(3.0)); // well above the streaming size
    Put("res/audio/short_long.wav", MakeWav(1.2, 44100)); // long enough to stream, short enough to end here
    AudioPlayer& player = AudioPlayer::GetInstance();
    bool bOk = false;
    player.Preload("audio/music.wav", [&](bool b) { bOk = b; });
    ASSERT_TRUE(bOk);

    const int nFirst = player.Play("audio/music.wav", true, 0.5f);
    const int nSecond = player.Play("audio/music.wav", true, 0.5f);
    const int nThird = player.Play("audio/long.wav", true);
    for (int n : {nFirst, nSecond, nThird})
    {
        ASSERT_GT(n, 0);
        EXPECT_TRUE(player.IsPlaying(n)) << n;
    }
    EXPECT_EQ(player.GetPlayingCount(), 3);

    player.Stop(nFirst);
    EXPECT_FALSE(player.IsPlaying(nFirst));
    EXPECT_TRUE(player.IsPlaying(nSecond));
    EXPECT_TRUE(player.IsPlaying(nThird));
    EXPECT_EQ(player.GetPlayingCount(), 2);

    // Paused, a streamed loop still counts as playing; nothing ends while paused.
    const int nStream = player.Play("audio/music.wav", true); // takes the freed stream
    ASSERT_GT(nStream, 0);
    player.PauseAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int n : {nSecond, nThird, nStream})
        EXPECT_TRUE(player.IsPlaying(n)) << n;
    player.ResumeAll();
    player.Stop(nSecond);
    EXPECT_TRUE(player.IsPlaying(nStream));
    EXPECT_TRUE(player.IsPlaying(nThird));

    // A streamed one-shot ends on its own and frees the stream for the next one.
    player.StopAll();
    EXPECT_EQ(player.GetPlayingCount(), 0);
    const int nOnce = player.Play("audio/short_long.wav");
    ASSERT_GT(nOnce, 0);
    const auto tLimit = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    while (player.IsPlaying(nOnce) && std::chrono::steady_clock::now() < tLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(player.IsPlaying(nOnce));
    const int nLoop = player.Play("audio/short_long.wav", true);
    ASSERT_GT(nLoop, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // past its end: the loop goes on
    EXPECT_TRUE(player.IsPlaying(nLoop));
    EXPECT_EQ(player.GetPlayingCount(), 1);
}

TEST_F(AudioPlayerTest, BrokenLongFileLogsOnceAndGivesMinusOne)
{
    Put("res/audio/long_garbage.ogg", std::string("OggS") + std::string(100000, '\x13'));
    AudioPlayer& player = AudioPlayer::GetInstance();
    CaptureLog();
    bool bOk = true;
    player.Preload("audio/long_garbage.ogg", [&](bool b) { bOk = b; });
    EXPECT_FALSE(bOk);
    EXPECT_EQ(player.Play("audio/long_garbage.ogg", true), -1);
    Log::SetSink(nullptr);
    ASSERT_EQ(m_vecLog.size(), 1u);
    EXPECT_NE(m_vecLog[0].find("long_garbage.ogg"), std::string::npos) << m_vecLog[0];
}
