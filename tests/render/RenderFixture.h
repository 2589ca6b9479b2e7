#pragma once
// One offscreen context and renderer for the whole test program; each test draws a frame and reads it back.
// The frame is 200x200 pixels showing a visible area of 100x100 world units, so one world unit is two pixels.

#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "tests/render/OffscreenGL.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

constexpr int kFramePixels = 200;
constexpr float kVisible = 100.0f;

struct Pixel
{
    int r, g, b, a;
};

// One offscreen context of nWidth x nHeight pixels and one renderer for a whole test suite.
template <int nWidth, int nHeight>
class OffscreenRenderSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pGL = std::make_unique<OffscreenGL>(nWidth, nHeight);
        if (s_pGL->IsReady())
        {
            s_pRenderer = std::make_unique<Renderer>();
            s_bRendererOk = s_pRenderer->Init();
        }
    }
    static void TearDownTestSuite()
    {
        TextureCache::GetInstance().RemoveAllTextures();
        s_pRenderer.reset();
        s_pGL.reset();
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_pGL->IsReady()) << s_pGL->GetError();
        ASSERT_TRUE(s_bRendererOk);
        s_pRenderer->SetClearColor({0.0f, 0.0f, 0.0f, 1.0f});
    }

    static Renderer& GetRenderer() { return *s_pRenderer; }

private:
    static inline std::unique_ptr<OffscreenGL> s_pGL;
    static inline std::unique_ptr<Renderer> s_pRenderer;
    static inline bool s_bRendererOk = false;
};

class RenderTest : public OffscreenRenderSuite<kFramePixels, kFramePixels>
{
protected:
    // Draws the queue and reads the whole frame back.
    void DrawFrame(const RenderQueue& queue)
    {
        GetRenderer().Draw(queue, Size(kVisible, kVisible), Size(kFramePixels, kFramePixels));
        ASSERT_TRUE(GetRenderer().ReadPixels(kFramePixels, kFramePixels, m_vecFrame));
    }
    // The pixel under world point (x, y) (y up), read from the last frame.
    Pixel At(float fX, float fY) const
    {
        const int nPx = static_cast<int>(fX * kFramePixels / kVisible);
        const int nPy = kFramePixels - 1 - static_cast<int>(fY * kFramePixels / kVisible);
        const uint8_t* p = &m_vecFrame[(static_cast<size_t>(nPy) * kFramePixels + static_cast<size_t>(nPx)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    // A texture made on the spot from RGBA rows (top row first), cached under strKey.
    static Texture* MakeTexture(const std::string& strKey, int nW, int nH, const std::vector<uint8_t>& vecRgba)
    {
        Image image;
        EXPECT_TRUE(image.InitWithRawRGBA(nW, nH, vecRgba));
        TextureCache::GetInstance().RemoveTextureForKey(strKey);
        return TextureCache::GetInstance().AddImage(image, strKey);
    }
    static Texture* MakeSolidTexture(const std::string& strKey, int nW, int nH, Color4B c4)
    {
        std::vector<uint8_t> vec;
        for (int i = 0; i < nW * nH; ++i)
            vec.insert(vec.end(), {c4.r, c4.g, c4.b, c4.a});
        return MakeTexture(strKey, nW, nH, vec);
    }

    // An axis-aligned quad over (x, y, w, h) in world units showing the whole picture.
    static QuadCommand Quad(float fX, float fY, float fW, float fH, const Texture* pTexture,
                            eProgram eProg = eProgram::eProgramTexture, Color4B c4 = {})
    {
        QuadCommand quad;
        quad.pTexture = pTexture;
        quad.eProg = pTexture ? eProg : eProgram::eProgramColor;
        quad.v[0] = {fX, fY, 0.0f, 1.0f, c4};
        quad.v[1] = {fX + fW, fY, 1.0f, 1.0f, c4};
        quad.v[2] = {fX, fY + fH, 0.0f, 0.0f, c4};
        quad.v[3] = {fX + fW, fY + fH, 1.0f, 0.0f, c4};
        return quad;
    }
public:
    static QuadCommand ColorQuadPublic(float fX, float fY, float fW, float fH, Color4B c4)
    {
        return ColorQuad(fX, fY, fW, fH, c4);
    }

protected:
    static QuadCommand ColorQuad(float fX, float fY, float fW, float fH, Color4B c4)
    {
        return Quad(fX, fY, fW, fH, nullptr, eProgram::eProgramColor, c4);
    }

    std::vector<uint8_t> m_vecFrame;
};

inline bool IsGrey(const Pixel& p) { return p.r == p.g && p.g == p.b; }
