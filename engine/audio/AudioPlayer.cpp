#include "engine/audio/AudioPlayer.h"

#include "engine/audio/OggVorbisStream.h"
#include "engine/core/Log.h"
#include "engine/platform/WorkerThread.h"
#include "engine/store/FileUtils.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/eventloop.h>
#else
#include <AL/alext.h>
#endif

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <system_error>

namespace
{
constexpr const char* kTag = "AudioPlayer";
// alcDevicePauseSOFT and alcDeviceResumeSOFT (ALC_SOFT_pause_device), typed here: Emscripten's headers name the
// extension's functions but not their pointer types.
using DeviceCall = void (*)(ALCdevice*);
// Per stream: four buffers of a quarter second each, refilled every fifth of a second, keep at least half a second
// queued however late a refill comes.
constexpr int kStreamBuffers = 4;
constexpr int kStreamBufferDivisor = 4; // a buffer holds rate / this frames
constexpr auto kRefillPeriod = std::chrono::milliseconds(200);
// The device the player renders itself when no real one opens: mono at a low rate, since nobody hears it.
constexpr int kSilentRate = 8000;

using TrackClock = std::chrono::steady_clock;

ALenum FormatOf(int nChannels)
{
    return nChannels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

#ifdef __EMSCRIPTEN__
// Emscripten's OpenAL sends every mono source through a Web Audio PannerNode of its own, which at the listener's
// position only pans it to the centre, 1/sqrt(2) to each side, and costs the browser's audio thread as much again
// as the rest of a still menu's music. Unspatialized, Web Audio copies mono to both sides at full gain: the source
// then takes the centre pan's gain itself, so that what is heard stays the same.
constexpr float kCentrePanGain = 0.70710678f;

// 0 when this OpenAL cannot turn spatialization off.
ALenum SpatializeParameter()
{
    static const ALenum s_nSpatialize = alGetEnumValue("AL_SOURCE_SPATIALIZE_SOFT");
    return s_nSpatialize;
}
#endif

ALint SourceState(ALuint nSource)
{
    ALint nState = AL_STOPPED;
    alGetSourcei(nSource, AL_SOURCE_STATE, &nState);
    return nState;
}
} // namespace

struct AudioPlayer::Stream
{
    OggVorbisStream m_decoder;
    std::string m_strFullPath;
    ALuint m_aBuffers[kStreamBuffers] = {};
    std::vector<ALuint> m_vecFree; // buffers not queued on the source
    std::vector<int16_t> m_vecScratch;
    bool m_bEnded = false; // a one-shot whose last samples are queued, or a stream that broke
};

AudioPlayer& AudioPlayer::GetInstance()
{
    static AudioPlayer s_instance;
    return s_instance;
}

AudioPlayer::~AudioPlayer()
{
    StopStreamer();
    StopDecoder();
}

bool AudioPlayer::OpenContext(ALCdevice* pDevice, const ALCint* pAttributes)
{
    m_pContext = alcCreateContext(pDevice, pAttributes);
    if (!m_pContext || !alcMakeContextCurrent(m_pContext))
    {
        if (m_pContext) alcDestroyContext(m_pContext);
        m_pContext = nullptr;
        return false;
    }
    m_pDevice = pDevice;
    m_bOpen = true;
    StartStreamer();
    return true;
}

bool AudioPlayer::EnsureOpen()
{
    if (m_bOpen) return true;
    if (m_bOpenFailed || m_bHeld) return false;

    if (ALCdevice* pDevice = alcOpenDevice(nullptr))
    {
        const ALCint* pAttributes = nullptr;
#ifndef __EMSCRIPTEN__
        // OpenAL Soft's output limiter costs its mixer thread about as much as all the rest of the mixing of a
        // still menu's music; the game's sounds are made to sum below full scale without it.
        const ALCint aNoLimiter[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
        if (alcIsExtensionPresent(pDevice, "ALC_SOFT_output_limiter")) pAttributes = aNoLimiter;
#endif
        if (OpenContext(pDevice, pAttributes))
        {
            m_bOwnsDevice = true;
            return true;
        }
        alcCloseDevice(pDevice);
    }
#ifndef __EMSCRIPTEN__
    // A machine without a sound card: keep the game's behaviour identical, just silent.
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
    {
        auto fnOpen =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        ALCdevice* pDevice = fnOpen ? fnOpen(nullptr) : nullptr;
        const ALCint aAttributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                      ALC_MONO_SOFT,
                                      ALC_FORMAT_TYPE_SOFT,
                                      ALC_SHORT_SOFT,
                                      ALC_FREQUENCY,
                                      kSilentRate,
                                      0};
        if (pDevice)
        {
            m_bRendersItself = true;
            if (OpenContext(pDevice, aAttributes))
            {
                m_bOwnsDevice = true;
                LOG_WARN(kTag, "no audio device opens; playing silently");
                return true;
            }
            m_bRendersItself = false;
            alcCloseDevice(pDevice);
        }
    }
#endif
    LOG_ERROR(kTag, "no audio device opens; sounds are off");
    m_bOpenFailed = true;
    return false;
}

bool AudioPlayer::OpenOnDevice(ALCdevice* pDevice, const ALCint* pAttributes)
{
    Shutdown();
    std::lock_guard<std::recursive_mutex> lock(m_mutexVoices);
    if (!pDevice || !OpenContext(pDevice, pAttributes)) return false;
    m_bOwnsDevice = false;
    return true;
}

void AudioPlayer::HoldDevice()
{
    m_bHeld = true;
}

void AudioPlayer::AllowDevice()
{
    if (!m_bHeld) return;
    m_bHeld = false;
    std::lock_guard<std::recursive_mutex> lock(m_mutexVoices);
    if (!EnsureOpen() || m_bPaused) return;
    std::vector<PendingTrack> vecPending;
    vecPending.swap(m_vecPending);
    for (const PendingTrack& track : vecPending)
        StartTrack(*track.m_pSound, track.m_bLoop, track.m_fVolume, track.m_nTrackId);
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
        bool bUsable = false;
        if (sound.m_vecData.empty())
            LOG_WARN(kTag, "sound file %s cannot be decoded: empty file", strFull.c_str());
        else if (!bBackground)
            bUsable = TakeDecoded(sound); // logs when it fails
        else
            bUsable = true; // decoded on the decoder thread, below
        // The decoder and the streams read the bytes where they are: the vector's buffer moves with the Sound.
        if (bUsable)
        {
            pResult = &m_mapSounds.emplace(strFull, std::move(sound)).first->second;
            if (bBackground) QueueDecode(*pResult);
        }
    }
    // Unusable names are remembered too, so a missing click sound logs once, not on every button press.
    m_mapByName[strPath] = pResult;
    return pResult;
}

