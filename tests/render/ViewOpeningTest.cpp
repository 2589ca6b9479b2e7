// The window and its context opened on a helper thread while this thread goes on without GL, then adopted here:
// pictures added to the cache in the meantime keep their pixels and draw once the renderer starts.
#include "engine/render/Image.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "hosts/sdl/SdlGLView.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <vector>

namespace
{
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// World y grows upward while picture rows start at the top, so the corners at y = 0 take texture v
// = 1 and those at y = fH take v = 0. Swapping them would turn the picture over and put blue at
// the top of the frame.
QuadCommand FullQuad(const Texture* pTexture)
{
    QuadCommand quad;
    quad.pTexture = pTexture;
    quad.eProg = eProgram::eProgramTexture;
    const float fW = static_cast<float>(kWidth);
    const float fH = static_cast<float>(kHeight);
    quad.v[0] = {0.0f, 0.0f, 0.0f, 1.0f, {}};
    quad.v[1] = {fW, 0.0f, 1.0f, 1.0f, {}};
    quad.v[2] = {0.0f, fH, 0.0f, 0.0f, {}};
    quad.v[3] = {fW, fH, 1.0f, 0.0f, {}};
    return quad;
}
} // namespace

TEST(ViewOpeningTest, PicturesAddedWhileTheContextOpensDrawOnceItIsAdopted)
{
    // The last argument 0 keeps a driver already chosen in the environment. The variable has to be
    // set before the helper thread starts SDL video.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    GLViewConfig config;
    config.nWidth = kWidth;
    config.nHeight = kHeight;
    config.bVsync = false;
    std::future<std::unique_ptr<SdlGLView>> opening = SdlGLView::OpenInBackground(config);
    ASSERT_TRUE(opening.valid());

    // Top half red, bottom half blue; added before any context is current on this thread.
    std::vector<uint8_t> vecPixels;
    // Each pass appends one row of two RGBA pixels, 8 bytes, so the 2x2 picture ends up with 16.
    for (int y = 0; y < 2; ++y)
        vecPixels.insert(vecPixels.end(), y == 0 ? std::initializer_list<uint8_t>{255, 0, 0, 255, 255, 0, 0, 255}
                                                 : std::initializer_list<uint8_t>{0, 0, 255, 255, 0, 0, 255, 255});
    Image image;
    ASSERT_TRUE(image.InitWithRawRGBA(2, 2, vecPixels));
    Texture* pTexture = TextureCache::GetInstance().AddImage(image, "early-picture");
    ASSERT_NE(pTexture, nullptr);
    EXPECT_EQ(pTexture->GetName(), 0u);
    EXPECT_TRUE(pTexture->HasPixels()) << "without GL the cache keeps the pixels for later";
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr) << "the helper thread's context is not current here";

    std::unique_ptr<SdlGLView> pView = SdlGLView::Adopt(opening);
    ASSERT_NE(pView, nullptr);
    EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr) << "adopted: current on the adopting thread";
    EXPECT_EQ(pView->GetFramePixels().width, kWidth);
    EXPECT_EQ(pView->GetFramePixels().height, kHeight);
    EXPECT_GE(pView->GetActualAttrs().stencil, 8);

    // Init needs the context that Adopt made current on this thread, so the renderer can't be
    // started any earlier.
    Renderer renderer;
    ASSERT_TRUE(renderer.Init());
    EXPECT_NE(pTexture->GetName(), 0u) << "the renderer's start hands the kept pixels to GL";
    EXPECT_FALSE(pTexture->HasPixels());

    RenderQueue queue;
    queue.AddQuad(FullQuad(pTexture), 0);
    renderer.SetClearColor({0.0f, 0.0f, 0.0f, 1.0f});
    renderer.Draw(queue, Size(kWidth, kHeight), Size(kWidth, kHeight));
    std::vector<uint8_t> vecFrame;
    ASSERT_TRUE(renderer.ReadPixels(kWidth, kHeight, vecFrame));
    // Read-back rows come top row first, like the pictures.
    auto at = [&](int nX, int nRow) { return &vecFrame[(static_cast<size_t>(nRow) * kWidth + nX) * 4]; };
    // The two picture rows meet at frame row 24. Rows 3 and 44 lie far from that seam, and the
    // bounds 200 and 60 leave room for filtering.
    const uint8_t* pTop = at(kWidth / 2, 3);
    const uint8_t* pBottom = at(kWidth / 2, kHeight - 4);
    EXPECT_GT(pTop[0], 200);
    EXPECT_LT(pTop[2], 60);
    EXPECT_LT(pBottom[0], 60);
    EXPECT_GT(pBottom[2], 200);

    // The cache is a singleton that outlives this test, so its textures and the renderer's own
    // objects are released here, while pView still holds the context; pView is destroyed only at
    // the end of the scope.
    TextureCache::GetInstance().RemoveAllTextures();
    renderer.Shutdown();
}
