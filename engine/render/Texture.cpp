#include "engine/render/Texture.h"

#include "engine/render/Image.h"

#include <GLES2/gl2.h>

#include <cmath>

Texture::Texture(std::string strPath, const Image& image)
    : m_strPath(std::move(strPath)), m_nWidth(image.GetWidth()), m_nHeight(image.GetHeight()),
      m_vecPixels(image.GetPixels())
{
}

Texture::Texture(std::string strPath, Image&& image)
    : m_strPath(std::move(strPath)), m_nWidth(image.GetWidth()), m_nHeight(image.GetHeight()),
      m_vecPixels(std::move(image.GetPixels()))
{
}

Texture::Texture(std::string strPath, int nWidth, int nHeight)
    : m_strPath(std::move(strPath)), m_nWidth(nWidth > 0 ? nWidth : 0), m_nHeight(nHeight > 0 ? nHeight : 0)
{
}

void Texture::SetContentScale(float fPixelsPerUnit)
{
    m_fContentScale = std::isfinite(fPixelsPerUnit) && fPixelsPerUnit > 0.0f ? fPixelsPerUnit : 1.0f;
}

Texture::~Texture()
{
    // A name exists only if GL was enabled; the cache releases names while the context is still current.
    if (m_nName != 0)
    {
        GLuint nName = m_nName;
        glDeleteTextures(1, &nName);
    }
}

void Texture::UploadToGL()
{
    if (m_nName != 0)
        return;
    GLuint nName = 0;
    glGenTextures(1, &nName);
    glBindTexture(GL_TEXTURE_2D, nName);
    // Pictures are not a power of two in general: GLES2 allows that only with clamping and no mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int nW = m_nWidth > 0 ? m_nWidth : 1;
    const int nH = m_nHeight > 0 ? m_nHeight : 1;
    const size_t nBytes = static_cast<size_t>(nW) * static_cast<size_t>(nH) * 4;
    if (m_vecPixels.size() != nBytes)
        m_vecPixels.assign(nBytes, 0);
    // Rows go in top row first, so texture coordinate v = 0 is the top of the picture.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, nW, nH, 0, GL_RGBA, GL_UNSIGNED_BYTE, m_vecPixels.data());
    m_nName = nName;
    m_vecPixels.clear();
    m_vecPixels.shrink_to_fit();
}

void Texture::ReleaseGL()
{
    if (m_nName == 0)
        return;
    GLuint nName = m_nName;
    glDeleteTextures(1, &nName);
    m_nName = 0;
}