AudioPlayer::DecodeResult AudioPlayer::DecodeBytes(const std::vector<uint8_t>& vecData, bool bWhole)
{
    DecodeResult result;
    // A file that goes on past the streaming length is long: its samples are let go again, each track decodes its
    // own while it plays. (Ogg tells its length only at its end, which the decoder does not seek to.)
    const int nStreamFrom = bWhole ? OggVorbisStream::kMaxDecodedSeconds : kStreamFromSeconds;
    auto pSound = std::make_shared<DecodedSound>();
    if (!OggVorbisStream::DecodeAll(vecData.data(), vecData.size(), *pSound, result.strError, nStreamFrom))
        return result;
    if (pSound->m_bComplete)
        result.pSound = std::move(pSound);
    else
        result.bStream = true;
    return result;
}

void AudioPlayer::QueueDecode(Sound& sound)
{
    std::packaged_task<DecodeResult()> task([this, pData = &sound.m_vecData, bWhole = m_bLoopsWhole]
                                            { return DecodeBytes(*pData, bWhole); });
    sound.m_futureDecoded = task.get_future();
    {
        std::lock_guard<std::mutex> lock(m_mutexDecode);
        m_queueDecode.push_back(std::move(task));
    }
    if (!m_threadDecoder.joinable())
    {
        m_bStopDecoder = false;
        try
        {
            m_threadDecoder = std::thread(
                [this]
                {
                    WorkerThread::Begin("audio-decode");
                    DecoderLoop();
                });
        }
        catch (const std::system_error& error)
        {
            // Decode here and now instead; the future then already holds its result.
            LOG_WARN(kTag, "no decoder thread (%s); decoding %s now", error.what(), sound.m_strFullPath.c_str());
            std::packaged_task<DecodeResult()> taskNow;
            {
                std::lock_guard<std::mutex> lock(m_mutexDecode);
                taskNow = std::move(m_queueDecode.back());
                m_queueDecode.pop_back();
            }
            taskNow();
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
    if (!m_threadDecoder.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutexDecode);
        m_bStopDecoder = true; // the queue is still worked off: every waiting future gets its result
    }
    m_cvDecode.notify_one();
    m_threadDecoder.join();
}

bool AudioPlayer::TakeDecoded(Sound& sound)
{
    if (sound.m_bStream || sound.m_pDecoded || sound.m_nBuffer) return true;
    if (sound.m_bDecodeFailed) return false;
    DecodeResult result =
        sound.m_futureDecoded.valid() ? sound.m_futureDecoded.get() : DecodeBytes(sound.m_vecData, m_bLoopsWhole);
    sound.m_futureDecoded = {};
    if (result.bStream)
    {
        sound.m_bStream = true;
        return true;
    }
    if (!result.pSound)
    {
        LOG_WARN(kTag, "sound file %s cannot be decoded: %s", sound.m_strFullPath.c_str(), result.strError.c_str());
        sound.m_bDecodeFailed = true;
        return false;
    }
    sound.m_pDecoded = std::move(result.pSound);
    sound.m_vecData.clear(); // decoded and not streamed: the bytes are not needed any more
    sound.m_vecData.shrink_to_fit();
    return true;
}

ALuint AudioPlayer::BufferOf(Sound& sound)
{
    if (sound.m_nBuffer || !TakeDecoded(sound) || !sound.m_pDecoded) return sound.m_nBuffer;
    const DecodedSound& decoded = *sound.m_pDecoded;
    alGetError();
    alGenBuffers(1, &sound.m_nBuffer);
    alBufferData(sound.m_nBuffer, FormatOf(decoded.m_nChannels), decoded.m_vecSamples.data(),
                 static_cast<ALsizei>(decoded.m_vecSamples.size() * sizeof(int16_t)), decoded.m_nRate);
    if (const ALenum nError = alGetError(); nError != AL_NO_ERROR)
    {
        LOG_WARN(kTag, "sound file %s cannot be played: OpenAL error 0x%x", sound.m_strFullPath.c_str(), nError);
        if (sound.m_nBuffer) alDeleteBuffers(1, &sound.m_nBuffer);
        sound.m_nBuffer = 0;
        sound.m_bDecodeFailed = true;
    }
    sound.m_pDecoded.reset();
    return sound.m_nBuffer;
}

bool AudioPlayer::IsComing(const std::string& strPath) const
{
    return m_mapByName.count(strPath) == 0 && FileUtils::GetInstance().IsOnItsWay(strPath);
}

void AudioPlayer::Preload(const std::string& strPath, std::function<void(bool)> fnDone)
{
    bool bOk = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutexVoices);
        // A file on its way is loaded when it is played, once it is in.
        bOk = (m_bHeld || EnsureOpen()) && (IsComing(strPath) || Load(strPath, !fnDone) != nullptr);
    }
    if (fnDone) fnDone(bOk);
}

