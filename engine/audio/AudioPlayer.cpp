#include "engine/audio/AudioPlayer.h"

#include "engine/core/Log.h"
#include "engine/store/FileUtils.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
constexpr const char* kTag = "AudioPlayer";
constexpr int kInitialChannels = 16;
constexpr int kMaxChannels = 256;

bool OpenDevice()
{
    return Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
}
} // namespace

AudioPlayer& AudioPlayer::GetInstance()
{
    static AudioPlayer s_instance;
    return s_instance;
}

bool AudioPlayer::EnsureOpen()
{
    if (m_bOpen) return true;
    if (m_bOpenFailed) return false;

    if (!SDL_WasInit(SDL_INIT_AUDIO))
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        {
            // No driver at all (none compiled in, or the one named in SDL_AUDIODRIVER is unknown).
            LOG_WARN(kTag, "no audio driver (%s); trying the silent one", SDL_GetError());
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            {
                LOG_ERROR(kTag, "cannot start audio: %s; sounds are off", SDL_GetError());
                m_bOpenFailed = true;
                return false;
            }
        }
        m_bOwnsAudioSubsystem = true;
    }
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
        LOG_WARN(kTag, "Ogg Vorbis decoding is unavailable: %s", Mix_GetError());

    if (!OpenDevice())
    {
        // A desktop without a sound card: keep the game's behaviour identical, just silent.
        LOG_WARN(kTag, "cannot open the audio device (%s); playing silently", Mix_GetError());
        SDL_AudioQuit();
        if (SDL_AudioInit("dummy") != 0 || !OpenDevice())
        {
            LOG_ERROR(kTag, "cannot open even the silent audio device: %s; sounds are off", Mix_GetError());
            Mix_Quit();
            m_bOpenFailed = true;
            return false;
        }
    }
    Mix_AllocateChannels(kInitialChannels);
    m_vecChannelTrack.assign(kInitialChannels, 0);
    m_bOpen = true;
    return true;
}

Mix_Chunk* AudioPlayer::Load(const std::string& strPath)
{
    auto it = m_mapChunks.find(strPath);
    if (it != m_mapChunks.end()) return it->second;

    Mix_Chunk* pChunk = nullptr;
    const std::string strFull = FileUtils::GetInstance().FullPathForFilename(strPath);
    if (strFull.empty())
        LOG_WARN(kTag, "sound file %s not found", strPath.c_str());
    else
    {
        const std::vector<uint8_t> vecData = FileUtils::GetInstance().GetDataFromFile(strFull);
        SDL_RWops* pRw =
            vecData.empty() ? nullptr : SDL_RWFromConstMem(vecData.data(), static_cast<int>(vecData.size()));
        if (pRw) pChunk = Mix_LoadWAV_RW(pRw, 1); // decodes fully: vecData is not needed afterwards
        if (!pChunk)
            LOG_WARN(kTag, "sound file %s cannot be decoded: %s", strFull.c_str(),
                     vecData.empty() ? "empty file" : Mix_GetError());
    }
    // Unusable names are remembered too, so a missing click sound logs once, not on every button press.
    m_mapChunks[strPath] = pChunk;
    return pChunk;
}

void AudioPlayer::Preload(const std::string& strPath, std::function<void(bool)> fnDone)
{
    const bool bOk = EnsureOpen() && Load(strPath) != nullptr;
    if (fnDone) fnDone(bOk);
}

int AudioPlayer::Play(const std::string& strPath, bool bLoop, float fVolume)
{
    if (!EnsureOpen()) return -1;
    Mix_Chunk* pChunk = Load(strPath);
    if (!pChunk) return -1;

    const float fClamped = std::isnan(fVolume) ? 1.0f : std::clamp(fVolume, 0.0f, 1.0f);
    const int nVolume = static_cast<int>(std::lround(fClamped * MIX_MAX_VOLUME));
    const int nTrackId = m_nNextTrackId;
    if (m_bPaused)
        m_vecPending.push_back(PendingTrack{nTrackId, pChunk, bLoop, nVolume});
    else if (StartOnChannel(pChunk, bLoop, nVolume, nTrackId) < 0)
    {
        LOG_WARN(kTag, "cannot play %s: %s", strPath.c_str(), Mix_GetError());
        return -1;
    }
    m_nNextTrackId = m_nNextTrackId == INT_MAX ? 1 : m_nNextTrackId + 1;
    return nTrackId;
}

