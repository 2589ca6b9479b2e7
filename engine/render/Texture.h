#pragma once
// A picture the renderer can draw. A texture always knows its size and the path it was made from; it has a GL
// name only while the texture cache has GL enabled (the host or a render test made a context), so logic tests
// build scenes full of sprites without a GPU.
//
// Until it reaches GL a texture keeps its pixels, so a context created later can still receive it; once uploaded
// the CPU copy is dropped.

#include "engine/core/Math.h"

#include <cstdint>
#include <string>
#include <vector>

class Image;

class Texture
{
public:
    // Takes a copy of the image's pixels (moved in by the second form).
    Texture(std::string strPath, const Image& image);
    Texture(std::string strPath, Image&& image);
    // Size only, no pixels: a placeholder that draws nothing when uploaded (tests, missing art).
    Texture(std::string strPath, int nWidth, int nHeight);
    ~Texture();

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    Size GetSize() const { return {static_cast<float>(m_nWidth), static_cast<float>(m_nHeight)}; }
    // GL texture id, 0 while the texture lives without GL.
    uint32_t GetName() const { return m_nName; }
    const std::string& GetPath() const { return m_strPath; }
    bool HasPixels() const { return !m_vecPixels.empty(); }

    // Needs a current GLES2 context. Creates the GL texture from the kept pixels (or a transparent picture of the
    // same size when there are none) and drops the CPU copy. Does nothing when already uploaded.
    void UploadToGL();
    // Deletes the GL texture while its context is still current. The pixels are gone, so the texture keeps only
    // its size; uploading it again gives a transparent picture.
    void ReleaseGL();

private:
    std::string m_strPath;
    int m_nWidth = 0;
    int m_nHeight = 0;
    uint32_t m_nName = 0;
    std::vector<uint8_t> m_vecPixels;
};
