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
// Encoded files at least this long (the music loops; effects are a few kilobytes) are streamed, not decoded whole.
constexpr size_t kStreamFromBytes = 48 * 1024;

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

AudioPlayer::Sound* AudioPlayer::Load(const std::string& strPath, bool bBackground)
{
    auto itName = m_mapByName.find(strPath);
    if (itName != m_mapByName.end()) return itName->second;

    Sound* pResult = nullptr;
    const std::string strFull = FileUtils::GetInstance().FullPathForFilename(strPath);
    auto itSound = strFull.empty() ? m_mapSounds.end() : m_mapSounds.find(strFull);
    if (strFull.empty())
        LOG_WARN(kTag, "sound file %s not found", strPath.c_str());
    else if (itSound != m_mapSounds.end())
        pResult = &itSound->second; // another name for a file already loaded
    else
    {
        Sound sound;
        sound.m_strFullPath = strFull;
        sound.m_vecData = FileUtils::GetInstance().GetDataFromFile(strFull);
        if (sound.m_vecData.empty())
            LOG_WARN(kTag, "sound file %s cannot be decoded: empty file", strFull.c_str());
        else if (sound.m_vecData.size() >= kStreamFromBytes)
        {
            // Opening reads the headers only; the samples are decoded while they play.
            std::lock_guard<std::mutex> lock(m_mutexMixerLoad);
            SDL_RWops* pRw = SDL_RWFromConstMem(sound.m_vecData.data(), static_cast<int>(sound.m_vecData.size()));
            sound.m_pMusic = pRw ? Mix_LoadMUS_RW(pRw, 1) : nullptr;
            if (!sound.m_pMusic)
                LOG_WARN(kTag, "sound file %s cannot be decoded: %s", strFull.c_str(), Mix_GetError());
        }
        else if (!bBackground)
            DecodeChunk(sound); // logs when it fails
        // The stream and the decoder read the bytes where they are: the vector's buffer moves with the Sound.
        const bool bQueue = bBackground && !sound.m_vecData.empty() && !sound.m_pMusic;
        if (sound.m_pChunk || sound.m_pMusic || bQueue)
        {
            pResult = &m_mapSounds.emplace(strFull, std::move(sound)).first->second;
            if (bQueue) QueueDecode(*pResult);
        }
    }
    // Unusable names are remembered too, so a missing click sound logs once, not on every button press.
    m_mapByName[strPath] = pResult;
    return pResult;
}

AudioPlayer::DecodeResult AudioPlayer::DecodeBytes(const std::vector<uint8_t>& vecData)
{
    DecodeResult result;
    std::lock_guard<std::mutex> lock(m_mutexMixerLoad);
    SDL_RWops* pRw = SDL_RWFromConstMem(vecData.data(), static_cast<int>(vecData.size()));
    if (pRw) result.pChunk = Mix_LoadWAV_RW(pRw, 1); // decodes fully
    if (!result.pChunk) result.strError = Mix_GetError();
    return result;
}

void AudioPlayer::QueueDecode(Sound& sound)
{
    std::packaged_task<DecodeResult()> task([this, pData = &sound.m_vecData] { return DecodeBytes(*pData); });
    sound.m_futureChunk = task.get_future();
    {
        std::lock_guard<std::mutex> lock(m_mutexDecode);
        m_queueDecode.push_back(std::move(task));
    }
    if (!m_pDecoder)
    {
        m_bStopDecoder = false;
        m_pDecoder = SDL_CreateThread(
            [](void* pPlayer) -> int
            {
                static_cast<AudioPlayer*>(pPlayer)->DecoderLoop();
                return 0;
            },
            "audio-decode", this);
        if (!m_pDecoder)
        {
            // Decode here and now instead; the future then already holds its result.
            LOG_WARN(kTag, "no decoder thread (%s); decoding %s now", SDL_GetError(), sound.m_strFullPath.c_str());
            std::packaged_task<DecodeResult()> task;
            {
                std::lock_guard<std::mutex> lock(m_mutexDecode);
                task = std::move(m_queueDecode.back());
                m_queueDecode.pop_back();
            }
            task();
            return;
        }
    }
    m_cvDecode.notify_one();
}

