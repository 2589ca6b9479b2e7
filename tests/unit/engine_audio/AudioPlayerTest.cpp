#include "engine/audio/AudioPlayer.h"
#include "engine/core/Log.h"
#include "engine/store/FileUtils.h"
#include "tests/unit/engine_audio/OggFixture.h"

#include <AL/alext.h>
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
const bool g_bNullDriver = [] { return ::setenv("ALSOFT_DRIVERS", "null", 0) == 0; }();

class AudioPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_bNullDriver);
        char szTemplate[] = "/tmp/pentavo-audio-XXXXXX";
        ASSERT_NE(::mkdtemp(szTemplate), nullptr);
        m_strDir = szTemplate;
        std::filesystem::create_directories(m_strDir + "/res/audio");
        Put("res/audio/long.ogg", MakeOgg(3.5)); // streamed
        Put("res/audio/blip.ogg", MakeOgg(0.05));
        m_strOldRoot = FileUtils::GetInstance().GetDefaultRoot();
        FileUtils::GetInstance().SetDefaultRoot(m_strDir);
        FileUtils::GetInstance().AddSearchPath("res");
    }
    void TearDown() override
    {
        Log::SetSink(nullptr);
        AudioPlayer::GetInstance().Shutdown();
        AudioPlayer::GetInstance().SetLoopsDecodedWhole(false);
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
    const int nMusic = player.Play("audio/long.ogg", true, 1.0f);
    const int nEffect = player.Play("audio/long.ogg", false, 0.5f);
    const int nSame = player.Play("res/audio/long.ogg"); // found under the default root directly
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

    // The stopped track's source is reused; its old identifier must not reach the new track.
    const int nNext = player.Play("audio/long.ogg", true);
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
        const int n = player.Play("audio/long.ogg", true, 0.1f);
        ASSERT_GT(n, 0) << i;
        setIds.insert(n);
    }
    EXPECT_EQ(setIds.size(), 40u);
    EXPECT_EQ(player.GetPlayingCount(), 40);
    for (int n : setIds)
        EXPECT_TRUE(player.IsPlaying(n));
}

// More effects at once than the player has sources (a headless run plays them faster than the mixer ends them):
// the oldest effect gives way to the newest, a loop never does, and nothing is logged.
TEST_F(AudioPlayerTest, EffectsBeyondEveryChannelReplaceTheOldestEffect)
{
    AudioPlayer& player = AudioPlayer::GetInstance();
    Put("res/audio/second.ogg", MakeOgg(1.0)); // short enough to be decoded whole, long enough to outlast the test
    CaptureLog();
    const int nLoop = player.Play("audio/blip.ogg", true, 0.1f);
    ASSERT_GT(nLoop, 0);
    std::vector<int> vecEffects;
    for (int i = 0; i < 600; ++i)
    {
        const int n = player.Play("audio/second.ogg", false, 0.1f);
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
    const int nBlip = player.Play("audio/blip.ogg");
    const int nLoop = player.Play("audio/blip.ogg", true);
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
    Put("res/audio/text.ogg", "this is not a sound file");
    Put("res/audio/empty.ogg", "");
    Put("res/audio/garbage.ogg", std::string("OggS") + std::string(300, '\x13'));
    std::string strTruncated = MakeOgg(0.5).substr(0, 30);
    Put("res/audio/truncated.ogg", strTruncated);
    AudioPlayer& player = AudioPlayer::GetInstance();
    const int nGood = player.Play("audio/long.ogg", true);
    ASSERT_GT(nGood, 0);

    for (const char* szName :
         {"audio/missing.ogg", "audio/text.ogg", "audio/empty.ogg", "audio/garbage.ogg", "audio/truncated.ogg", ""})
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
    player.Preload("audio/long.ogg",
                   [&](bool b)
                   {
                       ++nCalls;
                       bOk = b;
                   });
    EXPECT_EQ(nCalls, 1);
    EXPECT_TRUE(bOk);
    player.Preload("audio/long.ogg"); // twice, and with no callback: fine
    EXPECT_GT(player.Play("audio/long.ogg"), 0);
}

// A preload without a callback decodes short files on the player's decoder thread; whatever it found out reaches
// the main thread at the first Play: good files play, a broken one logs exactly once (naming it) and gives -1.
TEST_F(AudioPlayerTest, BackgroundPreloadPlaysGoodFilesAndLogsBrokenOnesOnce)
{
    Put("res/audio/text.ogg", "this is not a sound file");
    Put("res/audio/garbage.ogg", std::string("OggS") + std::string(300, '\x13'));
    Put("res/audio/truncated.ogg", MakeOgg(0.5).substr(0, 30));
    AudioPlayer& player = AudioPlayer::GetInstance();
    struct Case
    {
        const char* szName;
        bool bGood;
    };
    const Case cases[] = {{"audio/blip.ogg", true},
                          {"audio/text.ogg", false},
                          {"audio/garbage.ogg", false},
                          {"audio/truncated.ogg", false},
                          {"audio/missing.ogg", false}};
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
        if (std::string(c.szName) == "audio/missing.ogg") continue;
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
        const std::string strName = "audio/tone" + std::to_string(i) + ".ogg";
        Put("res/" + strName, MakeOgg(0.3 + 0.02 * i));
        player.Preload(strName);
    }
    player.Shutdown();
    EXPECT_FALSE(player.IsOpen());
    EXPECT_GT(player.Play("audio/tone5.ogg"), 0);
    EXPECT_TRUE(player.IsOpen());
}