void AudioPlayer::StartOrHold(Sound& sound, bool bLoop, float fVolume, int nTrackId)
{
    if (m_bPaused || m_bHeld)
    {
        // An effect nobody may hear yet is over at once; a loop waits for the device.
        if (bLoop || !m_bHeld) m_vecPending.push_back(PendingTrack{nTrackId, &sound, bLoop, fVolume});
    }
    else
        StartTrack(sound, bLoop, fVolume, nTrackId); // logs when it cannot
}

int AudioPlayer::Play(const std::string& strPath, bool bLoop, float fVolume)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexVoices);
    if (!m_bHeld && !EnsureOpen()) return -1;
    const float fClamped = std::isnan(fVolume) ? 1.0f : std::clamp(fVolume, 0.0f, 1.0f);
    const int nTrackId = m_nNextTrackId;
    if (IsComing(strPath))
    {
        // Music may start late; an effect is only worth its moment.
        if (!bLoop) return -1;
        m_vecWaiting.push_back(WaitingTrack{nTrackId, strPath, fClamped});
        m_nNextTrackId = m_nNextTrackId == INT_MAX ? 1 : m_nNextTrackId + 1;
        return nTrackId;
    }
    // Decoded whole, a loop is not waited for: it starts when its decode is done.
    Sound* pSound = Load(strPath, m_bLoopsWhole && bLoop);
    if (!pSound) return -1;
    if (m_bLoopsWhole && bLoop && !IsDecodeDone(*pSound))
    {
        m_vecWaiting.push_back(WaitingTrack{nTrackId, strPath, fClamped});
        m_nNextTrackId = m_nNextTrackId == INT_MAX ? 1 : m_nNextTrackId + 1;
        StartStreamer();
        m_cvStreamer.notify_one();
        return nTrackId;
    }
    // A file whose background decode failed: logged once, silent afterwards.
    if (!TakeDecoded(*pSound)) return -1;
    if (m_bPaused || m_bHeld)
        StartOrHold(*pSound, bLoop, fClamped, nTrackId);
    else if (!StartTrack(*pSound, bLoop, fClamped, nTrackId))
        return -1; // logged
    m_nNextTrackId = m_nNextTrackId == INT_MAX ? 1 : m_nNextTrackId + 1;
    return nTrackId;
}

