// The embedding seam as a host drives it: launch on the first size, the renderer on the context, frames that
// draw only when both are there, touches in points scaled by the pixel ratio, resizes reaching the application,
// the lifecycle once per change, and the order of the teardown.

#include "OffscreenGL.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/platform/Embedding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Logs what the seam tells it; its scene is one red layer the size of the visible screen, with a touch listener
// that logs world positions.
class ProbeApplication : public Application
{
public:
    explicit ProbeApplication(std::vector<std::string>& vecLog) : m_vecLog(vecLog) {}
    ~ProbeApplication() override { m_vecLog.push_back("destroyed"); }

    bool ApplicationDidFinishLaunching() override
    {
        Director& director = Director::GetInstance();
        const Size szFrame = director.GetFrameSize();
        m_vecLog.push_back("launch " + std::to_string(static_cast<int>(szFrame.width)) + "x" +
                           std::to_string(static_cast<int>(szFrame.height)));
        director.SetDesignResolutionSize(720.0f, 1280.0f, PolicyShowingWholeDesign(Size(720.0f, 1280.0f), szFrame));
        auto pScene = Scene::Create();
        auto pLayer = LayerColor::Create(Color4B{255, 0, 0, 255});
        auto pListener = EventListenerTouchOneByOne::Create();
        pListener->onTouchBegan = [this](Touch* pTouch, Event*)
        {
            m_vecTouches.push_back(pTouch->GetLocation());
            return true;
        };
        director.GetEventDispatcher().AddListenerWithSceneGraphPriority(std::move(pListener), pLayer.get());
        pScene->AddChild(std::move(pLayer));
        director.RunWithScene(std::move(pScene));
        return true;
    }
    void ApplicationDidEnterBackground() override
    {
        m_vecLog.push_back("background");
        Director::GetInstance().StopAnimation();
    }
    void ApplicationWillEnterForeground() override
    {
        m_vecLog.push_back("foreground");
        Director::GetInstance().StartAnimation();
    }
    void ApplicationScreenSizeChanged() override
    {
        const Size szFrame = Director::GetInstance().GetFrameSize();
        m_vecLog.push_back("resized " + std::to_string(static_cast<int>(szFrame.width)) + "x" +
                           std::to_string(static_cast<int>(szFrame.height)));
        Application::ApplicationScreenSizeChanged();
    }

    std::vector<Vec2> m_vecTouches;

private:
    std::vector<std::string>& m_vecLog;
};

class EmbeddingTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_gl.IsReady()) << m_gl.GetError(); }
    void TearDown() override { Director::GetInstance().Reset(); }

    std::unique_ptr<Embedding> Make()
    {
        auto pApplication = std::make_unique<ProbeApplication>(m_vecLog);
        m_pProbe = pApplication.get();
        return std::make_unique<Embedding>(std::move(pApplication));
    }

    OffscreenGL m_gl{64, 128};
    std::vector<std::string> m_vecLog;
    ProbeApplication* m_pProbe = nullptr;
};

using Lines = std::vector<std::string>;
} // namespace

TEST_F(EmbeddingTest, FramesRunOnlyOnceLaunchedAndRenderingInEitherOrder)
{
    for (const bool bContextFirst : {true, false})
    {
        SCOPED_TRACE(bContextFirst ? "context first (a phone)" : "size first (the desktop)");
        m_vecLog.clear();
        std::unique_ptr<Embedding> pEmbedding = Make();
        EXPECT_FALSE(pEmbedding->Frame(0.1f)); // nothing yet
        if (bContextFirst)
        {
            ASSERT_TRUE(pEmbedding->SurfaceCreated());
            EXPECT_FALSE(pEmbedding->Frame(0.1f)); // a renderer but no game
            EXPECT_EQ(Director::GetInstance().GetTotalFrames(), 0u);
            ASSERT_TRUE(pEmbedding->SurfaceChanged(64, 128, 1.0f));
        }
        else
        {
            ASSERT_TRUE(pEmbedding->SurfaceChanged(64, 128, 1.0f));
            EXPECT_FALSE(pEmbedding->Frame(0.1f)); // the game ran a frame, but there is nothing to draw with
            EXPECT_EQ(Director::GetInstance().GetTotalFrames(), 1u);
            ASSERT_TRUE(pEmbedding->SurfaceCreated());
        }
        EXPECT_EQ(m_vecLog, (Lines{"launch 64x128"}));
        EXPECT_TRUE(pEmbedding->Frame(0.1f));

        // What it drew is in the current framebuffer: the red layer fills the screen.
        std::vector<uint8_t> vecRgba;
        int nWidth = 0;
        int nHeight = 0;
        ASSERT_TRUE(pEmbedding->Capture(vecRgba, nWidth, nHeight));
        EXPECT_EQ(nWidth, 64);
        EXPECT_EQ(nHeight, 128);
        ASSERT_EQ(vecRgba.size(), 64u * 128u * 4u);
        EXPECT_EQ(vecRgba[0], 255);
        EXPECT_EQ(vecRgba[1], 0);
        EXPECT_EQ(vecRgba[vecRgba.size() - 3], 0); // green of the last pixel

        pEmbedding->Destroy();
        EXPECT_EQ(m_vecLog.back(), "destroyed");
        EXPECT_EQ(Director::GetInstance().GetRunningScene(), nullptr); // the scenes went before the application
        EXPECT_FALSE(pEmbedding->Frame(0.1f));
        EXPECT_FALSE(pEmbedding->SurfaceChanged(64, 128, 1.0f)); // no second launch after the end
    }
}