TEST_F(AudioPlayerTest, PauseAllHoldsEveryTrackUntilResume)
{
    AudioPlayer& player = AudioPlayer::GetInstance();
    const int nLoop = player.Play("audio/blip.ogg", true);
    player.PauseAll();
    EXPECT_TRUE(player.IsPaused());
    // Started while paused: waits, too. Even a 50 ms blip must still be there after longer than it lasts.
    const int nBlip = player.Play("audio/blip.ogg");
    const int nCancelled = player.Play("audio/long.ogg", true);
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
    const int nOld = player.Play("audio/long.ogg", true);
    ASSERT_GT(nOld, 0);
    player.Shutdown();
    EXPECT_FALSE(player.IsOpen());
    EXPECT_FALSE(player.IsPlaying(nOld));
    player.Stop(nOld); // after shutdown: harmless
    player.PauseAll();
    player.ResumeAll();
    const int nNew = player.Play("audio/long.ogg", true);
    EXPECT_GT(nNew, 0);
    EXPECT_NE(nNew, nOld);
    EXPECT_TRUE(player.IsOpen());
    EXPECT_TRUE(player.IsPlaying(nNew));
}

TEST_F(AudioPlayerTest, VolumeOutOfRangeIsClampedNotRefused)
{
    AudioPlayer& player = AudioPlayer::GetInstance();
    for (float f : {-1.0f, 0.0f, 2.0f, NAN})
        EXPECT_GT(player.Play("audio/long.ogg", false, f), 0) << f;
}

// Long files stream, each track with its own decoder: several long tracks at the same time play, stop and pause
// one by one.
TEST_F(AudioPlayerTest, LongFilesStreamWithTrackSemantics)
{
    Put("res/audio/music.ogg", MakeOgg(4.0, 22050, 2));   // well above the streaming length
    Put("res/audio/short_long.ogg", MakeOgg(3.1, 44100)); // long enough to stream, short enough to end here
    AudioPlayer& player = AudioPlayer::GetInstance();
    bool bOk = false;
    player.Preload("audio/music.ogg", [&](bool b) { bOk = b; });
    ASSERT_TRUE(bOk);

    const int nFirst = player.Play("audio/music.ogg", true, 0.5f);
    const int nSecond = player.Play("audio/music.ogg", true, 0.5f);
    const int nThird = player.Play("audio/long.ogg", true);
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
    const int nStream = player.Play("audio/music.ogg", true);
    ASSERT_GT(nStream, 0);
    player.PauseAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int n : {nSecond, nThird, nStream})
        EXPECT_TRUE(player.IsPlaying(n)) << n;
    player.ResumeAll();
    player.Stop(nSecond);
    EXPECT_TRUE(player.IsPlaying(nStream));
    EXPECT_TRUE(player.IsPlaying(nThird));

    // A streamed one-shot ends on its own; a streamed loop goes on past the end.
    player.StopAll();
    EXPECT_EQ(player.GetPlayingCount(), 0);
    const int nOnce = player.Play("audio/short_long.ogg");
    ASSERT_GT(nOnce, 0);
    const auto tLimit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (player.IsPlaying(nOnce) && std::chrono::steady_clock::now() < tLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(player.IsPlaying(nOnce));
    const int nLoop = player.Play("audio/short_long.ogg", true);
    ASSERT_GT(nLoop, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3500)); // past its end: the loop goes on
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

