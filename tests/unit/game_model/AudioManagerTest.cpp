// Effects by kind behind the sound switch, music by scene behind the music switch.

#include "GameModelFixture.h"

#include "engine/audio/AudioPlayer.h"
#include "game/audio/AudioManager.h"
#include "tests/unit/engine_audio/OggFixture.h"

using namespace GameModelTest;

namespace
{
// Two seconds of silence, a real sound the player takes.
void WriteSilentOgg(const std::filesystem::path& path)
{
    const std::string strOgg = MakeOgg(2.0, 8000, 1, 440.0, 0.0f);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << strOgg;
}
} // namespace

class AudioManagerTest : public GameModelFixture
{
protected:
    void SetUp() override
    {
        GameModelFixture::SetUp();
        SettingsStore::GetInstance().DeleteValueForKey("key_sound");
    }
    void TearDown() override
    {
        AudioManager& audio = AudioManager::GetInstance();
        AudioPlayer::GetInstance().Shutdown();
        audio.m_nMusicId = AudioManager::kNoTrack;
        audio.m_strCurMusic.clear();
        GameModelFixture::TearDown();
    }
};

TEST_F(AudioManagerTest, EffectFilesByKind)
{
    const AudioManager& audio = AudioManager::GetInstance();
    EXPECT_EQ(audio.GetEffectFile(eAudioButton), "audio/effect_buttonclick.ogg");
    EXPECT_EQ(audio.GetEffectFile(eAudioBlockBack), "audio/effect_buttonclick.ogg");
    EXPECT_EQ(audio.GetEffectFile(eAudioBlockClick), "audio/effect_blockclick.ogg");
    EXPECT_EQ(audio.GetEffectFile(eAudioBlockDown), "audio/effect_blockdown.ogg");
    EXPECT_EQ(audio.GetEffectFile(eAudioGiftOpen), "audio/effect_gifopen.ogg");
    EXPECT_EQ(audio.GetEffectFile(eAudioGameOver), "audio/effect_gameover.ogg");
    EXPECT_EQ(audio.GetEffectFile(eAudioWin), "audio/effect_win.ogg");
    for (int nKind : {0, 1, 2, 11, -1})
        EXPECT_EQ(audio.GetEffectFile(nKind), "") << nKind;
    EXPECT_EQ(audio.GetMusicFile(eSceneMenu), "audio/music_menu.ogg");
    EXPECT_EQ(audio.GetMusicFile(eScenePuzzle), "audio/music_puzzle.ogg");
    EXPECT_EQ(audio.GetMusicFile(eSceneArcade), "audio/music_arcade.ogg");
    EXPECT_EQ(audio.GetMusicFile(3), "");
}

TEST_F(AudioManagerTest, SoundSwitchGatesEffects)
{
    // A real (silent) sound, so that a play shows up as a track.
    WriteSilentOgg(m_pathRoot / "audio/effect_blockclick.ogg");
    AudioManager& audio = AudioManager::GetInstance();
    AudioPlayer& player = AudioPlayer::GetInstance();
    EXPECT_TRUE(audio.GetSoundState());
    EXPECT_FALSE(audio.SetSoundState());
    const int nBefore = player.GetPlayingCount();
    audio.PlaySound(eAudioBlockClick, false);
    EXPECT_EQ(player.GetPlayingCount(), nBefore);
    EXPECT_TRUE(audio.SetSoundState());
    EXPECT_TRUE(SettingsStore::GetInstance().GetBoolForKey("key_sound", false));
    audio.PlaySound(eAudioBlockClick, false);
    EXPECT_EQ(player.GetPlayingCount(), nBefore + 1);
}

TEST_F(AudioManagerTest, MusicSwitchStartsAndStopsTheScenesTrack)
{
    for (const char* szName : {"audio/music_menu.ogg", "audio/music_arcade.ogg", "audio/music_puzzle.ogg"})
        WriteSilentOgg(m_pathRoot / szName);
    AudioManager& audio = AudioManager::GetInstance();
    AudioPlayer& player = AudioPlayer::GetInstance();
    audio.PlayMusic(eSceneMenu);
    const int nMenu = audio.m_nMusicId;
    ASSERT_NE(nMenu, AudioManager::kNoTrack);
    EXPECT_TRUE(player.IsPlaying(nMenu));
    // The first track of the process, asked for again (the menu after a game), plays on instead of starting over.
    audio.PlayMusic(eSceneMenu);
    EXPECT_EQ(audio.m_nMusicId, nMenu) << "the menu's track started over";
    EXPECT_TRUE(player.IsPlaying(nMenu));
    audio.PlayMusic(eSceneArcade); // another file replaces the track
    EXPECT_FALSE(player.IsPlaying(nMenu));
    EXPECT_EQ(audio.m_strCurMusic, "audio/music_arcade.ogg");
    const int nArcade = audio.m_nMusicId;
    audio.PlayMusic(eSceneArcade); // the same file plays on
    EXPECT_EQ(audio.m_nMusicId, nArcade);

    EXPECT_FALSE(audio.SetMusicState(eSceneArcade));
    EXPECT_FALSE(player.IsPlaying(nArcade));
    EXPECT_EQ(audio.m_nMusicId, AudioManager::kNoTrack);
    audio.PlayMusic(eSceneMenu); // switched off: nothing
    EXPECT_EQ(audio.m_nMusicId, AudioManager::kNoTrack);
    EXPECT_TRUE(audio.SetMusicState(eSceneMenu)); // back on: the scene's track starts
    const int nOn = audio.m_nMusicId;
    EXPECT_TRUE(player.IsPlaying(nOn));
    audio.PlayMusic(eSceneMenu); // and plays on when the scene asks for it
    EXPECT_EQ(audio.m_nMusicId, nOn);

    // Each mode has a track of its own, which plays on while the same mode asks again.
    for (int eScene : {eScenePuzzle, eSceneArcade, eSceneMenu})
    {
        const int nBefore = audio.m_nMusicId;
        audio.PlayMusic(eScene);
        EXPECT_EQ(audio.m_strCurMusic, audio.GetMusicFile(eScene));
        EXPECT_FALSE(player.IsPlaying(nBefore));
        const int nTrack = audio.m_nMusicId;
        audio.PlayMusic(eScene);
        EXPECT_EQ(audio.m_nMusicId, nTrack) << eScene;
        EXPECT_TRUE(player.IsPlaying(nTrack));
    }
}
