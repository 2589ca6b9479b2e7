#pragma once
// A decoded picture: width, height and tightly packed RGBA8 pixels, top row first. Pictures are kept straight
// (not premultiplied), the way the renderer's blending expects them.
//
// Decoding is pure CPU work with no shared state, so the texture loader runs it on its worker thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Image
{
public:
    // PNG, JPEG or WebP, told apart by their signatures. On failure the image stays empty, the reason is kept for
    // GetError() and false is returned; no log line here, because only the caller knows the file's name.
    bool InitWithBytes(const uint8_t* pData, size_t nSize);
    // The largest side a decoded picture may have: the renderer's largest texture, set once its GL context has told
    // it (until then 4096, what the smallest phones hold). A file whose header declares more is refused before its
    // pixels are allocated. Any thread may decode while the renderer sets it.
    static void SetMaxTextureSide(int nSide);
    static int GetMaxTextureSide();

    // Raw RGBA8 pixels (nWidth * nHeight * 4 bytes); false if the sizes do not match.
    bool InitWithRawRGBA(int nWidth, int nHeight, std::vector<uint8_t> vecPixels);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    bool IsEmpty() const { return m_vecPixels.empty(); }
    const std::vector<uint8_t>& GetPixels() const { return m_vecPixels; }
    std::vector<uint8_t>& GetPixels() { return m_vecPixels; }
    const std::string& GetError() const { return m_strError; }

private:
    bool DecodePng(const uint8_t* pData, size_t nSize);
    bool DecodeJpeg(const uint8_t* pData, size_t nSize);
    bool DecodeWebp(const uint8_t* pData, size_t nSize);
    void Fail(std::string strWhy);

    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<uint8_t> m_vecPixels;
    std::string m_strError;
};
