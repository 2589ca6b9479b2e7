#include "game/audio/AudioManager.h"

#include "engine/audio/AudioPlayer.h"
#include "engine/store/SettingsStore.h"

AudioManager& AudioManager::GetInstance()
{
    static AudioManager s_instance;
    return s_instance;
}

const std::string& AudioManager::GetEffectFile(int eKind) const
{
    switch (eKind)
    {
    case eAudioButton: return m_strEffectButton;
    case eAudioBlockBack: return m_strEffectBack;
    case eAudioClear: return m_strEffectClear;
    case eAudioBlockClick: return m_strEffectClick;
    case eAudioBlockDown: return m_strEffectDown;
    case eAudioGiftOpen: return m_strEffectGift;
    case eAudioGameOver: return m_strEffectGameOver;
    case eAudioWin: return m_strEffectWin;
    default: return m_strNone;
    }
}

const std::string& AudioManager::GetMusicFile(int eScene) const
{
    switch (eScene)
    {
    case eSceneMenu: return m_strMusicMenu;
    case eScenePuzzle: return m_strMusicPuzzle;
    case eSceneArcade: return m_strMusicArcade;
    default: return m_strNone;
    }
}

void AudioManager::InitAudio()
{
    AudioPlayer& player = AudioPlayer::GetInstance();
    // No completion callback: the player then decodes the effects in the background and the launch goes on.
    for (const std::string* pFile : {&m_strMusicMenu, &m_strMusicArcade, &m_strMusicPuzzle})
        player.Preload(*pFile);
    for (int eKind : {eAudioButton, eAudioWin, eAudioGameOver, eAudioBlockClick, eAudioClear, eAudioBlockDown,
                      eAudioBlockBack, eAudioGiftOpen})
        player.Preload(GetEffectFile(eKind));
}

void AudioManager::PlaySound(int eKind, bool /*bUnused*/)
{
    if (!GetSoundState())
        return;
    const std::string& strFile = GetEffectFile(eKind);
    if (strFile.empty())
        return;
    AudioPlayer::GetInstance().Play(strFile, false, 1.0f);
}

bool AudioManager::GetSoundState()
{
    return SettingsStore::GetInstance().GetBoolForKey(m_szKeySound, true);
}

bool AudioManager::SetSoundState()
{
    const bool bNew = !GetSoundState();
    SettingsStore::GetInstance().SetBoolForKey(m_szKeySound, bNew);
    return bNew;
}

bool AudioManager::GetMusicState()
{
    return SettingsStore::GetInstance().GetBoolForKey(m_szKeyMusic, true);
}

void AudioManager::StopMusicTrack()
{
    if (m_nMusicId != kNoTrack)
        AudioPlayer::GetInstance().Stop(m_nMusicId);
    m_nMusicId = kNoTrack;
    m_strCurMusic.clear();
}

void AudioManager::StartMusicTrack(const std::string& strFile)
{
    // A file that cannot be played gives no track, so the next request tries again.
    const int nId = AudioPlayer::GetInstance().Play(strFile, true, 1.0f);
    m_nMusicId = nId > 0 ? nId : kNoTrack;
    // Whatever started the track, the file is what the next request compares with: a scene entered again
    // (the menu after a game) lets its track play on instead of starting it over.
    if (m_nMusicId != kNoTrack)
        m_strCurMusic = strFile;
}

void AudioManager::PlayMusic(int eScene)
{
    if (!GetMusicState())
        return;
    const std::string& strFile = GetMusicFile(eScene);
    if (m_nMusicId != kNoTrack && strFile == m_strCurMusic)
        return;
    StopMusicTrack();
    StartMusicTrack(strFile);
}

bool AudioManager::SetMusicState(int eScene)
{
    const bool bOld = GetMusicState();
    SettingsStore::GetInstance().SetBoolForKey(m_szKeyMusic, !bOld);
    StopMusicTrack();
    if (!bOld)
        StartMusicTrack(GetMusicFile(eScene));
    return !bOld;
}