void AudioPlayer::DecoderLoop()
{
    for (;;)
    {
        std::packaged_task<DecodeResult()> task;
        {
            std::unique_lock<std::mutex> lock(m_mutexDecode);
            m_cvDecode.wait(lock, [this] { return m_bStopDecoder || !m_queueDecode.empty(); });
            if (m_queueDecode.empty()) return; // asked to stop, and nothing left to decode
            task = std::move(m_queueDecode.front());
            m_queueDecode.pop_front();
        }
        task();
    }
}

void AudioPlayer::StopDecoder()
{
    if (!m_pDecoder) return;
    {
        std::lock_guard<std::mutex> lock(m_mutexDecode);
        m_bStopDecoder = true; // the queue is still worked off: every waiting future gets its result
    }
    m_cvDecode.notify_one();
    SDL_WaitThread(m_pDecoder, nullptr);
    m_pDecoder = nullptr;
}

Mix_Chunk* AudioPlayer::DecodeChunk(Sound& sound)
{
    if (sound.m_pChunk || sound.m_bDecodeFailed) return sound.m_pChunk;
    DecodeResult result = sound.m_futureChunk.valid() ? sound.m_futureChunk.get() : DecodeBytes(sound.m_vecData);
    sound.m_futureChunk = {};
    sound.m_pChunk = result.pChunk;
    if (!sound.m_pChunk)
    {
        // For a long file whose stream opened, this is logged once and the stream stays usable.
        LOG_WARN(kTag, "sound file %s cannot be decoded: %s", sound.m_strFullPath.c_str(), result.strError.c_str());
        sound.m_bDecodeFailed = true;
    }
    else if (!sound.m_pMusic)
    {
        sound.m_vecData.clear(); // decoded and not streamed: the bytes are not needed any more
        sound.m_vecData.shrink_to_fit();
    }
    return sound.m_pChunk;
}

void AudioPlayer::Preload(const std::string& strPath, std::function<void(bool)> fnDone)
{
    const bool bOk = EnsureOpen() && Load(strPath, !fnDone) != nullptr;
    if (fnDone) fnDone(bOk);
}

int AudioPlayer::Play(const std::string& strPath, bool bLoop, float fVolume)
{
    if (!EnsureOpen()) return -1;
    Sound* pSound = Load(strPath, false);
    if (!pSound) return -1;
    // A short file whose background decode failed: logged once by DecodeChunk, silent afterwards.
    if (!pSound->m_pMusic && !DecodeChunk(*pSound)) return -1;

    const float fClamped = std::isnan(fVolume) ? 1.0f : std::clamp(fVolume, 0.0f, 1.0f);
    const int nVolume = static_cast<int>(std::lround(fClamped * MIX_MAX_VOLUME));
    const int nTrackId = m_nNextTrackId;
    if (m_bPaused)
        m_vecPending.push_back(PendingTrack{nTrackId, pSound, bLoop, nVolume});
    else if (!StartTrack(*pSound, bLoop, nVolume, nTrackId))
    {
        LOG_WARN(kTag, "cannot play %s: %s", strPath.c_str(), Mix_GetError());
        return -1;
    }
    m_nNextTrackId = m_nNextTrackId == INT_MAX ? 1 : m_nNextTrackId + 1;
    return nTrackId;
}

bool AudioPlayer::IsStreamBusy() const
{
    return m_nStreamTrack != 0 && Mix_PlayingMusic();
}

