/*
 * Converts picture files between their rendered and shipped forms, holding each file whole in
 * memory. The packing path decodes the input as a check, optionally re-encodes it as JPEG and
 * scrambles the result last. The WebP path first finds out whether its input is scrambled, works
 * on the plain pixels, and puts the scrambling back on whatever it replaces. The methods share no
 * state: each returns false with a reason in strError, and output arguments count only after true.
 */
#include "tools/assetbuilder/PictureFile.h"

#include "engine/render/Scramble.h"

#include <webp/encode.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

bool PictureFile::ReadBytes(const std::string& strPath, std::vector<uint8_t>& vecOut, std::string& strError)
{
    std::ifstream in(strPath, std::ios::binary);
    if (!in)
    {
        strError = "cannot open " + strPath;
        return false;
    }
    // Stream buffer iterators take raw bytes, so whitespace values inside a picture survive. An
    // empty file succeeds with an empty vector.
    vecOut.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
    {
        strError = "cannot read " + strPath;
        return false;
    }
    return true;
}

bool PictureFile::WriteBytes(const std::string& strPath, const std::vector<uint8_t>& vecData, std::string& strError)
{
    std::error_code ec;
    const std::filesystem::path path(strPath);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // The temporary file sits beside the target, which keeps the rename within one folder. The
    // block below closes the stream before that rename.
    const std::string strTemp = strPath + ".part";
    {
        std::ofstream out(strTemp, std::ios::binary | std::ios::trunc);
        if (!out)
        {
            strError = "cannot create " + strTemp;
            return false;
        }
        out.write(reinterpret_cast<const char*>(vecData.data()), static_cast<std::streamsize>(vecData.size()));
        if (!out)
        {
            strError = "cannot write " + strTemp;
            return false;
        }
    }
    std::filesystem::rename(strTemp, path, ec);
    if (ec)
    {
        // The message is built before the cleanup, because remove() overwrites ec.
        strError = "cannot rename " + strTemp + " to " + strPath + ": " + ec.message();
        std::filesystem::remove(strTemp, ec);
        return false;
    }
    return true;
}

bool PictureFile::EncodeJpeg(const Image& image, int nQuality, std::vector<uint8_t>& vecOut, std::string& strError)
{
    const int nWidth = image.GetWidth();
    const int nHeight = image.GetHeight();
    if (image.IsEmpty() || nWidth <= 0 || nHeight <= 0)
    {
        strError = "no picture to encode";
        return false;
    }
    // RGB rows, alpha laid over black.
    std::vector<uint8_t> vecRgb(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 3);
    const std::vector<uint8_t>& vecRgba = image.GetPixels();
    for (size_t i = 0, j = 0; i < vecRgba.size(); i += 4, j += 3)
    {
        const unsigned nAlpha = vecRgba[i + 3];
        // Adding 127 rounds to the nearest value: 201 at alpha 128 gives (25728 + 127) / 255 =
        // 101, where plain division would give 100. Alpha 255 leaves a colour unchanged.
        for (size_t k = 0; k < 3; ++k)
            vecRgb[j + k] = static_cast<uint8_t>((vecRgba[i + k] * nAlpha + 127) / 255);
    }

    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    // The default error handler exits the process; our inputs are our own PNGs of known size, so the only
    // failures left are out-of-memory ones, which end a build tool anyway.
    jpeg_create_compress(&info);
    // Starting from null makes libjpeg allocate and grow the buffer itself. Pointer and size are
    // final only after jpeg_finish_compress, and the buffer is then ours to free.
    unsigned char* pBuffer = nullptr;
    unsigned long nBufferSize = 0;
    jpeg_mem_dest(&info, &pBuffer, &nBufferSize);
    info.image_width = static_cast<JDIMENSION>(nWidth);
    info.image_height = static_cast<JDIMENSION>(nHeight);
    info.input_components = 3;
    // jpeg_set_defaults picks its settings from the input colour space, so this comes before it;
    // the quality comes after, since the defaults would reset it.
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, nQuality < 1 ? 1 : (nQuality > 100 ? 100 : nQuality), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        // jpeg_write_scanlines advances next_scanline, which ends the loop. In a picture 10 pixels
        // wide, row 2 starts at byte 60.
        JSAMPROW pRow = &vecRgb[static_cast<size_t>(info.next_scanline) * static_cast<size_t>(nWidth) * 3];
        jpeg_write_scanlines(&info, &pRow, 1);
    }
    jpeg_finish_compress(&info);
    vecOut.assign(pBuffer, pBuffer + nBufferSize);
    jpeg_destroy_compress(&info);
    std::free(pBuffer);
    return true;
}

