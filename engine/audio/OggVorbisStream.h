#pragma once
// Ogg Vorbis from memory, as 16-bit interleaved samples: the audio player's only decoder. The bytes stay the
// caller's; they must outlive the stream (the player keeps each file's bytes for as long as it may stream them).
//
// Files the player cannot hand to the mixer are refused at Open with a reason: more than two channels, a sample
// rate outside 8..192 kHz (and a chained file whose later part changes either). Decoding whole (DecodeAll) stops
// at a given length, so a small file that claims hours of sound cannot make the player allocate gigabytes; long
// files are streamed and never held whole.
//
// The bytes are read front to back only, never seeked in: libvorbisfile's seeking code leaks on a damaged chained
// file and can corrupt memory when asked to seek back in a damaged one (both found by the fuzz target), and a
// player that plays from the start and loops by starting over needs none of it.
//
// Threads: one stream is used by one thread at a time; different streams may decode at once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct OggVorbis_File;

struct DecodedSound
{
    int m_nRate = 0;
    int m_nChannels = 0;
    std::vector<int16_t> m_vecSamples; // interleaved, m_nChannels per frame
    bool m_bComplete = false;          // the whole file; false when DecodeAll stopped at its limit
};

class OggVorbisStream
{
public:
    static constexpr int kMaxDecodedSeconds = 30;

    OggVorbisStream();
    ~OggVorbisStream();
    OggVorbisStream(const OggVorbisStream&) = delete;
    OggVorbisStream& operator=(const OggVorbisStream&) = delete;

    // Reads the headers. False with strError set when the bytes are not a stream this player can use.
    bool Open(const uint8_t* pData, size_t nSize, std::string& strError);
    int GetRate() const { return m_nRate; }
    int GetChannels() const { return m_nChannels; }

    // Decodes up to nFrames frames into pOut (room for nFrames * channels samples). Returns the frames written:
    // 0 at the end of the stream, -1 when the data is broken (strError says how). A hole in the data (a lost
    // page) is skipped, as players do.
    int Read(int16_t* pOut, int nFrames, std::string& strError);
    // Back to the first sample (the file opened afresh), for a loop. False when the stream cannot start over.
    bool Rewind();

    // The whole file, at most nMaxSeconds of it (m_bComplete says whether that was all). False with strError when
    // it cannot be decoded or holds no samples at all.
    static bool DecodeAll(const uint8_t* pData, size_t nSize, DecodedSound& sound, std::string& strError,
                          int nMaxSeconds = kMaxDecodedSeconds);

private:
    struct Source
    {
        const uint8_t* pData = nullptr;
        size_t nSize = 0;
        size_t nPos = 0;
    };
    static size_t ReadCallback(void* pOut, size_t nSize, size_t nCount, void* pSource);

    std::unique_ptr<OggVorbis_File> m_pFile;
    bool m_bOpen = false;
    Source m_source;
    int m_nRate = 0;
    int m_nChannels = 0;
};