// Held (a browser before the first touch), the player opens no device: a loop waits and starts when the device is
// allowed, an effect is over at once.
TEST_F(AudioPlayerTest, HeldDeviceKeepsLoopsForLaterAndDropsEffects)
{
    AudioPlayer& player = AudioPlayer::GetInstance();
    player.HoldDevice();
    bool bOk = false;
    player.Preload("audio/blip.ogg", [&](bool b) { bOk = b; });
    EXPECT_TRUE(bOk);
    const int nLoop = player.Play("audio/long.ogg", true);
    const int nEffect = player.Play("audio/blip.ogg");
    ASSERT_GT(nLoop, 0);
    ASSERT_GT(nEffect, nLoop);
    EXPECT_FALSE(player.IsOpen());
    EXPECT_TRUE(player.IsPlaying(nLoop));
    EXPECT_FALSE(player.IsPlaying(nEffect));
    EXPECT_EQ(player.Play("audio/missing.ogg", true), -1);
    player.AllowDevice();
    EXPECT_TRUE(player.IsOpen());
    EXPECT_TRUE(player.IsPlaying(nLoop));
    EXPECT_EQ(player.GetPlayingCount(), 1);
    EXPECT_GT(player.Play("audio/blip.ogg"), nEffect);
    EXPECT_EQ(player.GetPlayingCount(), 2);
}

namespace
{
// What the player plays, rendered on OpenAL Soft's loopback device into floats: no sound card, and every sample
// can be looked at.
class AudioLoopbackTest : public AudioPlayerTest
{
protected:
    static constexpr int kRate = 44100;

    void SetUp() override
    {
        AudioPlayerTest::SetUp();
        ASSERT_TRUE(alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"));
        auto fnOpen =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        ASSERT_NE(fnOpen, nullptr);
        m_pDevice = fnOpen(nullptr);
        ASSERT_NE(m_pDevice, nullptr);
        m_fnRender = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(m_pDevice, "alcRenderSamplesSOFT"));
        ASSERT_NE(m_fnRender, nullptr);
        const ALCint aAttributes[] = {
            ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, kRate, 0};
        ASSERT_TRUE(AudioPlayer::GetInstance().OpenOnDevice(m_pDevice, aAttributes));
    }
    void TearDown() override
    {
        AudioPlayerTest::TearDown(); // the player lets go of the device first
        if (m_pDevice) alcCloseDevice(m_pDevice);
    }

    // The loudness (RMS over both channels) of the next fSeconds of output.
    float Loudness(double fSeconds)
    {
        std::vector<float> vec(static_cast<size_t>(fSeconds * kRate) * 2);
        m_fnRender(m_pDevice, vec.data(), static_cast<ALCsizei>(vec.size() / 2));
        double fSum = 0.0;
        for (float f : vec)
            fSum += static_cast<double>(f) * f;
        return vec.empty() ? 0.0f : static_cast<float>(std::sqrt(fSum / static_cast<double>(vec.size())));
    }
    // After a change, the mixer's few milliseconds of ramp are let through before the next measurement.
    float LoudnessAfterRamp(double fSeconds)
    {
        Loudness(0.02);
        return Loudness(fSeconds);
    }

    ALCdevice* m_pDevice = nullptr;
    LPALCRENDERSAMPLESSOFT m_fnRender = nullptr;
};

// A tone at a quarter of full scale, centred: well above this on both channels. Silence is exactly zero.
constexpr float kAudible = 0.05f;
constexpr float kSilent = 1e-4f;
} // namespace