bool AudioPlayer::IsDecodeDone(const Sound& sound)
{
    return !sound.m_futureDecoded.valid() ||
           sound.m_futureDecoded.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void AudioPlayer::FileArrived()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexVoices);
    StartWaitingTracks();
    StartStreamer(); // a loop decoded whole may now wait for its decode
}

void AudioPlayer::StartWaitingTracks()
{
    if (m_vecWaiting.empty()) return;
    std::vector<WaitingTrack> vecWaiting;
    vecWaiting.swap(m_vecWaiting);
    for (WaitingTrack& track : vecWaiting)
    {
        if (IsComing(track.m_strPath))
        {
            m_vecWaiting.push_back(std::move(track)); // its file is still coming
            continue;
        }
        // Logs a file that did not come or does not decode. Decoded whole, a loop is decoded in the background.
        Sound* pSound = Load(track.m_strPath, m_bLoopsWhole);
        if (pSound && !IsDecodeDone(*pSound))
            m_vecWaiting.push_back(std::move(track));
        else if (pSound && TakeDecoded(*pSound))
            StartOrHold(*pSound, true, track.m_fVolume, track.m_nTrackId);
    }
}

bool AudioPlayer::HasStreamerWork() const
{
    for (const Voice& voice : m_vecVoices)
        if (voice.m_nTrackId != 0 && voice.m_pStream) return true;
    for (const WaitingTrack& track : m_vecWaiting)
        if (!IsComing(track.m_strPath)) return true;
    return false;
}

