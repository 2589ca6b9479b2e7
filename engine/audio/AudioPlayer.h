#pragma once
// The audio player over SDL2_mixer: sounds by file name (looked up through FileUtils), each play a track with its
// own identifier.
//
// Short files (effects) are decoded into memory once (on Preload or their first Play) and played on mixer
// channels; channels are added as needed, so a click never cuts another sound short. Long files (the music loops)
// are only read and opened on Preload, and stream from memory when played: decoding a whole loop up front costs
// more launch time than everything else the audio does. The mixer streams one of them at a time; a long file asked
// for while the stream is busy is decoded then (once) and played on a channel like an effect, so any number of
// tracks can still sound together. Looped tracks run until Stop, StopAll or Shutdown.
//
// Failure: a missing or undecodable file gives one log line (the first time it is asked for) and Play returns -1;
// nothing crashes. When no audio device can be opened the player falls back to SDL's dummy driver, so tracks and
// identifiers behave the same, silently. Headless runs set SDL_AUDIODRIVER=dummy themselves.
//
// Threads: every call on the main thread. A preload without a callback decodes a short file on the player's one
// decoder thread (started on first use), so the launch does not wait for the effects; a Play that comes first
// waits for that decode. The two threads never run SDL_mixer's loaders at the same time. The mixer's own audio
// thread is SDL's business.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct Mix_Chunk;
struct SDL_Thread;
struct _Mix_Music;

class AudioPlayer
{
public:
    static AudioPlayer& GetInstance();

    // Loads strPath (a long file is opened for streaming, a short one decoded). With a callback the work is done
    // now: fnDone(true) when the sound is ready, fnDone(false) when it cannot be used, before Preload returns.
    // Without one a short file is read now and decoded in the background; a decode failure is logged when the
    // sound is first played (which then returns -1).
    void Preload(const std::string& strPath, std::function<void(bool bOk)> fnDone = nullptr);

    // Starts strPath once or looped at fVolume (0..1, clamped). Returns the track identifier (> 0, never reused
    // within a run) or -1 when the sound cannot be played.
    int Play(const std::string& strPath, bool bLoop = false, float fVolume = 1.0f);

    // Stops one track; an identifier that has finished, was stopped or never existed is ignored.
    void Stop(int nTrackId);
    void StopAll();
    // Pause and resume every track (the app going to the background and back). A track started while paused
    // gets its identifier at once and starts on ResumeAll.
    void PauseAll();
    void ResumeAll();
    bool IsPaused() const { return m_bPaused; }

    // True while the track is still sounding (or paused) and has not been stopped.
    bool IsPlaying(int nTrackId) const;
    int GetPlayingCount() const;

    // Stops everything, frees every decoded sound and closes the device. A later Preload or Play opens it again.
    void Shutdown();
    bool IsOpen() const { return m_bOpen; }

private:
    AudioPlayer() = default;
    // No SDL calls at static destruction (the host calls Shutdown before SDL_Quit); only the decoder is joined.
    ~AudioPlayer() { StopDecoder(); }

    // A track asked for while paused: started on ResumeAll (a paused mixer channel could still sound for a
    // moment before its pause lands, so it is not started at all until then).
    // One file as the mixer holds it: decoded samples, an opened stream over the file's bytes, or both (a long
    // file that had to play while the stream was busy).
    struct DecodeResult
    {
        Mix_Chunk* pChunk = nullptr;
        std::string strError; // SDL_mixer's errors are per thread: the decoder's travels with its result
    };
    struct Sound
    {
        std::string m_strFullPath;
        std::vector<uint8_t> m_vecData; // the file's bytes, kept for the stream and a later decode
        Mix_Chunk* m_pChunk = nullptr;
        _Mix_Music* m_pMusic = nullptr;
        bool m_bDecodeFailed = false;
        // Valid while a background decode was asked for and its result not yet taken (DecodeChunk takes it).
        std::future<DecodeResult> m_futureChunk;
    };
    struct PendingTrack
    {
        int m_nTrackId = 0;
        Sound* m_pSound = nullptr;
        bool m_bLoop = false;
        int m_nVolume = 0;
    };

    bool EnsureOpen();
    // nullptr: the file is unusable (logged the first time). bBackground: a short file's decoding is queued.
    Sound* Load(const std::string& strPath, bool bBackground);
    // The decoded samples, waiting for a queued decode; logs a failure once.
    Mix_Chunk* DecodeChunk(Sound& sound);
    DecodeResult DecodeBytes(const std::vector<uint8_t>& vecData);
    void QueueDecode(Sound& sound);
    void DecoderLoop();
    void StopDecoder();
    // Starts the track on the stream when the sound has one and the stream is free, else on a channel.
    bool StartTrack(Sound& sound, bool bLoop, int nVolume, int nTrackId);
    bool IsStreamBusy() const;
    int FindChannel(int nTrackId) const;
    int StartOnChannel(Mix_Chunk* pChunk, bool bLoop, int nVolume, int nTrackId);

    bool m_bOpen = false;
    bool m_bOpenFailed = false;
    bool m_bOwnsAudioSubsystem = false;
    bool m_bPaused = false;
    int m_nNextTrackId = 1;
    std::map<std::string, Sound> m_mapSounds;       // by full path
    std::map<std::string, Sound*> m_mapByName;      // by the name asked for; nullptr: known to be unusable
    int m_nStreamTrack = 0;                         // the track on the stream, 0 when none was started
    std::vector<int> m_vecChannelTrack;            // per mixer channel, the track last started on it
    std::vector<bool> m_vecChannelLoops;           // per mixer channel, whether that track loops
    std::vector<PendingTrack> m_vecPending;

    SDL_Thread* m_pDecoder = nullptr; // an SDL thread, so that SDL frees the error text it keeps for it
    std::mutex m_mutexDecode;
    // SDL_mixer's loaders are not safe to run on two threads at once (seen: a file "unrecognized" while another
    // decodes), so every load and decode, on either thread, holds this.
    std::mutex m_mutexMixerLoad;
    std::condition_variable m_cvDecode;
    std::deque<std::packaged_task<DecodeResult()>> m_queueDecode;
    bool m_bStopDecoder = false;
};
