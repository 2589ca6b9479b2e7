/*
 * Compresses RGBA8 pixels to a PNG in memory with libpng's simplified API and can store the result
 * as a file. WriteFile encodes completely before it writes, so a picture that fails to encode
 * never touches the target file.
 */
#include "engine/render/PngWriter.h"

#include "engine/core/Log.h"
#include "engine/store/FileUtils.h"

#include <png.h>

#include <cstring>

bool PngWriter::Encode(const uint8_t* pRgba, int nWidth, int nHeight, std::vector<uint8_t>& vecOut)
{
    vecOut.clear();
    if (!pRgba || nWidth <= 0 || nHeight <= 0)
        return false;
    png_image img;
    std::memset(&img, 0, sizeof img);
    // libpng wants the structure zeroed and its version set before the first call.
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(nWidth);
    img.height = static_cast<png_uint_32>(nHeight);
    img.format = PNG_FORMAT_RGBA;
    // The row stride of 0 passed below means tightly packed rows, so pRgba must hold nWidth *
    // nHeight * 4 bytes: 16 for 2x2.
    png_alloc_size_t nSize = 0;
    // First call measures, second writes.
    if (!png_image_write_to_memory(&img, nullptr, &nSize, 0, pRgba, 0, nullptr))
    {
        png_image_free(&img);
        return false;
    }
    vecOut.resize(nSize);
    if (!png_image_write_to_memory(&img, vecOut.data(), &nSize, 0, pRgba, 0, nullptr))
    {
        png_image_free(&img);
        vecOut.clear();
        return false;
    }
    vecOut.resize(nSize);
    png_image_free(&img);
    return true;
}

bool PngWriter::WriteFile(const std::string& strFullPath, const uint8_t* pRgba, int nWidth, int nHeight)
{
    std::vector<uint8_t> vecPng;
    if (!Encode(pRgba, nWidth, nHeight, vecPng))
    {
        LOG_WARN("render", "cannot encode PNG for '%s' (%dx%d)", strFullPath.c_str(), nWidth, nHeight);
        return false;
    }
    // FileUtils logs its own line naming the file when the write fails.
    return FileUtils::GetInstance().WriteDataToFile(vecPng, strFullPath);
}
