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
// Threads: main thread only. The mixer's own audio thread is SDL's business.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct Mix_Chunk;
struct _Mix_Music;

class AudioPlayer
{
public:
    static AudioPlayer& GetInstance();

    // Loads strPath now (a long file is opened for streaming, a short one decoded); fnDone(true) when the sound is
    // ready, fnDone(false) when it cannot be used. The callback runs before Preload returns.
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
    ~AudioPlayer() = default; // no SDL calls at static destruction: the host calls Shutdown before SDL_Quit

    // A track asked for while paused: started on ResumeAll (a paused mixer channel could still sound for a
    // moment before its pause lands, so it is not started at all until then).
    // One file as the mixer holds it: decoded samples, an opened stream over the file's bytes, or both (a long
    // file that had to play while the stream was busy).
    struct Sound
    {
        std::string m_strFullPath;
        std::vector<uint8_t> m_vecData; // the file's bytes, kept for the stream and a later decode
        Mix_Chunk* m_pChunk = nullptr;
        _Mix_Music* m_pMusic = nullptr;
        bool m_bDecodeFailed = false;
    };
    struct PendingTrack
    {
        int m_nTrackId = 0;
        Sound* m_pSound = nullptr;
        bool m_bLoop = false;
        int m_nVolume = 0;
    };

    bool EnsureOpen();
    // nullptr: the file is unusable (logged the first time).
    Sound* Load(const std::string& strPath);
    Mix_Chunk* DecodeChunk(Sound& sound);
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
    std::vector<PendingTrack> m_vecPending;
};