bool PictureFile::Pack(const std::vector<uint8_t>& vecPng, bool bJpeg, bool bScramble, int nQuality,
                       std::vector<uint8_t>& vecOut, std::string& strError)
{
    Image image;
    // Decoded even when the bytes are passed on unchanged, so that a file that is no picture fails
    // here.
    if (!image.InitWithBytes(vecPng.data(), vecPng.size()))
    {
        strError = "not a picture: " + image.GetError();
        return false;
    }
    if (bJpeg)
    {
        if (!EncodeJpeg(image, nQuality, vecOut, strError)) return false;
    }
    else
        vecOut = vecPng;
    if (bScramble) ScrambleBytes(vecOut.data(), vecOut.size());
    return true;
}

bool PictureFile::Decode(const std::vector<uint8_t>& vecData, Image& image, bool& bScrambled, std::string& strError)
{
    bScrambled = false;
    if (image.InitWithBytes(vecData.data(), vecData.size())) return true;
    std::vector<uint8_t> vecPlain = vecData;
    // The same call scrambles and unscrambles, so it must remain its own inverse. It works on a
    // copy because the input is const.
    ScrambleBytes(vecPlain.data(), vecPlain.size());
    if (image.InitWithBytes(vecPlain.data(), vecPlain.size()))
    {
        bScrambled = true;
        return true;
    }
    strError = "decodes neither as it is nor unscrambled: " + image.GetError();
    return false;
}

namespace
{
bool EncodeWebpLossless(const Image& image, std::vector<uint8_t>& vecOut, std::string& strError)
{
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, 9) || !WebPPictureInit(&picture))
    {
        strError = "libwebp would not start";
        return false;
    }
    config.exact = 1; // the encoder would otherwise change the colour of transparent pixels
    // Set before the import, so that the pixels are stored as ARGB and not converted to lossy YUV.
    picture.use_argb = 1;
    picture.width = image.GetWidth();
    picture.height = image.GetHeight();
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool bOk = WebPPictureImportRGBA(&picture, image.GetPixels().data(), image.GetWidth() * 4) &&
                     WebPEncode(&config, &picture);
    if (bOk)
        vecOut.assign(writer.mem, writer.mem + writer.size);
    else
        strError = "WebP encoding failed (libwebp error " + std::to_string(picture.error_code) + ")";
    // Both are released on success and failure alike, after the bytes and the error code have been
    // taken from them.
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
    return bOk;
}
} // namespace

bool PictureFile::ToWebp(const std::vector<uint8_t>& vecData, std::vector<uint8_t>& vecOut, bool& bChanged,
                         std::string& strError)
{
    bChanged = false;
    Image image;
    bool bScrambled = false;
    if (!Decode(vecData, image, bScrambled, strError)) return false;
    // The lossless copy of a JPEG's pixels, noise of its compression and all, is always the larger.
    std::vector<uint8_t> vecPlain = vecData;
    if (bScrambled) ScrambleBytes(vecPlain.data(), vecPlain.size());
    // The JPEG signature shows only in unscrambled bytes, hence the plain copy; the caller still
    // gets the original bytes back.
    if (vecPlain.size() > 3 && vecPlain[0] == 0xff && vecPlain[1] == 0xd8 && vecPlain[2] == 0xff)
    {
        vecOut = vecData;
        return true;
    }
    std::vector<uint8_t> vecWebp;
    if (!EncodeWebpLossless(image, vecWebp, strError)) return false;
    Image back;
    // The dimensions are compared too, since equal pixel data alone could not tell a 2x3 picture
    // from a 3x2 one.
    if (!back.InitWithBytes(vecWebp.data(), vecWebp.size()) || back.GetWidth() != image.GetWidth() ||
        back.GetHeight() != image.GetHeight() || back.GetPixels() != image.GetPixels())
    {
        strError = "the WebP copy does not decode to the same pixels";
        return false;
    }
    // A tie keeps the original.
    if (vecWebp.size() >= vecData.size())
    {
        vecOut = vecData;
        return true;
    }
    // Scrambled only now, because the check above had to decode the plain WebP.
    if (bScrambled) ScrambleBytes(vecWebp.data(), vecWebp.size());
    vecOut = std::move(vecWebp);
    bChanged = true;
    return true;
}