AudioPlayer::Voice* AudioPlayer::TakeVoice()
{
    for (Voice& voice : m_vecVoices)
        if (voice.m_nTrackId == 0) return &voice;
    for (Voice& voice : m_vecVoices)
        if (!IsVoiceSounding(voice))
        {
            FreeVoice(voice);
            return &voice;
        }
    if (m_vecVoices.size() < static_cast<size_t>(kMaxSources))
    {
        alGetError();
        ALuint nSource = 0;
        alGenSources(1, &nSource);
        if (alGetError() == AL_NO_ERROR)
        {
#ifdef __EMSCRIPTEN__
            if (SpatializeParameter() != 0) alSourcei(nSource, SpatializeParameter(), AL_FALSE);
#endif
            m_vecVoices.push_back(Voice{nSource, 0, false, nullptr});
            return &m_vecVoices.back();
        }
    }
    // Every source sounds (a burst of effects, or a headless run whose game time outruns the mixer): the oldest
    // one-shot (the lowest track id; loops never give way) ends early, so the newest is heard and nothing floods
    // the log.
    Voice* pOldest = nullptr;
    for (Voice& voice : m_vecVoices)
        if (!voice.m_bLoop && (!pOldest || voice.m_nTrackId < pOldest->m_nTrackId)) pOldest = &voice;
    if (pOldest) FreeVoice(*pOldest);
    return pOldest;
}

void AudioPlayer::FreeVoice(Voice& voice)
{
    alSourceStop(voice.m_nSource);
    alSourcei(voice.m_nSource, AL_BUFFER, 0); // also unqueues a stream's buffers
    if (voice.m_pStream) alDeleteBuffers(kStreamBuffers, voice.m_pStream->m_aBuffers);
    voice.m_pStream.reset();
    voice.m_nTrackId = 0;
    voice.m_bLoop = false;
}

bool AudioPlayer::StartTrack(Sound& sound, bool bLoop, float fVolume, int nTrackId)
{
    ALuint nBuffer = 0;
    auto pStream = std::make_unique<Stream>();
    std::string strError;
    if (sound.m_bStream)
    {
        if (!pStream->m_decoder.Open(sound.m_vecData.data(), sound.m_vecData.size(), strError))
        {
            LOG_WARN(kTag, "cannot stream %s: %s", sound.m_strFullPath.c_str(), strError.c_str());
            return false;
        }
        pStream->m_strFullPath = sound.m_strFullPath;
    }
    else if ((nBuffer = BufferOf(sound)) == 0)
        return false; // logged

    Voice* pVoice = TakeVoice();
    if (!pVoice)
    {
        LOG_WARN(kTag, "cannot play %s: no OpenAL source", sound.m_strFullPath.c_str());
        return false;
    }
    const ALuint nSource = pVoice->m_nSource;
#ifdef __EMSCRIPTEN__
    ALint nChannels = 2;
    if (sound.m_bStream)
        nChannels = pStream->m_decoder.GetChannels();
    else
        alGetBufferi(nBuffer, AL_CHANNELS, &nChannels);
    if (nChannels == 1 && SpatializeParameter() != 0) fVolume *= kCentrePanGain;
#endif
    alSourcef(nSource, AL_GAIN, fVolume);
    pVoice->m_nTrackId = nTrackId;
    pVoice->m_bLoop = bLoop;
    if (!sound.m_bStream)
    {
        alSourcei(nSource, AL_LOOPING, bLoop ? AL_TRUE : AL_FALSE);
        alSourcei(nSource, AL_BUFFER, static_cast<ALint>(nBuffer));
        alSourcePlay(nSource);
        return true;
    }
    // A stream loops inside its decoder: a looping source would play its queue over again instead.
    alSourcei(nSource, AL_LOOPING, AL_FALSE);
    alGenBuffers(kStreamBuffers, pStream->m_aBuffers);
    pStream->m_vecFree.assign(std::begin(pStream->m_aBuffers), std::end(pStream->m_aBuffers));
    pVoice->m_pStream = std::move(pStream);
    RefillStream(*pVoice);
    StartStreamer();
    m_cvStreamer.notify_one();
    return true;
}

