/*
 * Decodes PNG or JPEG bytes, or takes raw pixels, into one tightly packed RGBA buffer of width x
 * height x 4 bytes. InitWithBytes picks the decoder by the leading signature, not by a file name.
 * The decoders work in local buffers and set the members only once everything has succeeded.
 * Failures go through Fail, which leaves a 0 x 0 image with no pixels and a reason in m_strError.
 */
#include "engine/render/Image.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <cstring>
#include <mutex>

namespace
{
// Pictures larger than this are refused rather than trusted: a corrupt header must not make us allocate gigabytes.
constexpr int kMaxSide = 16384;

bool IsPng(const uint8_t* p, size_t n)
{
    static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The length is tested first, so memcmp does not read past a shorter buffer.
    return n >= 8 && std::memcmp(p, kSig, 8) == 0;
}

bool IsJpeg(const uint8_t* p, size_t n) { return n >= 3 && p[0] == 0xff && p[1] == 0xd8 && p[2] == 0xff; }

// The decoder fills the rest of a file cut short with grey and only warns, so a truncated JPEG would draw as half a
// picture: a whole file ends with its end-of-image marker (zero padding after it is tolerated).
bool EndsWithJpegEnd(const uint8_t* p, size_t n)
{
    // Trailing zeros are skipped first: FF D9 00 00 shrinks to FF D9 and passes, while a file of
    // zeros shrinks to nothing and fails.
    while (n > 0 && p[n - 1] == 0)
        --n;
    return n >= 2 && p[n - 2] == 0xff && p[n - 1] == 0xd9;
}

// SDL_image keeps a little global state (its codec-initialised flags), so JPEG decodes take turns. JPEG pictures
// are few; PNG, the common case, goes straight to libpng's reentrant simplified API.
std::mutex& JpegMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}
} // namespace

bool Image::InitWithBytes(const uint8_t* pData, size_t nSize)
{
    // Reset before anything else, so an object used again does not keep the last picture or its
    // error.
    m_nWidth = m_nHeight = 0;
    m_vecPixels.clear();
    m_strError.clear();
    if (!pData || nSize == 0)
    {
        Fail("no data");
        return false;
    }
    if (IsPng(pData, nSize))
        return DecodePng(pData, nSize);
    if (IsJpeg(pData, nSize))
        return DecodeJpeg(pData, nSize);
    Fail("neither a PNG nor a JPEG signature");
    return false;
}

bool Image::InitWithRawRGBA(int nWidth, int nHeight, std::vector<uint8_t> vecPixels)
{
    m_strError.clear();
    // The side limits come before the product, which then stays at or below 16384 x 16384 x 4, or
    // 1 GiB. The size must match exactly: 2 x 3 pixels need 24 bytes.
    if (nWidth <= 0 || nHeight <= 0 || nWidth > kMaxSide || nHeight > kMaxSide ||
        vecPixels.size() != static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 4)
    {
        m_nWidth = m_nHeight = 0;
        m_vecPixels.clear();
        Fail("raw pixel size does not match the dimensions");
        return false;
    }
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_vecPixels = std::move(vecPixels);
    return true;
}

void Image::Fail(std::string strWhy)
{
    m_nWidth = m_nHeight = 0;
    m_vecPixels.clear();
    m_strError = std::move(strWhy);
}

bool Image::DecodePng(const uint8_t* pData, size_t nSize)
{
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, pData, nSize))
    {
        Fail(std::string("PNG header: ") + img.message);
        png_image_free(&img);
        return false;
    }
    // Tested between reading the header and allocating, while only the header's numbers are known.
    if (img.width == 0 || img.height == 0 || img.width > static_cast<png_uint_32>(kMaxSide) ||
        img.height > static_cast<png_uint_32>(kMaxSide))
    {
        Fail("PNG dimensions out of range");
        png_image_free(&img);
        return false;
    }
    // Has libpng convert palette, grey and 16-bit pictures to 8-bit RGBA. It must be set before
    // PNG_IMAGE_SIZE, which computes the buffer size from the format.
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> vecPixels(PNG_IMAGE_SIZE(img));
    // A row stride of 0 means rows without padding, as the buffer was sized.
    if (!png_image_finish_read(&img, nullptr, vecPixels.data(), 0, nullptr))
    {
        Fail(std::string("PNG data: ") + img.message);
        png_image_free(&img);
        return false;
    }
    m_nWidth = static_cast<int>(img.width);
    m_nHeight = static_cast<int>(img.height);
    m_vecPixels = std::move(vecPixels);
    png_image_free(&img);
    return true;
}

bool Image::DecodeJpeg(const uint8_t* pData, size_t nSize)
{
    if (!EndsWithJpegEnd(pData, nSize))
    {
        Fail("JPEG cut short (no end-of-image marker)");
        return false;
    }
    // Held until the function returns, so the error text is read under the lock as well.
    std::lock_guard<std::mutex> lock(JpegMutex());
    // This reads from pData in place, so the bytes must stay alive until the decode below is done.
    SDL_RWops* pRw = SDL_RWFromConstMem(pData, static_cast<int>(nSize));
    if (!pRw)
    {
        Fail("cannot wrap the bytes for the JPEG decoder");
        return false;
    }
    SDL_Surface* pSurface = IMG_LoadJPG_RW(pRw);
    SDL_RWclose(pRw);
    if (!pSurface)
    {
        Fail(std::string("JPEG: ") + IMG_GetError());
        return false;
    }
    // RGBA32 means the bytes lie in R, G, B, A order on either endianness, the same layout the PNG
    // path gives.
    SDL_Surface* pRgba = SDL_ConvertSurfaceFormat(pSurface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(pSurface);
    if (!pRgba)
    {
        Fail(std::string("JPEG conversion: ") + SDL_GetError());
        return false;
    }
    if (pRgba->w <= 0 || pRgba->h <= 0 || pRgba->w > kMaxSide || pRgba->h > kMaxSide)
    {
        SDL_FreeSurface(pRgba);
        Fail("JPEG dimensions out of range");
        return false;
    }
    // The surface's pitch may be longer than a row of pixels, so rows are copied one by one. At
    // width 3 a row is 12 bytes; with a pitch of 16, row 1 is read from byte 16 and written at
    // byte 12.
    const size_t nRow = static_cast<size_t>(pRgba->w) * 4;
    std::vector<uint8_t> vecPixels(nRow * static_cast<size_t>(pRgba->h));
    SDL_LockSurface(pRgba);
    for (int y = 0; y < pRgba->h; ++y)
        std::memcpy(vecPixels.data() + nRow * static_cast<size_t>(y),
                    static_cast<const uint8_t*>(pRgba->pixels) + static_cast<size_t>(pRgba->pitch) * y, nRow);
    SDL_UnlockSurface(pRgba);
    m_nWidth = pRgba->w;
    m_nHeight = pRgba->h;
    m_vecPixels = std::move(vecPixels);
    SDL_FreeSurface(pRgba);
    return true;
}