TEST_F(EmbeddingTest, TouchesInPointsScaleByThePixelRatio)
{
    std::unique_ptr<Embedding> pEmbedding = Make();
    // A 2x window of 360x640 points: a 720x1280 drawable, world units equal pixels.
    ASSERT_TRUE(pEmbedding->SurfaceChanged(720, 1280, 2.0f));
    pEmbedding->Touch(0, eTouchPhaseBegan, 90.0f, 160.0f);
    pEmbedding->Touch(0, eTouchPhaseEnded, 90.0f, 160.0f);
    // Scripts speak world units and bypass the scaling.
    pEmbedding->TouchAtWorld(0, eTouchPhaseBegan, Vec2(5.0f, 6.0f));
    pEmbedding->Touch(0, eTouchPhaseEnded, 0.0f, 0.0f);
    ASSERT_EQ(m_pProbe->m_vecTouches.size(), 2u);
    EXPECT_EQ(m_pProbe->m_vecTouches[0], Vec2(180.0f, 1280.0f - 320.0f)); // origin bottom-left in the world
    EXPECT_EQ(m_pProbe->m_vecTouches[1], Vec2(5.0f, 6.0f));
}

TEST_F(EmbeddingTest, ResizesReachTheApplicationOncePerChange)
{
    std::unique_ptr<Embedding> pEmbedding = Make();
    ASSERT_TRUE(pEmbedding->SurfaceChanged(720, 1280, 1.0f));
    EXPECT_TRUE(pEmbedding->SurfaceChanged(720, 1280, 1.0f)); // the same size again: nothing to lay out
    EXPECT_TRUE(pEmbedding->SurfaceChanged(0, 0, 1.0f));      // a minimised window: the last size stays
    EXPECT_TRUE(pEmbedding->SurfaceChanged(1080, 2340, 1.0f));
    EXPECT_EQ(m_vecLog, (Lines{"launch 720x1280", "resized 1080x2340"}));
    // The base application keeps the whole design visible: a taller screen keeps the width.
    EXPECT_EQ(Director::GetInstance().GetVisibleSize(), Size(720.0f, 1560.0f));
    EXPECT_EQ(pEmbedding->GetSurfaceSize(), Size(1080.0f, 2340.0f));
}

TEST_F(EmbeddingTest, AResizeShowsTheRunningSceneWholeAndCentredWithTouchesMappedToIt)
{
    std::unique_ptr<Embedding> pEmbedding = Make();
    ASSERT_TRUE(pEmbedding->SurfaceChanged(64, 128, 1.0f));
    ASSERT_TRUE(pEmbedding->SurfaceCreated());
    // The window loses half its height: the scene, laid out 720x1440 for 64x128, is drawn 32x64 from column 16.
    ASSERT_TRUE(pEmbedding->SurfaceChanged(64, 64, 2.0f));
    EXPECT_TRUE(pEmbedding->Frame(0.1f));
    std::vector<uint8_t> vecRgba;
    int nWidth = 0;
    int nHeight = 0;
    ASSERT_TRUE(pEmbedding->Capture(vecRgba, nWidth, nHeight));
    ASSERT_EQ(nWidth, 64);
    ASSERT_EQ(nHeight, 64);
    auto Red = [&](int nX, int nY) { return vecRgba[(static_cast<size_t>(nY) * 64 + static_cast<size_t>(nX)) * 4]; };
    for (const int nY : {0, 32, 63})
    {
        EXPECT_EQ(Red(15, nY), 0) << "the bar left of the scene, row " << nY;
        EXPECT_EQ(Red(16, nY), 255) << "the scene's first column, row " << nY;
        EXPECT_EQ(Red(47, nY), 255) << "the scene's last column, row " << nY;
        EXPECT_EQ(Red(48, nY), 0) << "the bar right of the scene, row " << nY;
    }
    // In points of a 2x window: the frame's centre is the scene's centre, the scene's bottom-left corner its
    // world's origin.
    pEmbedding->Touch(0, eTouchPhaseBegan, 16.0f, 16.0f);
    pEmbedding->Touch(0, eTouchPhaseEnded, 16.0f, 16.0f);
    pEmbedding->Touch(0, eTouchPhaseBegan, 8.0f, 32.0f);
    pEmbedding->Touch(0, eTouchPhaseEnded, 8.0f, 32.0f);
    ASSERT_EQ(m_pProbe->m_vecTouches.size(), 2u);
    EXPECT_NEAR(m_pProbe->m_vecTouches[0].x, 360.0f, 1e-3f);
    EXPECT_NEAR(m_pProbe->m_vecTouches[0].y, 720.0f, 1e-3f);
    EXPECT_NEAR(m_pProbe->m_vecTouches[1].x, 0.0f, 1e-3f);
    EXPECT_NEAR(m_pProbe->m_vecTouches[1].y, 0.0f, 1e-3f);
    // Back at its own shape the scene fills the frame again.
    ASSERT_TRUE(pEmbedding->SurfaceChanged(64, 128, 1.0f));
    ASSERT_TRUE(pEmbedding->Capture(vecRgba, nWidth, nHeight));
    ASSERT_EQ(nHeight, 128);
    EXPECT_EQ(vecRgba[0], 255);
    EXPECT_EQ(vecRgba[vecRgba.size() - 4], 255);
}

