// pentavo-layoutshot: renders one layout file headless into a PNG, for looking at the art in place.
//
//   pentavo-layoutshot [--assets DIR] [--screen WxH] [--plain] LAYOUT.csb OUT.png
//
// The screen is WxH pixels (default 720x1280) with the game's 720x1280 design resolution (a taller screen gets
// more height, a wider one more width). Every picture the game preloads is first read, unscrambled and put into
// the texture cache under its path, as the loading scene does. A scene layout (a root with a size) is given the
// visible size and laid out; a dialog or a piece of one (a root drawn around its origin) is put at the screen
// centre over the menu background and the dialogs' dimming mask. Unless --plain is given the layout is filled
// with sample content the way its scene or dialog fills it (tools/layoutshot/LayoutDemo.h).
//
// Exit status: 0 done, 1 bad command line, 2 the layout or the picture could not be made.

#include "engine/core/Director.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/render/Image.h"
#include "engine/render/PngWriter.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "engine/render/Scramble.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "engine/ui/LayoutLoader.h"
#include "hosts/sdl/SdlGLView.h"
#include "tools/assetbuilder/PictureLists.h"
#include "tools/layoutshot/LayoutDemo.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef PENTAVO_DEFAULT_RES_DIR
#define PENTAVO_DEFAULT_RES_DIR "res"
#endif

namespace
{
constexpr float kDesignWidth = 720.0f;
constexpr float kDesignHeight = 1280.0f;

int Usage()
{
    std::fputs("usage: pentavo-layoutshot [--assets DIR] [--screen WxH] [--plain] LAYOUT.csb OUT.png\n", stderr);
    return 1;
}

bool ParseSize(const std::string& str, int& nWidth, int& nHeight)
{
    char* pEnd = nullptr;
    nWidth = static_cast<int>(std::strtol(str.c_str(), &pEnd, 10));
    if (!pEnd || *pEnd != 'x') return false;
    nHeight = static_cast<int>(std::strtol(pEnd + 1, &pEnd, 10));
    return *pEnd == '\0' && nWidth >= 16 && nHeight >= 16 && nWidth <= 4096 && nHeight <= 4096;
}

// What the loading scene does for every picture the game names: read, unscramble, decode, cache by full path.
int PreloadPictures()
{
    FileUtils& files = FileUtils::GetInstance();
    int nMissing = 0;
    auto load = [&](std::string_view name)
    {
        const std::string strPath(name);
        const std::string strFull = files.FullPathForFilename(strPath);
        std::vector<uint8_t> vecData = files.GetDataFromFile(strPath);
        Image image;
        ScrambleBytes(vecData.data(), vecData.size());
        if (strFull.empty() || !image.InitWithBytes(vecData.data(), vecData.size()))
        {
            std::fprintf(stderr, "pentavo-layoutshot: %s: missing or not scrambled\n", strPath.c_str());
            ++nMissing;
            return;
        }
        TextureCache& cache = TextureCache::GetInstance();
        cache.AddImage(image, strFull, cache.GetFileContentScale());
    };
    for (std::string_view name : PictureLists::kLoadingPictures)
        load(name);
    for (std::string_view name : PictureLists::kPreloadPictures)
        load(name);
    return nMissing;
}
} // namespace

