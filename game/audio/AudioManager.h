#pragma once
// Sound effects by kind, behind the persistent sound switch, and music by scene, behind the music switch. Both
// switches live in the settings store ("key_sound", "key_music", on by default); the manager caches neither.

#include <string>

// Effect kinds. 0 to 2 and any value beyond 10 play nothing.
enum eAudioType : int
{
    eAudioButton = 3,
    eAudioBlockBack = 4,
    eAudioClear = 5,
    eAudioBlockClick = 6,
    eAudioBlockDown = 7,
    eAudioGiftOpen = 8,
    eAudioGameOver = 9,
    eAudioWin = 10,
};

// Music kinds.
enum eSceneType : int
{
    eSceneMenu = 0,
    eScenePuzzle = 1,
    eSceneArcade = 2,
};

class AudioManager
{
public:
    static constexpr int kNoTrack = 2147483647;

    static AudioManager& GetInstance();

    // Preloads every music and effect file once, at start-up.
    void InitAudio();
    // Plays the kind's effect once while the sound switch is on. The flag is accepted and ignored.
    void PlaySound(int eKind, bool bUnused);
    bool GetSoundState();
    // Toggles the sound switch; returns the new state.
    bool SetSoundState();
    bool GetMusicState();
    // Toggles the music switch, stopping or starting the scene's music; returns the new state.
    bool SetMusicState(int eScene);
    // Starts the scene's music (looped) while the music switch is on; the same track keeps playing.
    void PlayMusic(int eScene);

    // The file of an effect kind or of a scene's music ("" for none).
    const std::string& GetEffectFile(int eKind) const;
    const std::string& GetMusicFile(int eScene) const;

    // The file of the track playing now ("" when none plays).
    std::string m_strCurMusic;
    const char* const m_szKeyMusic = "key_music";
    const char* const m_szKeySound = "key_sound";
    std::string m_strMusicPuzzle = "audio/music_puzzle.ogg";
    std::string m_strMusicArcade = "audio/music_arcade.ogg";
    std::string m_strMusicMenu = "audio/music_menu.ogg";
    std::string m_strEffectButton = "audio/effect_buttonclick.ogg";
    std::string m_strEffectBack = "audio/effect_buttonclick.ogg";
    std::string m_strEffectDown = "audio/effect_blockdown.ogg";
    std::string m_strEffectClick = "audio/effect_blockclick.ogg";
    std::string m_strEffectClear = "audio/effect_blockclear.ogg";
    std::string m_strEffectGameOver = "audio/effect_gameover.ogg";
    std::string m_strEffectWin = "audio/effect_win.ogg";
    std::string m_strEffectGift = "audio/effect_gifopen.ogg";
    int m_nMusicId = kNoTrack;

private:
    AudioManager() = default;
    void StopMusicTrack();
    void StartMusicTrack(const std::string& strFile);

    const std::string m_strNone;
};
