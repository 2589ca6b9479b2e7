// libFuzzer target for the audio player's decoder: arbitrary bytes as a sound file, read as the player reads it.
// Sounds ship as they are (only pictures are scrambled), so the bytes are fed plain. Each input is decoded whole,
// as an effect is, and streamed, as music is: in uneven pieces, rewound once and read again, as a loop does.

#include "QuietEngine.h"
#include "engine/audio/OggVorbisStream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    QuietEngineForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // Exactly the input's bytes on the heap, so that a read past them is caught.
    const std::vector<uint8_t> vecBytes(pData, pData + nSize);
    std::string strError;
    DecodedSound sound;
    if (OggVorbisStream::DecodeAll(vecBytes.data(), vecBytes.size(), sound, strError))
    {
        if (sound.m_nChannels < 1 || sound.m_nChannels > 2 || sound.m_vecSamples.empty() ||
            sound.m_vecSamples.size() % static_cast<size_t>(sound.m_nChannels) != 0)
            __builtin_trap(); // the player hands these straight to OpenAL
    }

    OggVorbisStream stream;
    if (!stream.Open(vecBytes.data(), vecBytes.size(), strError)) return 0;
    std::vector<int16_t> vecOut(2 * 4096);
    static const int kPieces[] = {1, 4096, 77, 1024, 3};
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        for (int nRead = 0, i = 0; nRead < 64; ++nRead, i = (i + 1) % 5)
        {
            const int nGot = stream.Read(vecOut.data(), kPieces[i], strError);
            if (nGot > kPieces[i]) __builtin_trap();
            if (nGot <= 0) break;
        }
        if (!stream.Rewind()) break;
    }
    return 0;
}