TEST_F(AudioLoopbackTest, EffectSoundsUntilPausedOrStoppedAndResumeBringsItBack)
{
    Put("res/audio/tone.ogg", MakeOgg(1.0, kRate));
    AudioPlayer& player = AudioPlayer::GetInstance();
    EXPECT_LT(Loudness(0.1), kSilent) << "nothing plays yet";
    const int nTone = player.Play("audio/tone.ogg");
    ASSERT_GT(nTone, 0);
    EXPECT_GT(Loudness(0.2), kAudible);

    // The app in the background pauses everything.
    player.PauseAll();
    EXPECT_LT(LoudnessAfterRamp(0.3), kSilent);
    EXPECT_TRUE(player.IsPlaying(nTone));
    player.ResumeAll();
    EXPECT_GT(Loudness(0.2), kAudible);

    player.Stop(nTone);
    EXPECT_LT(LoudnessAfterRamp(0.2), kSilent);
    EXPECT_FALSE(player.IsPlaying(nTone));

    // Volume 0 plays, silently; the clamp to 1 of a too large volume still sounds.
    const int nMuted = player.Play("audio/tone.ogg", false, 0.0f);
    ASSERT_GT(nMuted, 0);
    EXPECT_LT(LoudnessAfterRamp(0.1), kSilent);
    EXPECT_TRUE(player.IsPlaying(nMuted));
}

TEST_F(AudioLoopbackTest, OneShotEndsAndLoopKeepsSounding)
{
    AudioPlayer& player = AudioPlayer::GetInstance();
    const int nOnce = player.Play("audio/blip.ogg"); // 50 ms
    ASSERT_GT(nOnce, 0);
    EXPECT_GT(Loudness(0.03), kAudible);
    EXPECT_LT(LoudnessAfterRamp(0.2), kSilent);
    EXPECT_FALSE(player.IsPlaying(nOnce));

    const int nLoop = player.Play("audio/blip.ogg", true);
    ASSERT_GT(nLoop, 0);
    Loudness(0.5); // ten times its length
    EXPECT_GT(Loudness(0.1), kAudible);
    EXPECT_TRUE(player.IsPlaying(nLoop));
    player.StopAll();
    EXPECT_LT(LoudnessAfterRamp(0.1), kSilent);
}

