#pragma once
// The audio player over OpenAL: sounds by file name (looked up through FileUtils), each play a track with its own
// identifier, each track one OpenAL source. Files are Ogg Vorbis (OggVorbisStream).
//
// Short files (effects; shorter than kStreamFromSeconds) are decoded into memory once (on Preload or their first
// Play) and played from one OpenAL buffer each. Long files (the music loops) are only read and opened on Preload,
// and stream from memory when played, each track with its own decoder: decoding a whole loop up front costs more
// launch time than everything else the audio does, and any number of long tracks can sound together. Looped
// tracks run until Stop, StopAll or Shutdown; a streamed loop rewinds inside its decoder, so the loop point has no
// gap. With SetLoopsDecodedWhole (the browser) files up to OggVorbisStream::kMaxDecodedSeconds are decoded whole
// instead, and a loop then loops inside its source. When every source is taken (kMaxSources), the oldest track
// that does not loop ends early, so the newest effect is heard.
//
// Failure: a missing or undecodable file gives one log line (the first time it is asked for) and Play returns -1;
// nothing crashes. When no audio device opens (a machine without a sound card) the player logs one line and plays
// into a device of its own that nobody hears, at the real rate, so tracks and identifiers behave the same,
// silently. Headless runs ask OpenAL Soft for its silent output themselves (ALSOFT_DRIVERS=null).
//
// Threads: every call on the main thread. A preload without a callback decodes a short file on the player's one
// decoder thread (started on first use; it makes samples only and never calls OpenAL), so the launch does not wait
// for the effects; a Play that comes first waits for that decode (a loop decoded whole does not: it starts once
// its decode is done). Streams are refilled by a thread of the player's own that sleeps between refills (about a
// second of sound is queued per stream), so the main loop need not wake for them; in the browser, whose OpenAL
// lives on the page's thread, a timer on that thread refills them, and runs only while something streams or
// waits for its decode.

#include <AL/al.h>
#include <AL/alc.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct DecodedSound;
class OggVorbisStream;

class AudioPlayer
{
public:
    static constexpr int kMaxSources = 256;
    static constexpr int kStreamFromSeconds = 3;

    static AudioPlayer& GetInstance();

    // Loads strPath (a long file is opened for streaming, a short one decoded). With a callback the work is done
    // now: fnDone(true) when the sound is ready, fnDone(false) when it cannot be used, before Preload returns.
    // Without one the file is read now and decoded (a long one: opened) in the background; a decode failure is
    // logged when the sound is first played (which then returns -1).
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

    // A browser lets a page make sound only once the player has touched it, and warns about a page that tries
    // earlier. Held, the player opens no device: loops wait and start when the device is allowed, effects are
    // dropped (their identifiers end at once). The web host holds it until the first touch's own handler.
    void HoldDevice();
    void AllowDevice();

    // In the browser a streamed loop keeps the page's thread busy (a refill timer, and Emscripten's OpenAL handing
    // Web Audio each new buffer), so a still page with its music playing never rests. Whole, every file up to
    // OggVorbisStream::kMaxDecodedSeconds is decoded into one buffer, in the background, and a loop loops inside
    // its source, which Web Audio then plays on alone: a loop asked for before its decode is done gets its
    // identifier at once and starts when it is, as one whose file is on its way does. Costs each file's samples
    // in memory (Web Audio keeps them as floats: 30 s of stereo at 44.1 kHz is 10 MB), so the phone streams. Set
    // before anything is loaded.
    void SetLoopsDecodedWhole(bool bWhole) { m_bLoopsWhole = bWhole; }

    // Files on their way (FileUtils::IsOnItsWay): a loop asked for before its file is in gets its identifier at
    // once and starts when the host, having handed a file over (or given it up), calls FileArrived; then it waits
    // on for a held device or a pause like any other. An effect on its way is not played (-1), and a preload of a
    // file on its way does nothing, silently.
    void FileArrived();

    // True while the track is still sounding (or paused) and has not been stopped.
    bool IsPlaying(int nTrackId) const;
    int GetPlayingCount() const;

    // Plays into pDevice (not closed by Shutdown), with a context made from pAttributes (zero-terminated; may be
    // null): tests render a loopback device to hear what is played. Shuts down first what was open.
    bool OpenOnDevice(ALCdevice* pDevice, const ALCint* pAttributes);

    // Stops everything, frees every decoded sound and closes the device. A later Preload or Play opens it again.
    void Shutdown();
    bool IsOpen() const { return m_bOpen; }

private:
    AudioPlayer() = default;
    // Only the threads are ended at static destruction: the host calls Shutdown while OpenAL is still there.
    ~AudioPlayer();

