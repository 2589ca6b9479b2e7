/*
 * Turns Ogg Vorbis bytes held in memory into 16-bit samples through libvorbisfile. Open points a
 * read cursor at the bytes, lets the library parse the headers through ReadCallback and refuses
 * layouts it does not accept; Read then pulls samples, moving that same cursor on. Rewind is a
 * second Open on the remembered bytes, so it depends on them still being there. DecodeAll runs a
 * stream of its own through Open and repeated Reads, and takes a short Read as the end of the
 * file.
 */
#include "engine/audio/OggVorbisStream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 192000;

const char* Describe(int nError)
{
    switch (nError)
    {
    case OV_ENOTVORBIS:
        return "not Ogg Vorbis";
    case OV_EBADHEADER:
        return "a broken Vorbis header";
    case OV_EVERSION:
        return "an unknown Vorbis version";
    case OV_EREAD:
        return "a read error";
    case OV_EFAULT:
        return "a decoder fault";
    case OV_EIMPL:
        return "a Vorbis feature the decoder lacks";
    case OV_EBADLINK:
        return "a broken link in the stream";
    case OV_ENOSEEK:
        return "a stream that cannot seek";
    default:
        return "broken Ogg data";
    }
}
} // namespace

OggVorbisStream::OggVorbisStream() : m_pFile(std::make_unique<OggVorbis_File>()) {}

OggVorbisStream::~OggVorbisStream()
{
    if (m_bOpen) ov_clear(m_pFile.get());
}

size_t OggVorbisStream::ReadCallback(void* pOut, size_t nSize, size_t nCount, void* pSource)
{
    Source& source = *static_cast<Source*>(pSource);
    if (nSize == 0) return 0;
    // Hands out whole items only, and divides rather than multiplying so that a huge nCount cannot
    // overflow. With 100 bytes left, a request for 8500 items of 1 byte gets 100, and the next one
    // gets 0, which the library takes as the end.
    const size_t nItems = std::min(nCount, (source.nSize - source.nPos) / nSize);
    std::memcpy(pOut, source.pData + source.nPos, nItems * nSize);
    source.nPos += nItems * nSize;
    return nItems;
}

bool OggVorbisStream::Open(const uint8_t* pData, size_t nSize, std::string& strError)
{
    if (m_bOpen) ov_clear(m_pFile.get());
    m_bOpen = false;
    // The library keeps the address of m_source, not a copy, so the cursor has to be a member that
    // lives as long as the open file.
    m_source = Source{pData, nSize, 0};
    const ov_callbacks callbacks{ReadCallback, nullptr, nullptr, nullptr}; // front to back only: see the header
    const int nResult = ov_open_callbacks(&m_source, m_pFile.get(), nullptr, 0, callbacks);
    if (nResult != 0)
    {
        strError = Describe(nResult);
        return false; // ov_open_callbacks clears what it made when it fails
    }
    // Set before the format checks, so that the decoder state of a file refused below is still
    // cleared by the next Open or the destructor.
    m_bOpen = true;
    const vorbis_info* pInfo = ov_info(m_pFile.get(), -1);
    if (!pInfo || pInfo->channels < 1 || pInfo->channels > 2)
    {
        strError = "more than two channels";
        return false;
    }
    if (pInfo->rate < kMinRate || pInfo->rate > kMaxRate)
    {
        strError = "a sample rate of " + std::to_string(pInfo->rate) + " Hz";
        return false;
    }
    m_nRate = static_cast<int>(pInfo->rate);
    m_nChannels = pInfo->channels;
    return true;
}

int OggVorbisStream::Read(int16_t* pOut, int nFrames, std::string& strError)
{
    if (!m_bOpen || nFrames <= 0) return 0;
    const int nBytesPerFrame = m_nChannels * static_cast<int>(sizeof(int16_t));
    const int nWanted = nFrames * nBytesPerFrame;
    const int nBigEndian = std::endian::native == std::endian::big ? 1 : 0;
    char* pBytes = reinterpret_cast<char*>(pOut);
    int nDone = 0;
    // One ov_read call may give far less than asked, so this loops until the request is full. A
    // count below nFrames therefore means the end of the stream, which DecodeAll relies on.
    while (nDone < nWanted)
    {
        int nSection = 0;
        const long nRead = ov_read(m_pFile.get(), pBytes + nDone, nWanted - nDone, nBigEndian, 2, 1, &nSection);
        if (nRead == 0) break;
        // OV_HOLE is negative too, so it must be tested before the general error case.
        if (nRead == OV_HOLE) continue;
        if (nRead < 0)
        {
            strError = Describe(static_cast<int>(nRead));
            return -1;
        }
        // A chained file whose next part has another layout would be played at the wrong speed or pitch, and
        // its frames would not fit the caller's.
        const vorbis_info* pInfo = ov_info(m_pFile.get(), -1);
        if (!pInfo || pInfo->channels != m_nChannels || pInfo->rate != m_nRate || nRead % nBytesPerFrame != 0)
        {
            strError = "a chained stream that changes its channels or rate";
            return -1;
        }
        (void)nSection;
        nDone += static_cast<int>(nRead);
    }
    return nDone / nBytesPerFrame;
}

bool OggVorbisStream::Rewind()
{
    if (!m_bOpen) return false;
    // Open overwrites both members, so the old values are saved to check that the restarted stream
    // still has the layout its caller expects.
    const int nRate = m_nRate, nChannels = m_nChannels;
    std::string strError;
    return Open(m_source.pData, m_source.nSize, strError) && m_nRate == nRate && m_nChannels == nChannels;
}

bool OggVorbisStream::DecodeAll(const uint8_t* pData, size_t nSize, DecodedSound& sound, std::string& strError,
                                int nMaxSeconds)
{
    OggVorbisStream stream;
    if (!stream.Open(pData, nSize, strError)) return false;
    sound.m_nRate = stream.GetRate();
    sound.m_nChannels = stream.GetChannels();
    sound.m_vecSamples.clear();
    sound.m_bComplete = false;
    // A limit of 0 or less counts as 1 second; at 44100 Hz the largest limit is 30 * 44100 =
    // 1323000 frames.
    const size_t nMaxFrames =
        static_cast<size_t>(std::clamp(nMaxSeconds, 1, kMaxDecodedSeconds)) * static_cast<size_t>(sound.m_nRate);
    constexpr int kChunkFrames = 4096;
    size_t nFrames = 0;
    while (nFrames < nMaxFrames)
    {
        const int nAsk = static_cast<int>(std::min<size_t>(kChunkFrames, nMaxFrames - nFrames));
        // Growing may move the samples, so the write pointer is worked out again for each chunk.
        sound.m_vecSamples.resize((nFrames + static_cast<size_t>(nAsk)) * static_cast<size_t>(sound.m_nChannels));
        const int nGot =
            stream.Read(sound.m_vecSamples.data() + nFrames * static_cast<size_t>(sound.m_nChannels), nAsk, strError);
        if (nGot < 0) return false;
        nFrames += static_cast<size_t>(nGot);
        if (nGot < nAsk)
        {
            sound.m_bComplete = true;
            break;
        }
    }
    // Cuts off the part of the last chunk that Read did not fill.
    sound.m_vecSamples.resize(nFrames * static_cast<size_t>(sound.m_nChannels));
    sound.m_vecSamples.shrink_to_fit();
    if (nFrames == 0)
    {
        strError = "no samples";
        return false;
    }
    return true;
}