bool AudioPlayer::RefillStream(Voice& voice)
{
    Stream& stream = *voice.m_pStream;
    const ALuint nSource = voice.m_nSource;
    ALint nProcessed = 0;
    alGetSourcei(nSource, AL_BUFFERS_PROCESSED, &nProcessed);
    for (; nProcessed > 0; --nProcessed)
    {
        ALuint nBuffer = 0;
        alSourceUnqueueBuffers(nSource, 1, &nBuffer);
        stream.m_vecFree.push_back(nBuffer);
    }
    OggVorbisStream& decoder = stream.m_decoder;
    const int nChannels = decoder.GetChannels();
    const int nFrames = std::max(1, decoder.GetRate() / kStreamBufferDivisor);
    stream.m_vecScratch.resize(static_cast<size_t>(nFrames) * static_cast<size_t>(nChannels));
    while (!stream.m_bEnded && !stream.m_vecFree.empty())
    {
        int nDone = 0;
        bool bRewound = false;
        std::string strError;
        while (nDone < nFrames)
        {
            const int nGot = decoder.Read(stream.m_vecScratch.data() + static_cast<size_t>(nDone) * nChannels,
                                          nFrames - nDone, strError);
            if (nGot < 0)
            {
                LOG_WARN(kTag, "sound file %s breaks off while playing: %s", stream.m_strFullPath.c_str(),
                         strError.c_str());
                stream.m_bEnded = true;
                break;
            }
            if (nGot > 0)
            {
                nDone += nGot;
                bRewound = false;
                continue;
            }
            // The end: a loop goes on from the start (twice in a row means there is nothing to loop).
            if (!voice.m_bLoop || bRewound || !decoder.Rewind())
            {
                stream.m_bEnded = true;
                break;
            }
            bRewound = true;
        }
        if (nDone == 0) break;
        const ALuint nBuffer = stream.m_vecFree.back();
        stream.m_vecFree.pop_back();
        alBufferData(nBuffer, FormatOf(nChannels), stream.m_vecScratch.data(),
                     static_cast<ALsizei>(static_cast<size_t>(nDone) * nChannels * sizeof(int16_t)), decoder.GetRate());
        alSourceQueueBuffers(nSource, 1, &nBuffer);
    }
    ALint nQueued = 0;
    alGetSourcei(nSource, AL_BUFFERS_QUEUED, &nQueued);
    const ALint nState = SourceState(nSource);
    // The first start, or a source that ran dry because a refill came late: it plays on from what is queued.
    if (nState != AL_PLAYING && nState != AL_PAUSED && nQueued > 0 && !m_bPaused) alSourcePlay(nSource);
    return !(stream.m_bEnded && nQueued == 0);
}

void AudioPlayer::RefillAll()
{
    for (Voice& voice : m_vecVoices)
        if (voice.m_nTrackId != 0 && voice.m_pStream && !RefillStream(voice)) FreeVoice(voice); // played out
}

bool AudioPlayer::IsVoiceSounding(const Voice& voice) const
{
    if (voice.m_nTrackId == 0) return false;
    const ALint nState = SourceState(voice.m_nSource);
    if (nState == AL_PLAYING || nState == AL_PAUSED) return true;
    // A stream that ran dry still sounds until its decoder is through; the streamer starts it again.
    return voice.m_pStream && !voice.m_pStream->m_bEnded;
}

const AudioPlayer::Voice* AudioPlayer::FindVoice(int nTrackId) const
{
    if (nTrackId <= 0) return nullptr;
    for (const Voice& voice : m_vecVoices)
        if (voice.m_nTrackId == nTrackId) return &voice;
    return nullptr;
}