bool AudioPlayer::StartTrack(Sound& sound, bool bLoop, int nVolume, int nTrackId)
{
    if (sound.m_pMusic && !IsStreamBusy())
    {
        // The stream loops by seeking inside the decoder, so the loop point has no gap.
        Mix_VolumeMusic(nVolume);
        if (Mix_PlayMusic(sound.m_pMusic, bLoop ? -1 : 1) == 0)
        {
            m_nStreamTrack = nTrackId;
            return true;
        }
        LOG_WARN(kTag, "cannot stream %s (%s); decoding it instead", sound.m_strFullPath.c_str(), Mix_GetError());
    }
    Mix_Chunk* pChunk = DecodeChunk(sound);
    return pChunk && StartOnChannel(pChunk, bLoop, nVolume, nTrackId) >= 0;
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
    if (nChannel < 0)
    {
        // Still none (a burst of effects, or a headless run whose game time outruns the mixer): the oldest effect
        // (the lowest track id; loops never give way) ends early, so the newest is heard and nothing floods the log.
        m_vecChannelLoops.resize(m_vecChannelTrack.size(), false);
        size_t nOldest = m_vecChannelTrack.size();
        for (size_t i = 0; i < m_vecChannelTrack.size(); ++i)
            if (m_vecChannelTrack[i] != 0 && !m_vecChannelLoops[i] &&
                (nOldest == m_vecChannelTrack.size() || m_vecChannelTrack[i] < m_vecChannelTrack[nOldest]))
                nOldest = i;
        if (nOldest < m_vecChannelTrack.size())
        {
            Mix_HaltChannel(static_cast<int>(nOldest));
            m_vecChannelTrack[nOldest] = 0;
            nChannel = Mix_PlayChannel(static_cast<int>(nOldest), pChunk, bLoop ? -1 : 0);
        }
    }
    if (nChannel < 0) return -1;
    if (static_cast<size_t>(nChannel) >= m_vecChannelTrack.size())
        m_vecChannelTrack.resize(static_cast<size_t>(nChannel) + 1, 0);
    // The first mixed samples may already use the old channel volume; at most a few milliseconds.
    Mix_Volume(nChannel, nVolume);
    m_vecChannelTrack[static_cast<size_t>(nChannel)] = nTrackId;
    m_vecChannelLoops.resize(m_vecChannelTrack.size(), false);
    m_vecChannelLoops[static_cast<size_t>(nChannel)] = bLoop;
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
    if (m_bOpen && nTrackId > 0 && nTrackId == m_nStreamTrack)
    {
        Mix_HaltMusic();
        m_nStreamTrack = 0;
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
    Mix_HaltMusic();
    m_nStreamTrack = 0;
    Mix_HaltChannel(-1);
    std::fill(m_vecChannelTrack.begin(), m_vecChannelTrack.end(), 0);
}

void AudioPlayer::PauseAll()
{
    m_bPaused = true;
    if (!m_bOpen) return;
    Mix_Pause(-1);
    Mix_PauseMusic();
}

void AudioPlayer::ResumeAll()
{
    if (!m_bPaused) return;
    m_bPaused = false;
    if (!m_bOpen) return;
    Mix_Resume(-1);
    Mix_ResumeMusic();
    std::vector<PendingTrack> vecPending;
    vecPending.swap(m_vecPending);
    for (const PendingTrack& track : vecPending)
        if (!StartTrack(*track.m_pSound, track.m_bLoop, track.m_nVolume, track.m_nTrackId))
            LOG_WARN(kTag, "cannot start a track held while paused: %s", Mix_GetError());
}

bool AudioPlayer::IsPlaying(int nTrackId) const
{
    for (const PendingTrack& track : m_vecPending)
        if (track.m_nTrackId == nTrackId) return true;
    if (m_bOpen && nTrackId > 0 && nTrackId == m_nStreamTrack) return Mix_PlayingMusic() != 0;
    return FindChannel(nTrackId) >= 0;
}

int AudioPlayer::GetPlayingCount() const
{
    if (!m_bOpen) return 0;
    int n = static_cast<int>(m_vecPending.size()) + (IsStreamBusy() ? 1 : 0);
    for (size_t i = 0; i < m_vecChannelTrack.size(); ++i)
        if (m_vecChannelTrack[i] != 0 && Mix_Playing(static_cast<int>(i))) ++n;
    return n;
}

void AudioPlayer::Shutdown()
{
    StopDecoder();
    for (auto& [strPath, sound] : m_mapSounds)
        if (sound.m_futureChunk.valid()) sound.m_pChunk = sound.m_futureChunk.get().pChunk; // freed below
    if (m_bOpen)
    {
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
        for (auto& [strPath, sound] : m_mapSounds)
        {
            if (sound.m_pMusic) Mix_FreeMusic(sound.m_pMusic);
            if (sound.m_pChunk) Mix_FreeChunk(sound.m_pChunk);
        }
        Mix_CloseAudio();
        Mix_Quit();
        if (m_bOwnsAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    m_mapSounds.clear();
    m_mapByName.clear();
    m_nStreamTrack = 0;
    m_vecChannelTrack.clear();
    m_vecPending.clear();
    m_bOpen = false;
    m_bOpenFailed = false;
    m_bOwnsAudioSubsystem = false;
    m_bPaused = false;
}
