/*
 * Builds a complete sound file in memory. Samples enter the encoder's analysis state, come out as
 * blocks, then packets, then pages, and each page's bytes are appended to the returned string. If
 * the encoder refuses the format, the string is empty.
 */
#pragma once
// Ogg Vorbis files for the audio tests, encoded here with libvorbisenc: a sine tone of a given length, rate and
// channel count, so a test can say how long a sound is and hear whether it arrives.

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <string>

inline std::string MakeOgg(double fSeconds, int nRate = 22050, int nChannels = 1, double fHz = 440.0,
                           float fAmplitude = 0.25f)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // Only info exists at this point, so the early return clears nothing else.
    if (vorbis_encode_init_vbr(&info, nChannels, nRate, 0.1f) != 0)
    {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    std::string strOut;
    ogg_page page;
    // A page points into the stream's own buffers, so its bytes are copied before the next call on
    // the stream.
    auto fnPage = [&]
    {
        strOut.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len))
            .append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    };

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing, unlike pageout, does not wait for a full page; Vorbis needs audio to begin on a
    // fresh page after the headers.
    while (ogg_stream_flush(&stream, &page) != 0)
        fnPage();

    const long nFrames = std::lround(fSeconds * nRate);
    constexpr long kChunk = 1024;
    // 0.3 s at 22050 Hz is 6615 frames: six full chunks, one of 471, then a round with n = -553
    // that marks the end.
    for (long nDone = 0;; nDone += kChunk)
    {
        const long n = std::min(kChunk, nFrames - nDone);
        if (n <= 0)
            vorbis_analysis_wrote(&dsp, 0); // the end of the stream
        else
        {
            float** ppBuffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < nChannels; ++c)
                    ppBuffer[c][i] =
                        fAmplitude *
                        static_cast<float>(std::sin(2.0 * M_PI * fHz * static_cast<double>(nDone + i) / nRate));
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        }
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    fnPage();
            }
        }
        // Leaves only after the drain above, since the end mark releases the last blocks.
        if (n <= 0) break;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        fnPage();
    // Torn down in reverse: dsp still refers to info, so info goes last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return strOut;
}