void AudioPlayer::StartStreamer()
{
#ifdef __EMSCRIPTEN__
    // OpenAL in the browser is the page thread's: the refills run there, on a timer, which stops when nothing
    // streams or waits for its decode (a page with nothing to do sleeps).
    if (m_nWebTimer == 0 && m_bOpen && HasStreamerWork())
        m_nWebTimer = static_cast<int>(emscripten_set_interval(
            [](void* pPlayer)
            {
                AudioPlayer& player = *static_cast<AudioPlayer*>(pPlayer);
                std::lock_guard<std::recursive_mutex> lock(player.m_mutexVoices);
                if (player.m_bOpen)
                {
                    player.RefillAll();
                    player.StartWaitingTracks();
                }
                if (!player.m_bOpen || !player.HasStreamerWork()) player.StopStreamer();
            },
            std::chrono::duration<double, std::milli>(kRefillPeriod).count(), this));
#else
    // Started with the device: whether it renders the device itself is known only then.
    if (!m_bOpen || m_threadStreamer.joinable()) return;
    m_bStopStreamer = false;
    try
    {
        m_threadStreamer = std::thread(
            [this]
            {
                WorkerThread::Begin("audio-stream");
                StreamerLoop();
            });
    }
    catch (const std::system_error& error)
    {
        LOG_WARN(kTag, "no streaming thread (%s); music may stop", error.what());
    }
#endif
}

void AudioPlayer::StopStreamer()
{
#ifdef __EMSCRIPTEN__
    if (m_nWebTimer != 0) emscripten_clear_interval(m_nWebTimer);
    m_nWebTimer = 0;
#else
    if (!m_threadStreamer.joinable()) return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutexVoices);
        m_bStopStreamer = true;
    }
    m_cvStreamer.notify_one();
    m_threadStreamer.join();
#endif
}

void AudioPlayer::StreamerLoop()
{
#ifndef __EMSCRIPTEN__
    std::unique_lock<std::recursive_mutex> lock(m_mutexVoices);
    auto fnRender = m_bRendersItself
                        ? reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(m_pDevice, "alcRenderSamplesSOFT"))
                        : nullptr;
    std::vector<int16_t> vecSilent;
    TrackClock::time_point tRendered = TrackClock::now();
    while (!m_bStopStreamer)
    {
        if (fnRender)
        {
            // Nobody hears this device: it is rendered only so that the sources move at the real rate.
            const TrackClock::time_point tNow = TrackClock::now();
            const auto nFrames =
                std::chrono::duration_cast<std::chrono::microseconds>(tNow - tRendered).count() * kSilentRate / 1000000;
            vecSilent.resize(static_cast<size_t>(std::clamp<int64_t>(nFrames, 0, kSilentRate)));
            if (!vecSilent.empty()) fnRender(m_pDevice, vecSilent.data(), static_cast<ALCsizei>(vecSilent.size()));
            tRendered = tNow;
        }
        RefillAll();
        StartWaitingTracks();
        // With nothing to stream, no decode to wait for and nothing to render the thread sleeps until a stream
        // starts. (The decoder does not wake it: it must never wait for this lock, which a Play may hold while
        // it waits for the decoder.)
        if (HasStreamerWork() || fnRender)
            m_cvStreamer.wait_for(lock, kRefillPeriod);
        else
            m_cvStreamer.wait(lock);
    }
#endif
}

void AudioPlayer::Stop(int nTrackId)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexVoices);
    for (auto it = m_vecWaiting.begin(); it != m_vecWaiting.end(); ++it)
        if (it->m_nTrackId == nTrackId)
        {
            m_vecWaiting.erase(it);
            return;
        }
    for (auto it = m_vecPending.begin(); it != m_vecPending.end(); ++it)
        if (it->m_nTrackId == nTrackId)
        {
            m_vecPending.erase(it);
            return;
        }
    if (nTrackId <= 0) return;
    for (Voice& voice : m_vecVoices)
        if (voice.m_nTrackId == nTrackId) FreeVoice(voice);
}

