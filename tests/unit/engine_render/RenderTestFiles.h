#pragma once
// Picture files for the texture tests: encoded in memory, optionally scrambled, written into a fresh directory
// that FileUtils uses as its default root for the duration of a test.

#include "engine/core/Log.h"
#include "engine/render/PngWriter.h"
#include "engine/render/Scramble.h"
#include "engine/store/FileUtils.h"

#include <gtest/gtest.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <jpeglib.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

// RGBA pixels where pixel (x, y) = (x, y, x ^ y, 255) (low bytes), so any mix-up of rows or columns shows.
inline std::vector<uint8_t> PatternPixels(int nW, int nH)
{
    std::vector<uint8_t> vec(static_cast<size_t>(nW) * nH * 4);
    for (int y = 0; y < nH; ++y)
        for (int x = 0; x < nW; ++x)
        {
            uint8_t* p = &vec[(static_cast<size_t>(y) * nW + x) * 4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x ^ y);
            p[3] = 255;
        }
    return vec;
}

// Noise compresses badly, so a big noise picture takes the decoder a while.
inline std::vector<uint8_t> NoisePixels(int nW, int nH, uint32_t nSeed)
{
    std::mt19937 rng(nSeed);
    std::vector<uint8_t> vec(static_cast<size_t>(nW) * nH * 4);
    for (auto& b : vec)
        b = static_cast<uint8_t>(rng());
    return vec;
}

inline std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& vecRgba, int nW, int nH)
{
    std::vector<uint8_t> vecPng;
    EXPECT_TRUE(PngWriter::Encode(vecRgba.data(), nW, nH, vecPng));
    return vecPng;
}

// Lossless WebP that keeps the colour of transparent pixels too (by default the encoder may change it).
inline std::vector<uint8_t> EncodeWebp(const std::vector<uint8_t>& vecRgba, int nW, int nH)
{
    WebPConfig config;
    WebPPicture picture;
    std::vector<uint8_t> vecOut;
    if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, 6) || !WebPPictureInit(&picture))
    {
        ADD_FAILURE() << "libwebp would not start";
        return vecOut;
    }
    config.exact = 1;
    picture.use_argb = 1;
    picture.width = nW;
    picture.height = nH;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool bOk = WebPPictureImportRGBA(&picture, vecRgba.data(), nW * 4) && WebPEncode(&config, &picture);
    EXPECT_TRUE(bOk) << "WebP encoding failed: " << picture.error_code;
    if (bOk) vecOut.assign(writer.mem, writer.mem + writer.size);
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
    return vecOut;
}

// A JPEG of the RGBA pixels' colour channels (alpha dropped): 3 components, or 1 when bGray (the red channel) or
// 4 when bCmyk (Adobe's inverted CMYK, as libjpeg writes it with its Adobe marker: C=R, M=G, Y=B, K=255 is the
// same colour), baseline or progressive.
struct JpegOptions
{
    int nQuality = 95;
    bool bGray = false;
    bool bCmyk = false;
    bool bProgressive = false;
};

inline std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& vecRgba, int nW, int nH, JpegOptions opt = {})
{
    const int nComponents = opt.bGray ? 1 : (opt.bCmyk ? 4 : 3);
    std::vector<uint8_t> vecSamples(static_cast<size_t>(nW) * nH * nComponents);
    for (size_t i = 0, j = 0; i < vecRgba.size(); i += 4)
        for (int k = 0; k < nComponents; ++k)
            vecSamples[j++] = opt.bCmyk && k == 3 ? 255 : vecRgba[i + k];
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* pBuffer = nullptr;
    unsigned long nBufferSize = 0;
    jpeg_mem_dest(&info, &pBuffer, &nBufferSize);
    info.image_width = static_cast<JDIMENSION>(nW);
    info.image_height = static_cast<JDIMENSION>(nH);
    info.input_components = nComponents;
    info.in_color_space = opt.bGray ? JCS_GRAYSCALE : (opt.bCmyk ? JCS_CMYK : JCS_RGB);
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, opt.nQuality, TRUE);
    if (opt.bProgressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW pRow = &vecSamples[static_cast<size_t>(info.next_scanline) * nW * nComponents];
        jpeg_write_scanlines(&info, &pRow, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> vecOut(pBuffer, pBuffer + nBufferSize);
    jpeg_destroy_compress(&info);
    std::free(pBuffer);
    return vecOut;
}

// One colour everywhere, opaque.
inline std::vector<uint8_t> FlatPixels(int nW, int nH, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> vec(static_cast<size_t>(nW) * nH * 4);
    for (size_t i = 0; i < vec.size(); i += 4)
    {
        vec[i] = r;
        vec[i + 1] = g;
        vec[i + 2] = b;
        vec[i + 3] = 255;
    }
    return vec;
}

class TempAssetDir
{
public:
    TempAssetDir()
    {
        m_path = std::filesystem::temp_directory_path() /
                 ("pentavo_render_" + std::to_string(::getpid()) + "_" + std::to_string(s_nCounter++));
        std::filesystem::create_directories(m_path);
        m_strOldRoot = FileUtils::GetInstance().GetDefaultRoot();
        FileUtils::GetInstance().SetDefaultRoot(m_path.string());
    }
    ~TempAssetDir()
    {
        FileUtils::GetInstance().SetDefaultRoot(m_strOldRoot);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

    // Writes bytes under the relative name; returns the full path.
    std::string Write(const std::string& strName, std::vector<uint8_t> vecBytes, bool bScramble)
    {
        if (bScramble) ScrambleBytes(vecBytes.data(), vecBytes.size());
        const auto full = m_path / strName;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary);
        out.write(reinterpret_cast<const char*>(vecBytes.data()), static_cast<std::streamsize>(vecBytes.size()));
        return full.string();
    }
    std::string FullPath(const std::string& strName) const { return (m_path / strName).string(); }

private:
    static inline int s_nCounter = 0;
    std::filesystem::path m_path;
    std::string m_strOldRoot;
};

// Collects log lines while alive.
class LogCapture
{
public:
    LogCapture()
    {
        Log::SetSink([this](eLogLevel, const std::string& strTag, const std::string& strMsg)
                     { m_vecLines.push_back(strTag + ": " + strMsg); });
    }
    ~LogCapture() { Log::SetSink(nullptr); }
    // Lines containing strNeedle.
    int Count(const std::string& strNeedle) const
    {
        int n = 0;
        for (const auto& s : m_vecLines)
            n += s.find(strNeedle) != std::string::npos ? 1 : 0;
        return n;
    }
    const std::vector<std::string>& Lines() const { return m_vecLines; }

private:
    std::vector<std::string> m_vecLines;
};
