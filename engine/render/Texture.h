#pragma once
// A picture the renderer can draw. A texture always knows its size and the path it was made from; it has a GL
// name only while the texture cache has GL enabled (the host or a render test made a context), so logic tests
// build scenes full of sprites without a GPU.
//
// Until it reaches GL a texture keeps its pixels, so a context created later can still receive it; once uploaded
// the CPU copy is dropped.
//
// Sizes come in two kinds. The pixel size is what GL holds. The size in design units (GetSize) is what sprites,
// buttons, labels and every other node use for geometry: the pixel size divided by the content scale, the number
// of pixels the picture spends on one design unit. Art drawn at 1.5 pixels per unit on a 1080-wide screen keeps
// the 720-unit layout and is drawn pixel for pixel; a scale of 1 (the default) makes both sizes the same.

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

    int GetPixelWidth() const { return m_nWidth; }
    int GetPixelHeight() const { return m_nHeight; }
    // In design units: pixels / content scale.
    Size GetSize() const
    {
        return {static_cast<float>(m_nWidth) / m_fContentScale, static_cast<float>(m_nHeight) / m_fContentScale};
    }
    // Pixels per design unit, 1 unless the picture was made for denser screens.
    float GetContentScale() const { return m_fContentScale; }
    // Anything not finite or not above zero keeps scale 1 (a bad manifest must not make pictures vanish).
    void SetContentScale(float fPixelsPerUnit);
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
    float m_fContentScale = 1.0f;
    uint32_t m_nName = 0;
    std::vector<uint8_t> m_vecPixels;
};
