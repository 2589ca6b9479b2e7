/*
 * Gives the UI tests a repeatable world without shipped assets: pictures and a font are generated
 * into a temporary directory, and touches and time are driven by hand. The first call to AssetRoot
 * fills that directory, and SetUp makes it the default root before starting an empty scene. Tests
 * then act through the touch helpers, which go straight to the director, and nothing moves on
 * until Frames ticks it. TearDown clears the director and the shared caches, since these are
 * singletons that outlive each test.
 */
#include "UITestSupport.h"

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/PngWriter.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "engine/ui/BitmapFont.h"

#include <filesystem>
#include <unistd.h>

LogCapture::LogCapture()
{
    // The sink holds a pointer to this object, so a capture must stay at its address until the
    // destructor takes the sink away.
    Log::SetSink(
        [this](eLogLevel eLevel, const std::string& strTag, const std::string& strMessage)
        {
            // The comparison relies on the log levels being declared in rising order of severity.
            if (eLevel >= eLogLevel::eLogLevelWarn) m_vecLines.push_back(strTag + ": " + strMessage);
        });
}

LogCapture::~LogCapture()
{
    Log::SetSink(nullptr);
}

std::string LogCapture::Joined() const
{
    // Every line ends in a newline, so an empty result means that nothing was captured.
    std::string str;
    for (const std::string& s : m_vecLines)
        str += s + "\n";
    return str;
}

namespace UITest
{
const char* FixtureFontText()
{
    // The page size and file name must match the 64 x 32 digits.png that AssetRoot writes next to
    // the font. With the kerning, "AV" advances 12 - 3 + 12 = 21 units instead of 24. The space
    // has no picture but still advances by 5.
    return "info face=\"Fixture\" size=16 bold=0 italic=0 unicode=1 padding=0,0,0,0 spacing=1,1\n"
           "common lineHeight=20 base=16 scaleW=64 scaleH=32 pages=1 packed=0\n"
           "page id=0 file=\"digits.png\"\n"
           "chars count=6\n"
           "char id=32 x=0  y=0 width=0  height=0  xoffset=0 yoffset=0 xadvance=5  page=0 chnl=15\n"
           "char id=49 x=0  y=0 width=8  height=14 xoffset=1 yoffset=2 xadvance=10 page=0 chnl=15\n"
           "char id=50 x=10 y=0 width=9  height=14 xoffset=0 yoffset=2 xadvance=10 page=0 chnl=15\n"
           "char id=65 x=20 y=0 width=12 height=16 xoffset=0 yoffset=0 xadvance=12 page=0 chnl=15\n"
           "char id=86 x=34 y=0 width=12 height=16 xoffset=0 yoffset=0 xadvance=12 page=0 chnl=15\n"
           "char id=63 x=48 y=0 width=7  height=14 xoffset=1 yoffset=2 xadvance=9  page=0 chnl=15\n"
           "kernings count=1\n"
           "kerning first=65 second=86 amount=-3\n";
}

void WritePicture(const std::string& strName, int nWidth, int nHeight, Color4B c4)
{
    // Four bytes per pixel in rows without padding. The factors are widened first so that the
    // product is not computed in int.
    std::vector<uint8_t> vecPixels(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 4);
    for (size_t i = 0; i < vecPixels.size(); i += 4)
    {
        vecPixels[i] = c4.r;
        vecPixels[i + 1] = c4.g;
        vecPixels[i + 2] = c4.b;
        vecPixels[i + 3] = c4.a;
    }
    const std::string strFull = AssetRoot() + strName;
    std::filesystem::create_directories(std::filesystem::path(strFull).parent_path());
    // ASSERT_TRUE returns from the function on failure, which is why this helper has to return
    // void.
    ASSERT_TRUE(PngWriter::WriteFile(strFull, vecPixels.data(), nWidth, nHeight)) << strFull;
}

const std::string& AssetRoot()
{
    // Removed again when the test program ends.
    struct ScratchDir
    {
        std::string strPath;
        ScratchDir()
        {
            // The process id keeps test programs that run at the same time out of each other's
            // directory.
            const std::filesystem::path dir =
                std::filesystem::temp_directory_path() / ("pentavo_ui_test_" + std::to_string(getpid()));
            std::filesystem::create_directories(dir / "ui_test");
            // The trailing slash lets callers append a relative name directly.
            strPath = dir.string() + "/";
        }
        ~ScratchDir()
        {
            // With an error code remove_all reports failure without throwing, which matters in a
            // destructor that runs at program exit.
            std::error_code ec;
            std::filesystem::remove_all(strPath, ec);
        }
    };
    static const ScratchDir s_dir;
    const std::string& s_strRoot = s_dir.strPath;
    static bool s_bFilled = false;
    if (!s_bFilled)
    {
        // Set before the pictures are written, because WritePicture calls AssetRoot again. Setting
        // it afterwards would recurse without end.
        s_bFilled = true;
        WritePicture("ui_test/logo.png", 200, 100, Color4B{200, 10, 10, 255});
        WritePicture("ui_test/btn.png", 120, 60, Color4B{10, 200, 10, 255});
        WritePicture("ui_test/btn_down.png", 120, 60, Color4B{10, 100, 10, 255});
        WritePicture("ui_test/btn_off.png", 120, 60, Color4B{100, 100, 100, 255});
        WritePicture("ui_test/bar.png", 200, 10, Color4B{250, 200, 0, 255});
        WritePicture("ui_test/digits.png", 64, 32, Color4B{255, 255, 255, 255});
        FileUtils::GetInstance().WriteStringToFile(FixtureFontText(), s_strRoot + "ui_test/digits.fnt");
    }
    return s_strRoot;
}

std::string LayoutPath(const std::string& strName)
{
    return std::string(UI_TEST_LAYOUT_DIR) + "/" + strName + ".csb";
}
} // namespace UITest