    // One file: its bytes (kept for streaming, and for a short file until it is decoded) and, once a short file
    // is decoded and played, its OpenAL buffer.
    struct DecodeResult
    {
        std::shared_ptr<DecodedSound> pSound; // a short file's samples
        bool bStream = false;                 // a long file: its headers are good, it streams
        std::string strError;
    };
    struct Sound
    {
        std::string m_strFullPath;
        std::vector<uint8_t> m_vecData;
        bool m_bStream = false;
        std::shared_ptr<DecodedSound> m_pDecoded; // until it is in m_nBuffer
        ALuint m_nBuffer = 0;
        bool m_bDecodeFailed = false;
        // Valid while a background decode was asked for and its result not yet taken (TakeDecoded takes it).
        std::future<DecodeResult> m_futureDecoded;
    };
    struct Stream;
    // A source and the track on it (0: free).
    struct Voice
    {
        ALuint m_nSource = 0;
        int m_nTrackId = 0;
        bool m_bLoop = false;
        std::unique_ptr<Stream> m_pStream;
    };
    // A track asked for while paused: started on ResumeAll (a paused source could still sound for a moment
    // before its pause lands, so it is not started at all until then).
    struct PendingTrack
    {
        int m_nTrackId = 0;
        Sound* m_pSound = nullptr;
        bool m_bLoop = false;
        float m_fVolume = 0.0f;
    };

    // A loop asked for while its file was still on its way (FileArrived starts it), or, decoded whole, while its
    // decode was still running (the streamer starts it).
    struct WaitingTrack
    {
        int m_nTrackId = 0;
        std::string m_strPath;
        float m_fVolume = 0.0f;
    };
    // strPath is not loaded and the file a lookup would find is still on its way.
    bool IsComing(const std::string& strPath) const;
    void StartOrHold(Sound& sound, bool bLoop, float fVolume, int nTrackId);

    bool EnsureOpen();
    bool OpenContext(ALCdevice* pDevice, const ALCint* pAttributes);
    void CloseLocked();
    // nullptr: the file is unusable (logged the first time). bBackground: its decoding is queued.
    Sound* Load(const std::string& strPath, bool bBackground);
    // The effect's buffer, waiting for a queued decode; logs a failure once. 0 when it cannot be played.
    ALuint BufferOf(Sound& sound);
    bool TakeDecoded(Sound& sound);
    DecodeResult DecodeBytes(const std::vector<uint8_t>& vecData, bool bWhole);
    static bool IsDecodeDone(const Sound& sound);
    void QueueDecode(Sound& sound);
    void DecoderLoop();
    void StopDecoder();

    bool StartTrack(Sound& sound, bool bLoop, float fVolume, int nTrackId);
    Voice* TakeVoice();
    bool IsVoiceSounding(const Voice& voice) const;
    void FreeVoice(Voice& voice);
    const Voice* FindVoice(int nTrackId) const;
    // Decodes into the stream's free buffers and queues them; restarts a source that ran dry. False when a
    // one-shot stream has played to its end (or broke), so its voice can go.
    bool RefillStream(Voice& voice);
    void RefillAll();
    // Starts the loops whose file is in and whose decode is done, under m_mutexVoices.
    void StartWaitingTracks();
    // Streams to refill, or a loop whose file is in waiting for its decode: what the streamer wakes for.
    bool HasStreamerWork() const;
    void StartStreamer();
    void StopStreamer();
    void StreamerLoop();

    bool m_bOpen = false;
    bool m_bOpenFailed = false;
    bool m_bHeld = false;
    bool m_bPaused = false;
    bool m_bLoopsWhole = false;
    int m_nNextTrackId = 1;
    ALCdevice* m_pDevice = nullptr;
    ALCcontext* m_pContext = nullptr;
    bool m_bOwnsDevice = false;
    // No device opened: the player renders its own loopback device at the real rate, so that tracks end in time.
    bool m_bRendersItself = false;
    std::map<std::string, Sound> m_mapSounds;  // by full path
    std::map<std::string, Sound*> m_mapByName; // by the name asked for; nullptr: known to be unusable
    std::vector<Voice> m_vecVoices;
    std::vector<PendingTrack> m_vecPending;
    std::vector<WaitingTrack> m_vecWaiting;

    // Held by every public call while it touches OpenAL or the voices, and by the streamer while it refills.
    mutable std::recursive_mutex m_mutexVoices;
    std::thread m_threadStreamer;
    std::condition_variable_any m_cvStreamer;
    bool m_bStopStreamer = false;
    int m_nWebTimer = 0;

    std::thread m_threadDecoder;
    std::mutex m_mutexDecode;
    std::condition_variable m_cvDecode;
    std::deque<std::packaged_task<DecodeResult()>> m_queueDecode;
    bool m_bStopDecoder = false;
};
