#include "engine/render/Image.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>
#include <webp/decode.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstring>

namespace
{
// No device has a larger texture than this worth trusting: a driver that claims more still cannot be given a
// picture of gigabytes.
constexpr int kAbsoluteMaxSide = 16384;
// What the smallest phones can hold, until a GL context tells us its own limit.
constexpr int kDefaultMaxSide = 4096;
// A progressive JPEG is decoded once per scan; real files have about ten. Thousands of tiny scans in a broken
// file would keep the loader busy for minutes.
constexpr int kMaxJpegScans = 500;

std::atomic<int> g_nMaxSide{kDefaultMaxSide};

bool IsPng(const uint8_t* p, size_t n)
{
    static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The length is tested first, so memcmp does not read past a shorter buffer.
    return n >= 8 && std::memcmp(p, kSig, 8) == 0;
}

bool IsJpeg(const uint8_t* p, size_t n)
{
    return n >= 3 && p[0] == 0xff && p[1] == 0xd8 && p[2] == 0xff;
}

// RIFF, the file's size, then WEBP.
bool IsWebp(const uint8_t* p, size_t n)
{
    return n >= 12 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WEBP", 4) == 0;
}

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

// Checked on the header's numbers, before anything the size of the picture is allocated.
std::string SizeProblem(const char* szKind, unsigned long nWidth, unsigned long nHeight)
{
    const int nMax = Image::GetMaxTextureSide();
    if (nWidth > 0 && nHeight > 0 && nWidth <= static_cast<unsigned long>(nMax) &&
        nHeight <= static_cast<unsigned long>(nMax))
        return {};
    char szLine[160];
    if (nWidth == 0 || nHeight == 0)
        std::snprintf(szLine, sizeof szLine, "%s declares %lux%lu pixels", szKind, nWidth, nHeight);
    else
        std::snprintf(szLine, sizeof szLine, "%s declares %lux%lu pixels, more than a texture holds (%dx%d)", szKind,
                      nWidth, nHeight, nMax, nMax);
    return szLine;
}

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to the decode call.
// Each decode has its own manager, so decodes on several threads do not meet.
struct JpegErrors
{
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char szMessage[JMSG_LENGTH_MAX + 64];
};

[[noreturn]] void OnJpegError(j_common_ptr pInfo)
{
    auto* pErrors = reinterpret_cast<JpegErrors*>(pInfo->err);
    (*pInfo->err->format_message)(pInfo, pErrors->szMessage);
    std::longjmp(pErrors->jump, 1);
}

// Warnings are the decoder patching over damage it can live with (stray bytes before a marker, say), except
// running out of data: that picture is cut short and would draw half grey.
void OnJpegMessage(j_common_ptr pInfo, int nLevel)
{
    if (nLevel < 0 && pInfo->err->msg_code == JWRN_JPEG_EOF) OnJpegError(pInfo);
}

struct JpegProgress
{
    jpeg_progress_mgr mgr;
    JpegErrors* pErrors;
};

void OnJpegProgress(j_common_ptr pInfo)
{
    auto* pProgress = reinterpret_cast<JpegProgress*>(pInfo->progress);
    const auto* pDecompress = reinterpret_cast<j_decompress_ptr>(pInfo);
    if (pDecompress->input_scan_number > kMaxJpegScans)
    {
        std::snprintf(pProgress->pErrors->szMessage, sizeof pProgress->pErrors->szMessage,
                      "more than %d progressive scans", kMaxJpegScans);
        std::longjmp(pProgress->pErrors->jump, 1);
    }
}

struct JpegOut
{
    std::vector<uint8_t> vecPixels;
    int nWidth = 0;
    int nHeight = 0;
    std::string strSizeProblem;
};

// Expands one row of CMYK samples (Adobe's inverted form when bInverted, which is how most such files are
// written) into RGBA, in place: the row holds four bytes a pixel either way.
void CmykRowToRgba(uint8_t* pRow, int nWidth, bool bInverted)
{
    for (int x = 0; x < nWidth; ++x, pRow += 4)
    {
        unsigned c = pRow[0], m = pRow[1], y = pRow[2], k = pRow[3];
        if (!bInverted)
        {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        pRow[0] = static_cast<uint8_t>((c * k + 127) / 255);
        pRow[1] = static_cast<uint8_t>((m * k + 127) / 255);
        pRow[2] = static_cast<uint8_t>((y * k + 127) / 255);
        pRow[3] = 255;
    }
}

// Everything between setjmp and a possible longjmp is plain data: no object here has a destructor the jump
// would skip (the output lives in the caller's frame). Returns false with the reason in errors.szMessage.
bool DecodeJpegInto(const uint8_t* pData, size_t nSize, JpegOut& out, JpegErrors& errors)
{
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = OnJpegError;
    errors.mgr.emit_message = OnJpegMessage;
    errors.szMessage[0] = '\0';
    JpegProgress progress;
    progress.mgr.progress_monitor = OnJpegProgress;
    progress.pErrors = &errors;
    if (setjmp(errors.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress.mgr;
    jpeg_mem_src(&info, pData, static_cast<unsigned long>(nSize));
    jpeg_read_header(&info, TRUE);
    out.strSizeProblem = SizeProblem("JPEG", info.image_width, info.image_height);
    if (!out.strSizeProblem.empty())
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const bool bCmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = bCmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const int nWidth = static_cast<int>(info.output_width);
    const int nHeight = static_cast<int>(info.output_height);
    const size_t nRow = static_cast<size_t>(nWidth) * 4;
    out.vecPixels.resize(nRow * static_cast<size_t>(nHeight));
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW pRow = out.vecPixels.data() + nRow * info.output_scanline;
        jpeg_read_scanlines(&info, &pRow, 1);
        if (bCmyk) CmykRowToRgba(pRow, nWidth, info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out.nWidth = nWidth;
    out.nHeight = nHeight;
    return true;
}
} // namespace

void Image::SetMaxTextureSide(int nSide)
{
    g_nMaxSide.store(nSide > 0 ? std::min(nSide, kAbsoluteMaxSide) : kDefaultMaxSide);
}

int Image::GetMaxTextureSide()
{
    return g_nMaxSide.load();
}

bool Image::InitWithBytes(const uint8_t* pData, size_t nSize)
{
    m_nWidth = m_nHeight = 0;
    m_vecPixels.clear();
    m_strError.clear();
    if (!pData || nSize == 0)
    {
        Fail("no data");
        return false;
    }
    if (IsPng(pData, nSize)) return DecodePng(pData, nSize);
    if (IsJpeg(pData, nSize)) return DecodeJpeg(pData, nSize);
    if (IsWebp(pData, nSize)) return DecodeWebp(pData, nSize);
    Fail("neither a PNG, a JPEG nor a WebP signature");
    return false;
}

bool Image::InitWithRawRGBA(int nWidth, int nHeight, std::vector<uint8_t> vecPixels)
{
    m_strError.clear();
    if (nWidth <= 0 || nHeight <= 0 || nWidth > kAbsoluteMaxSide || nHeight > kAbsoluteMaxSide ||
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
    // libpng's simplified API keeps all its state in the png_image: reentrant, so the loader thread may use it.
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, pData, nSize))
    {
        Fail(std::string("PNG header: ") + img.message);
        png_image_free(&img);
        return false;
    }
    if (std::string strProblem = SizeProblem("PNG", img.width, img.height); !strProblem.empty())
    {
        Fail(std::move(strProblem));
        png_image_free(&img);
        return false;
    }
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> vecPixels(PNG_IMAGE_SIZE(img));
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
    JpegOut out;
    JpegErrors errors;
    if (!DecodeJpegInto(pData, nSize, out, errors))
    {
        Fail(out.strSizeProblem.empty() ? std::string("JPEG: ") + errors.szMessage : std::move(out.strSizeProblem));
        return false;
    }
    m_nWidth = out.nWidth;
    m_nHeight = out.nHeight;
    m_vecPixels = std::move(out.vecPixels);
    return true;
}

bool Image::DecodeWebp(const uint8_t* pData, size_t nSize)
{
    int nWidth = 0;
    int nHeight = 0;
    if (!WebPGetInfo(pData, nSize, &nWidth, &nHeight))
    {
        Fail("WebP header unreadable");
        return false;
    }
    if (std::string strProblem =
            SizeProblem("WebP", static_cast<unsigned long>(nWidth), static_cast<unsigned long>(nHeight));
        !strProblem.empty())
    {
        Fail(std::move(strProblem));
        return false;
    }
    const size_t nStride = static_cast<size_t>(nWidth) * 4;
    std::vector<uint8_t> vecPixels(nStride * static_cast<size_t>(nHeight));
    // Straight RGBA, as PNG gives it: the decoder premultiplies only when asked to.
    if (!WebPDecodeRGBAInto(pData, nSize, vecPixels.data(), vecPixels.size(), static_cast<int>(nStride)))
    {
        Fail("WebP data damaged or cut short");
        return false;
    }
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_vecPixels = std::move(vecPixels);
    return true;
}