void AudioPlayer::StopAll()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexVoices);
    m_vecPending.clear();
    m_vecWaiting.clear();
    for (Voice& voice : m_vecVoices)
        if (voice.m_nTrackId != 0) FreeVoice(voice);
}

void AudioPlayer::PauseAll()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexVoices);
    m_bPaused = true;
    for (Voice& voice : m_vecVoices)
        if (voice.m_nTrackId != 0 && SourceState(voice.m_nSource) == AL_PLAYING) alSourcePause(voice.m_nSource);
    // In the background the mixer itself rests too (a phone's battery; in a browser the audio context is
    // suspended, whose rendering thread otherwise runs on in silence); the sources' pause is what silences.
    if (m_bOpen && m_bOwnsDevice && !m_bRendersItself && alcIsExtensionPresent(m_pDevice, "ALC_SOFT_pause_device"))
        if (auto fnPause = reinterpret_cast<DeviceCall>(alcGetProcAddress(m_pDevice, "alcDevicePauseSOFT")))
            fnPause(m_pDevice);
}

void AudioPlayer::ResumeAll()
{
    if (!m_bPaused) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutexVoices);
    m_bPaused = false;
    if (!m_bOpen) return;
    if (m_bOwnsDevice && !m_bRendersItself && alcIsExtensionPresent(m_pDevice, "ALC_SOFT_pause_device"))
        if (auto fnResume = reinterpret_cast<DeviceCall>(alcGetProcAddress(m_pDevice, "alcDeviceResumeSOFT")))
            fnResume(m_pDevice);
    for (Voice& voice : m_vecVoices)
        if (voice.m_nTrackId != 0 && SourceState(voice.m_nSource) == AL_PAUSED) alSourcePlay(voice.m_nSource);
    RefillAll(); // a stream that ran dry while paused starts again
    std::vector<PendingTrack> vecPending;
    vecPending.swap(m_vecPending);
    for (const PendingTrack& track : vecPending)
        StartTrack(*track.m_pSound, track.m_bLoop, track.m_fVolume, track.m_nTrackId); // logs when it cannot
}

bool AudioPlayer::IsPlaying(int nTrackId) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexVoices);
    for (const PendingTrack& track : m_vecPending)
        if (track.m_nTrackId == nTrackId) return true;
    for (const WaitingTrack& track : m_vecWaiting)
        if (track.m_nTrackId == nTrackId) return true;
    const Voice* pVoice = FindVoice(nTrackId);
    return pVoice && IsVoiceSounding(*pVoice);
}

int AudioPlayer::GetPlayingCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexVoices);
    int n = static_cast<int>(m_vecPending.size() + m_vecWaiting.size());
    for (const Voice& voice : m_vecVoices)
        if (IsVoiceSounding(voice)) ++n;
    return n;
}

void AudioPlayer::Shutdown()
{
    StopStreamer();
    StopDecoder();
    std::lock_guard<std::recursive_mutex> lock(m_mutexVoices);
    for (auto& [strPath, sound] : m_mapSounds)
        if (sound.m_futureDecoded.valid()) sound.m_futureDecoded.get(); // freed with the sound
    if (m_bOpen)
    {
        for (Voice& voice : m_vecVoices)
        {
            FreeVoice(voice);
            alDeleteSources(1, &voice.m_nSource);
        }
        for (auto& [strPath, sound] : m_mapSounds)
            if (sound.m_nBuffer) alDeleteBuffers(1, &sound.m_nBuffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_pContext);
        if (m_bOwnsDevice) alcCloseDevice(m_pDevice);
    }
    m_vecVoices.clear();
    m_mapSounds.clear();
    m_mapByName.clear();
    m_vecPending.clear();
    m_vecWaiting.clear();
    m_pContext = nullptr;
    m_pDevice = nullptr;
    m_bOpen = false;
    m_bOpenFailed = false;
    m_bOwnsDevice = false;
    m_bRendersItself = false;
    m_bPaused = false;
}