int main(int argc, char** argv)
{
    std::string strAssets = PENTAVO_DEFAULT_RES_DIR;
    int nWidth = 720;
    int nHeight = 1280;
    bool bDemo = true;
    std::vector<std::string> vecFiles;
    for (int i = 1; i < argc; ++i)
    {
        const std::string strArg = argv[i];
        if (strArg == "--assets" && i + 1 < argc)
            strAssets = argv[++i];
        else if (strArg == "--screen" && i + 1 < argc)
        {
            if (!ParseSize(argv[++i], nWidth, nHeight)) return Usage();
        }
        else if (strArg == "--plain")
            bDemo = false;
        else if (!strArg.empty() && strArg[0] == '-')
            return Usage();
        else
            vecFiles.push_back(strArg);
    }
    if (vecFiles.size() != 2) return Usage();
    const std::string strLayout = std::filesystem::absolute(vecFiles[0]).string();
    const std::string strOut = std::filesystem::absolute(vecFiles[1]).string();

    FileUtils& files = FileUtils::GetInstance();
    std::string strRoot = std::filesystem::absolute(strAssets).lexically_normal().string();
    if (strRoot.back() != '/') strRoot += '/';
    files.SetDefaultRoot(strRoot);
    files.AddSearchPath("res");
    TextureCache::GetInstance().LoadContentScaleFile(TextureCache::kContentScaleFile);

    SdlGLView::UseOffscreenDrivers();
    GLViewConfig config;
    config.strTitle = "pentavo-layoutshot";
    config.nWidth = nWidth;
    config.nHeight = nHeight;
    config.bResizable = false;
    config.bVsync = false;
    auto pView = SdlGLView::Create(config);
    if (!pView) return 2;
    Renderer renderer;
    if (!renderer.Init()) return 2;

    Director& director = Director::GetInstance();
    const Size szFrame = pView->GetFramePixels();
    director.SetFrameSize(szFrame.width, szFrame.height);
    const bool bTaller = kDesignWidth / szFrame.width > kDesignHeight / szFrame.height;
    director.SetDesignResolutionSize(kDesignWidth, kDesignHeight,
                                     bTaller ? eResolutionPolicyFixedWidth : eResolutionPolicyFixedHeight);
    const Size szScreen = director.GetVisibleSize();

    int nStatus = 0;
    if (PreloadPictures() > 0) nStatus = 2;

    {
        auto pRoot = LayoutLoader::Load(strLayout);
        if (!pRoot)
        {
            std::fprintf(stderr, "pentavo-layoutshot: %s could not be loaded\n", strLayout.c_str());
            return 2;
        }
        const std::string strName = std::filesystem::path(strLayout).stem().string();
        auto pScene = Scene::Create();
        Scene* pSceneRaw = pScene.get();
        const bool bDialog = pRoot->GetContentSize().width <= 0.0f;
        Node* pRootRaw = nullptr;
        if (bDialog)
        {
            if (auto pBackground = Sprite::Create("res/velora/home/UI-3.jpg"))
            {
                pBackground->SetContentSize(szScreen);
                pBackground->SetPosition(szScreen.width / 2.0f, szScreen.height / 2.0f);
                pScene->AddChild(std::move(pBackground));
            }
            pScene->AddChild(LayerColor::Create(Color4B{0, 0, 0, 128}, szScreen.width, szScreen.height), 99);
            pRoot->SetPosition(szScreen.width / 2.0f, szScreen.height / 2.0f);
            pRootRaw = pScene->AddChild(std::move(pRoot), 100);
        }
        else
        {
            LayoutLoader::ApplyLayout(pRoot.get(), szScreen);
            pRootRaw = pScene->AddChild(std::move(pRoot));
        }
        if (bDemo) LayoutDemo::Fill(strName, pRootRaw, pSceneRaw, szScreen);
        director.RunWithScene(std::move(pScene));
        director.Tick(1.0f / 60.0f);

        RenderQueue queue;
        director.Render(queue);
        renderer.Draw(queue, director.GetVisibleSize(), director.GetFrameSize());
        std::vector<uint8_t> vecPixels;
        const int nW = static_cast<int>(szFrame.width);
        const int nH = static_cast<int>(szFrame.height);
        if (!renderer.ReadPixels(nW, nH, vecPixels)) return 2;
        for (size_t i = 3; i < vecPixels.size(); i += 4)
            vecPixels[i] = 255;
        if (!PngWriter::WriteFile(strOut, vecPixels.data(), nW, nH)) return 2;
    }
    director.Reset();
    renderer.Shutdown();
    TextureCache::GetInstance().RemoveAllTextures();
    return nStatus;
}
