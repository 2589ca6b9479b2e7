// Art made at 1.5 pixels per design unit, through the real renderer: on a 1080-wide frame (1.5 pixels per unit) a
// picture covers exactly its rectangle in units times the frame's density and shows each of its pixels on exactly
// one screen pixel; on a 720-wide frame it covers the same rectangle in units, downscaled.
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "tests/render/RenderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kSurfaceW = 1080;
constexpr int kSurfaceH = 480;
constexpr float kDesignW = 720.0f;

// Opaque everywhere (blue never 0, unlike the black clear colour), and no two neighbours alike, so a texel that
// lands on the wrong pixel or is mixed with its neighbour shows.
std::vector<uint8_t> Texels(int nW, int nH)
{
    std::vector<uint8_t> vec;
    for (int y = 0; y < nH; ++y)
        for (int x = 0; x < nW; ++x)
            vec.insert(vec.end(), {static_cast<uint8_t>(64 + (x * 37) % 192), static_cast<uint8_t>(64 + (y * 53) % 192),
                                   200, 255});
    return vec;
}

class ContentScaleRenderTest : public OffscreenRenderSuite<kSurfaceW, kSurfaceH>
{
};
} // namespace

TEST_F(ContentScaleRenderTest, PictureCoversItsUnitRectangleTimesTheFrameDensity)
{
    const struct
    {
        const char* szName;
        int nTexW, nTexH;  // pixels of the picture
        float fScale;      // its pixels per unit
        int nFrameW;       // screen pixels across the 720-unit design width
        bool bOneToOne;    // each picture pixel on exactly one screen pixel
    } cases[] = {
        {"1.5x art on 1080", 60, 42, 1.5f, 1080, true},
        {"1.5x art on 720", 60, 42, 1.5f, 720, false},
        {"1x art on 1080", 40, 28, 1.0f, 1080, false},
        {"1x art on 720", 40, 28, 1.0f, 720, true},
    };
    // Every case shows a 40 x 28 unit picture with its bottom-left corner at (100, 60) units.
    const float fX = 100.0f, fY = 60.0f, fW = 40.0f, fH = 28.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        const float fDensity = static_cast<float>(c.nFrameW) / kDesignW;
        const int nFrameH = kSurfaceH;
        const Size szVisible(kDesignW, static_cast<float>(nFrameH) / fDensity);

        Image image;
        ASSERT_TRUE(image.InitWithRawRGBA(c.nTexW, c.nTexH, Texels(c.nTexW, c.nTexH)));
        const std::string strKey = std::string("content-scale/") + c.szName;
        Texture* pTexture = TextureCache::GetInstance().AddImage(image, strKey, c.fScale);
        ASSERT_NE(pTexture, nullptr);
        auto pRoot = Node::Create();
        Sprite* pSprite = pRoot->AddChild(Sprite::CreateWithTexture(pTexture));
        pSprite->SetAnchorPoint(Vec2(0, 0));
        pSprite->SetPosition(fX, fY);
        EXPECT_EQ(pSprite->GetContentSize(), Size(fW, fH));

        RenderQueue queue;
        pRoot->Visit(queue, AffineTransform{});
        GetRenderer().Draw(queue, szVisible, Size(static_cast<float>(c.nFrameW), static_cast<float>(nFrameH)));
        std::vector<uint8_t> vecFrame;
        ASSERT_TRUE(GetRenderer().ReadPixels(c.nFrameW, nFrameH, vecFrame));

        // Where the unit rectangle lands, in pixels from the frame's top-left corner.
        const int nLeft = static_cast<int>(fX * fDensity), nRight = static_cast<int>((fX + fW) * fDensity);
        const int nTop = nFrameH - static_cast<int>((fY + fH) * fDensity);
        const int nBottom = nFrameH - static_cast<int>(fY * fDensity);
        int nMinX = c.nFrameW, nMaxX = -1, nMinY = nFrameH, nMaxY = -1, nCovered = 0;
        for (int y = 0; y < nFrameH; ++y)
            for (int x = 0; x < c.nFrameW; ++x)
                if (vecFrame[(static_cast<size_t>(y) * static_cast<size_t>(c.nFrameW) + static_cast<size_t>(x)) * 4 +
                             2] > 0)
                {
                    nMinX = std::min(nMinX, x), nMaxX = std::max(nMaxX, x);
                    nMinY = std::min(nMinY, y), nMaxY = std::max(nMaxY, y);
                    ++nCovered;
                }
        EXPECT_EQ(nMinX, nLeft);
        EXPECT_EQ(nMaxX + 1, nRight);
        EXPECT_EQ(nMinY, nTop);
        EXPECT_EQ(nMaxY + 1, nBottom);
        EXPECT_EQ(nCovered, (nRight - nLeft) * (nBottom - nTop)) << "the rectangle is filled, nothing else";

        if (c.bOneToOne)
        {
            ASSERT_EQ(nRight - nLeft, c.nTexW);
            ASSERT_EQ(nBottom - nTop, c.nTexH);
            const std::vector<uint8_t> vecTexels = Texels(c.nTexW, c.nTexH);
            int nWrong = 0;
            for (int y = 0; y < c.nTexH; ++y)
                for (int x = 0; x < c.nTexW; ++x)
                {
                    const uint8_t* pPx = &vecFrame[(static_cast<size_t>(nTop + y) * static_cast<size_t>(c.nFrameW) +
                                                    static_cast<size_t>(nLeft + x)) *
                                                   4];
                    const uint8_t* pTx = &vecTexels[(static_cast<size_t>(y) * static_cast<size_t>(c.nTexW) +
                                                     static_cast<size_t>(x)) *
                                                    4];
                    for (int k = 0; k < 3; ++k)
                        if (std::abs(pPx[k] - pTx[k]) > 1) ++nWrong;
                }
            EXPECT_EQ(nWrong, 0) << "picture pixels blurred or shifted on the screen";
        }
    }
}