void UISceneTest::SetUp()
{
    Director& director = Director::GetInstance();
    director.Reset();
    FileUtils::GetInstance().ClearSearchPaths();
    FileUtils::GetInstance().SetDefaultRoot(UITest::AssetRoot());
    // Frame and design size are equal, so one design unit is one pixel and test coordinates need
    // no conversion.
    director.SetFrameSize(720.0f, 1280.0f);
    director.SetDesignResolutionSize(720.0f, 1280.0f, eResolutionPolicyFixedWidth);
    auto pScene = Scene::Create();
    // The plain pointer is taken before ownership moves to the director, and it is valid until the
    // director drops the scene.
    m_pScene = pScene.get();
    director.RunWithScene(std::move(pScene));
}

void UISceneTest::TearDown()
{
    // The scene goes first, so its nodes are released before the textures and fonts they draw with
    // are purged.
    Director::GetInstance().Reset();
    TextureCache::GetInstance().RemoveAllTextures();
    // The density tests change this global scale, and a leftover value would alter picture sizes
    // in later tests.
    TextureCache::GetInstance().SetFileContentScale(1.0f);
    BitmapFont::PurgeCache();
    m_pScene = nullptr;
}

void UISceneTest::Finger(int nId, int ePhase, Vec2 v2World)
{
    // The phase numbers 0, 1 and 2 passed by Down, Move and Up must stay in step with the values
    // of eTouchPhase.
    Director::GetInstance().DispatchTouch(nId, static_cast<eTouchPhase>(ePhase), v2World);
}

void UISceneTest::Frames(int nFrames)
{
    for (int i = 0; i < nFrames; ++i)
        Director::GetInstance().Tick(1.0f / 60.0f);
}

void UISceneTest::Drag(Vec2 a, Vec2 b, int nSteps)
{
    // A frame passes before each move and once more before the release, so a drag takes nSteps + 1
    // frames. Fewer steps over the same distance mean a faster finger: 60 units in 3 steps is 20
    // units a frame.
    Down(a);
    for (int i = 1; i <= nSteps; ++i)
    {
        Frames(1);
        const float t = static_cast<float>(i) / static_cast<float>(nSteps);
        Move(Vec2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t));
    }
    Frames(1);
    Up(b);
}