// Music streams on the player's own thread: rendered a little faster than it is heard, it keeps arriving, past
// its loop point, until paused.
TEST_F(AudioLoopbackTest, StreamedLoopKeepsArrivingPastItsEndAndPauses)
{
    Put("res/audio/music.ogg", MakeOgg(3.2, 22050, 2, 330.0));
    AudioPlayer& player = AudioPlayer::GetInstance();
    const int nMusic = player.Play("audio/music.ogg", true);
    ASSERT_GT(nMusic, 0);
    for (int i = 0; i < 40; ++i) // 4 s of output in about 2.4 s
    {
        ASSERT_GT(Loudness(0.1), kAudible) << "at " << 0.1 * i << " s";
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    player.PauseAll();
    EXPECT_LT(LoudnessAfterRamp(0.2), kSilent);
    player.ResumeAll();
    EXPECT_GT(Loudness(0.1), kAudible);
    EXPECT_TRUE(player.IsPlaying(nMusic));
}

// Decoded whole (the browser), a long loop gets its id at once, sounds once its background decode is done, and
// then loops inside its source: rendered many times faster than it is heard, which would run a stream dry within
// its second of queued sound, it keeps sounding past its loop point. One stopped while it waits never sounds.
TEST_F(AudioLoopbackTest, ALoopDecodedWholeLoopsInItsSourceWithoutRefills)
{
    Put("res/audio/music.ogg", MakeOgg(3.2, 22050, 2, 330.0)); // would stream otherwise
    Put("res/audio/other.ogg", MakeOgg(3.5, 22050, 1, 550.0));
    AudioPlayer& player = AudioPlayer::GetInstance();
    player.SetLoopsDecodedWhole(true);
    CaptureLog();
    const int nStopped = player.Play("audio/other.ogg", true);
    ASSERT_GT(nStopped, 0);
    player.Stop(nStopped);
    EXPECT_FALSE(player.IsPlaying(nStopped));
    const int nMusic = player.Play("audio/music.ogg", true);
    ASSERT_GT(nMusic, 0);
    EXPECT_TRUE(player.IsPlaying(nMusic));
    const auto tLimit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (LoudnessAfterRamp(0.05) < kAudible && std::chrono::steady_clock::now() < tLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int i = 0; i < 100; ++i) // 10 s of output, three times round the loop, in a few milliseconds
        ASSERT_GT(Loudness(0.1), kAudible) << "at " << 0.1 * i << " s";
    EXPECT_TRUE(player.IsPlaying(nMusic));
    EXPECT_EQ(player.GetPlayingCount(), 1) << "the stopped loop never started";
    player.PauseAll();
    EXPECT_LT(LoudnessAfterRamp(0.2), kSilent);
    player.ResumeAll();
    EXPECT_GT(Loudness(0.1), kAudible);
    EXPECT_TRUE(m_vecLog.empty()) << m_vecLog.front();
}

// Sources run out: the newest effect is the one heard, a loop goes on.
// On a page whose music comes after the pictures: a loop asked for while its file is on its way gets its id at
// once and is silent; it sounds once the file is handed over; one stopped before that never sounds; an effect on
// its way is not played; nothing is logged for either.
TEST_F(AudioLoopbackTest, ALoopWhoseFileIsOnItsWayStartsWhenItArrives)
{
    AudioPlayer& player = AudioPlayer::GetInstance();
    FileUtils& files = FileUtils::GetInstance();
    const std::string strMusic = m_strDir + "/res/audio/coming.ogg";
    const std::string strStopped = m_strDir + "/res/audio/stopped.ogg";
    const std::string strEffect = m_strDir + "/res/audio/click.ogg";
    files.ExpectFiles(m_strDir + "/res", {strMusic, strStopped, strEffect}, {strMusic, strStopped});
    CaptureLog();
    player.Preload("audio/coming.ogg");
    const int nMusic = player.Play("audio/coming.ogg", true);
    const int nStopped = player.Play("audio/stopped.ogg", true);
    ASSERT_GT(nMusic, 0);
    ASSERT_GT(nStopped, nMusic);
    EXPECT_EQ(player.Play("audio/click.ogg"), -1);
    EXPECT_TRUE(player.IsPlaying(nMusic));
    EXPECT_LT(LoudnessAfterRamp(0.1), kSilent);
    player.Stop(nStopped);
    EXPECT_FALSE(player.IsPlaying(nStopped));

    const std::string strOgg = MakeOgg(3.5);
    files.DeliverFile(strStopped, std::vector<uint8_t>(strOgg.begin(), strOgg.end()));
    player.FileArrived();
    EXPECT_LT(LoudnessAfterRamp(0.1), kSilent) << "the stopped loop stays silent";
    files.DeliverFile(strMusic, std::vector<uint8_t>(strOgg.begin(), strOgg.end()));
    player.FileArrived();
    EXPECT_TRUE(player.IsPlaying(nMusic));
    EXPECT_GT(LoudnessAfterRamp(0.2), kAudible);
    EXPECT_EQ(player.GetPlayingCount(), 1);
    EXPECT_TRUE(m_vecLog.empty()) << m_vecLog.front();
    files.FileDelivered(strEffect);
    files.ExpectFiles("", {}); // no tree for the tests after this one
}

TEST_F(AudioLoopbackTest, NewestEffectIsHeardWhenSourcesRunOut)
{
    Put("res/audio/quiet.ogg", MakeOgg(1.0, kRate, 1, 440.0, 0.0f));
    Put("res/audio/tone.ogg", MakeOgg(1.0, kRate));
    AudioPlayer& player = AudioPlayer::GetInstance();
    const int nLoop = player.Play("audio/blip.ogg", true, 0.0f);
    ASSERT_GT(nLoop, 0);
    for (int i = 0; i < AudioPlayer::kMaxSources + 10; ++i)
        ASSERT_GT(player.Play("audio/quiet.ogg"), 0) << i;
    EXPECT_LT(Loudness(0.1), kSilent);
    const int nTone = player.Play("audio/tone.ogg");
    ASSERT_GT(nTone, 0);
    EXPECT_GT(Loudness(0.1), kAudible);
    EXPECT_TRUE(player.IsPlaying(nLoop));
    EXPECT_EQ(player.GetPlayingCount(), AudioPlayer::kMaxSources);
}