int AudioPlayer::StartOnChannel(Mix_Chunk* pChunk, bool bLoop, int nVolume, int nTrackId)
{
    int nChannel = Mix_PlayChannel(-1, pChunk, bLoop ? -1 : 0);
    if (nChannel < 0)
    {
        // Every channel busy: add more rather than drop the sound.
        const int nCount = Mix_AllocateChannels(-1);
        if (nCount < kMaxChannels)
        {
            const int nNew = std::min(nCount * 2, kMaxChannels);
            Mix_AllocateChannels(nNew);
            m_vecChannelTrack.resize(static_cast<size_t>(nNew), 0);
            nChannel = Mix_PlayChannel(-1, pChunk, bLoop ? -1 : 0);
        }
    }
    if (nChannel < 0) return -1;
    if (static_cast<size_t>(nChannel) >= m_vecChannelTrack.size())
        m_vecChannelTrack.resize(static_cast<size_t>(nChannel) + 1, 0);
    // The first mixed samples may already use the old channel volume; at most a few milliseconds.
    Mix_Volume(nChannel, nVolume);
    m_vecChannelTrack[static_cast<size_t>(nChannel)] = nTrackId;
    return nChannel;
}

int AudioPlayer::FindChannel(int nTrackId) const
{
    if (!m_bOpen || nTrackId <= 0) return -1;
    for (size_t i = 0; i < m_vecChannelTrack.size(); ++i)
        if (m_vecChannelTrack[i] == nTrackId) return Mix_Playing(static_cast<int>(i)) ? static_cast<int>(i) : -1;
    return -1;
}

void AudioPlayer::Stop(int nTrackId)
{
    for (auto it = m_vecPending.begin(); it != m_vecPending.end(); ++it)
        if (it->m_nTrackId == nTrackId)
        {
            m_vecPending.erase(it);
            return;
        }
    const int nChannel = FindChannel(nTrackId);
    if (nChannel < 0) return;
    Mix_HaltChannel(nChannel);
    m_vecChannelTrack[static_cast<size_t>(nChannel)] = 0;
}

void AudioPlayer::StopAll()
{
    m_vecPending.clear();
    if (!m_bOpen) return;
    Mix_HaltChannel(-1);
    std::fill(m_vecChannelTrack.begin(), m_vecChannelTrack.end(), 0);
}

void AudioPlayer::PauseAll()
{
    m_bPaused = true;
    if (m_bOpen) Mix_Pause(-1);
}

void AudioPlayer::ResumeAll()
{
    if (!m_bPaused) return;
    m_bPaused = false;
    if (!m_bOpen) return;
    Mix_Resume(-1);
    std::vector<PendingTrack> vecPending;
    vecPending.swap(m_vecPending);
    for (const PendingTrack& track : vecPending)
        if (StartOnChannel(track.m_pChunk, track.m_bLoop, track.m_nVolume, track.m_nTrackId) < 0)
            LOG_WARN(kTag, "cannot start a track held while paused: %s", Mix_GetError());
}

bool AudioPlayer::IsPlaying(int nTrackId) const
{
    for (const PendingTrack& track : m_vecPending)
        if (track.m_nTrackId == nTrackId) return true;
    return FindChannel(nTrackId) >= 0;
}

int AudioPlayer::GetPlayingCount() const
{
    if (!m_bOpen) return 0;
    int n = static_cast<int>(m_vecPending.size());
    for (size_t i = 0; i < m_vecChannelTrack.size(); ++i)
        if (m_vecChannelTrack[i] != 0 && Mix_Playing(static_cast<int>(i))) ++n;
    return n;
}

void AudioPlayer::Shutdown()
{
    if (m_bOpen)
    {
        Mix_HaltChannel(-1);
        for (auto& [strPath, pChunk] : m_mapChunks)
            if (pChunk) Mix_FreeChunk(pChunk);
        Mix_CloseAudio();
        Mix_Quit();
        if (m_bOwnsAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    m_mapChunks.clear();
    m_vecChannelTrack.clear();
    m_vecPending.clear();
    m_bOpen = false;
    m_bOpenFailed = false;
    m_bOwnsAudioSubsystem = false;
    m_bPaused = false;
}