TEST_F(EmbeddingTest, LifecycleIsPassedOnOncePerChangeAndStopsTime)
{
    std::unique_ptr<Embedding> pEmbedding = Make();
    pEmbedding->Background(); // before the launch there is nothing to tell
    ASSERT_TRUE(pEmbedding->SurfaceChanged(64, 128, 1.0f));
    ASSERT_TRUE(pEmbedding->SurfaceCreated());
    pEmbedding->Frame(0.5f);
    pEmbedding->Background();
    pEmbedding->Background();
    EXPECT_TRUE(pEmbedding->IsInBackground());
    EXPECT_FALSE(pEmbedding->Frame(0.5f)); // no time passes and nothing changed: the window keeps its picture
    pEmbedding->SurfaceExposed();
    EXPECT_TRUE(pEmbedding->Frame(0.5f)); // unless it lost it
    pEmbedding->Foreground();
    pEmbedding->Foreground();
    pEmbedding->Frame(0.25f);
    EXPECT_EQ(m_vecLog, (Lines{"launch 64x128", "background", "foreground"}));
    EXPECT_DOUBLE_EQ(Director::GetInstance().GetTotalTime(), 0.75);
}

TEST_F(EmbeddingTest, UnchangedFramesAreNotDrawnAndTheMarkerShowsEachDrawnFrame)
{
    std::unique_ptr<Embedding> pEmbedding = Make();
    ASSERT_TRUE(pEmbedding->SurfaceChanged(64, 128, 1.0f));
    ASSERT_TRUE(pEmbedding->SurfaceCreated());
    EXPECT_TRUE(pEmbedding->Frame(0.1f));
    EXPECT_FALSE(pEmbedding->Frame(0.1f));
    EXPECT_FALSE(pEmbedding->Frame(0.1f));

    // The top-left pixel (the first: rows come top down) of a capture.
    auto TopLeft = [&]()
    {
        std::vector<uint8_t> vecRgba;
        int nWidth = 0;
        int nHeight = 0;
        EXPECT_TRUE(pEmbedding->Capture(vecRgba, nWidth, nHeight));
        return vecRgba.size() < 4 ? Color4B{} : Color4B{vecRgba[0], vecRgba[1], vecRgba[2], 255};
    };
    // A change nobody drew yet is in the capture all the same.
    Node* pLayer = Director::GetInstance().GetRunningScene()->GetChildren().front();
    pLayer->SetColor(Color3B{0, 0, 255});
    EXPECT_EQ(TopLeft(), (Color4B{0, 0, 255, 255}));

    pEmbedding->SetShowRedraws(true);
    EXPECT_FALSE(pEmbedding->Frame(0.1f)); // the switch alone draws nothing
    pEmbedding->SurfaceExposed();
    EXPECT_TRUE(pEmbedding->Frame(0.1f));
    const Color4B c4First = TopLeft();
    EXPECT_NE(c4First, (Color4B{0, 0, 255, 255})) << "no marker in the corner";
    EXPECT_FALSE(pEmbedding->Frame(0.1f));
    EXPECT_EQ(TopLeft(), c4First) << "a still screen keeps its marker";
    pLayer->SetOpacity(200);
    EXPECT_TRUE(pEmbedding->Frame(0.1f));
    EXPECT_NE(TopLeft(), c4First) << "a drawn frame changes the marker";
}
