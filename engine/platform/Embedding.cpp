/*
 * Turns a host's calls about surface, time, input and lifetime into calls on the application, the
 * director and the renderer. The first SurfaceChanged with a real size launches the application,
 * while SurfaceCreated separately starts the renderer. A frame then runs in three steps: Advance
 * ticks the director, TakePicture refills m_queue when a redraw is due, and DrawQueue sends that
 * queue to the renderer. m_queue keeps the last picture between frames, so it can be compared or
 * drawn again. Input, time and background calls do nothing before the launch or after Destroy.
 */
#include "engine/platform/Embedding.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/render/TextureCache.h"

#include <limits>

namespace
{
constexpr const char* kTag = "embedding";
// Until the application sets its own interval while it launches.
constexpr float kDefaultInterval = 1.0f / 60.0f;
// The redraw marker: a square of this many world units in the top-left corner.
constexpr float kRedrawMarkSize = 28.0f;

// On top of the frame, in a colour that changes with every drawn frame (a still screen keeps its colour).
void AddRedrawMark(RenderQueue& queue)
{
    static constexpr Color4B kColours[] = {{255, 0, 200, 255}, {0, 220, 255, 255}, {255, 220, 0, 255}};
    const Director& director = Director::GetInstance();
    // Consecutive counts give different colours: 6 % 3 = 0 picks the first, 7 % 3 = 1 the second.
    const Color4B c4 = kColours[director.GetDrawnFrames() % 3];
    const float fTop = director.GetSceneView().szWorld.height;
    QuadVertex* pV = queue.EmplaceQuad(nullptr, eProgram::eProgramColor, BlendFunc{},
                                       std::numeric_limits<float>::max());
    // Corners go bottom-left, bottom-right, top-left, top-right with y up: in a world 640 high the
    // square spans y 612 to 640.
    pV[0] = {0.0f, fTop - kRedrawMarkSize, 0.0f, 0.0f, c4};
    pV[1] = {kRedrawMarkSize, fTop - kRedrawMarkSize, 0.0f, 0.0f, c4};
    pV[2] = {0.0f, fTop, 0.0f, 0.0f, c4};
    pV[3] = {kRedrawMarkSize, fTop, 0.0f, 0.0f, c4};
}
} // namespace

Embedding::Embedding(std::unique_ptr<Application> pApplication) : m_pApplication(std::move(pApplication))
{
    // Only logged: SurfaceChanged then returns false each time, so m_bLaunched stays false and the
    // other calls fall through their guards.
    if (!m_pApplication) LOG_ERROR(kTag, "no application to embed");
}

Embedding::~Embedding()
{
    Destroy();
}

GLContextAttrs Embedding::GetContextAttrs()
{
    // The hook stores its wishes in the static attributes, so it has to run before they are read
    // below.
    if (m_pApplication) m_pApplication->InitGLContextAttrs();
    return Application::GetGLContextAttrs();
}

bool Embedding::SurfaceChanged(int nWidthPixels, int nHeightPixels, float fPixelRatio)
{
    if (m_bDestroyed || !m_pApplication) return false;
    // A minimised window reports an empty drawable; the last real size stays.
    if (nWidthPixels <= 0 || nHeightPixels <= 0) return m_bLaunched;
    // A zero, negative or NaN ratio fails the comparison and becomes 1, so touches still scale
    // sensibly.
    m_fPixelRatio = fPixelRatio > 0.0f ? fPixelRatio : 1.0f;
    const Size szSurface(static_cast<float>(nWidthPixels), static_cast<float>(nHeightPixels));
    // Compared before m_szSurface is overwritten; afterwards the old size would be lost and a
    // resize never noticed.
    const bool bChanged = szSurface.width != m_szSurface.width || szSurface.height != m_szSurface.height;
    m_szSurface = szSurface;
    Director& director = Director::GetInstance();
    // Set before either application callback, since both expect the director's frame size to be in
    // place.
    director.SetFrameSize(szSurface.width, szSurface.height);
    if (m_bLaunched)
    {
        if (bChanged) m_pApplication->ApplicationScreenSizeChanged();
        return true;
    }
    // A failed launch is final: later size changes still update the frame size but never call the
    // application again.
    if (m_bLaunchFailed) return false;
    director.SetAnimationInterval(kDefaultInterval);
    m_bLaunched = m_pApplication->ApplicationDidFinishLaunching();
    if (!m_bLaunched)
    {
        m_bLaunchFailed = true;
        LOG_ERROR(kTag, "the application did not finish launching");
    }
    return m_bLaunched;
}

bool Embedding::SurfaceCreated()
{
    if (m_bDestroyed) return false;
    if (m_bRendererStarted)
    {
        LOG_WARN(kTag, "a second GL context is not supported; keeping the renderer of the first");
        return true;
    }
    // On failure m_bRendererStarted stays false, so a later call tries again.
    if (!m_renderer.Init())
    {
        LOG_ERROR(kTag, "the renderer could not start");
        return false;
    }
    m_bRendererStarted = true;
    // The new surface holds no picture yet, so one is requested even if the scene has not changed.
    SurfaceExposed();
    return true;
}

void Embedding::SurfaceExposed()
{
    Director::GetInstance().RequestRedraw();
}

void Embedding::Advance(float fDeltaSeconds)
{
    if (!m_bLaunched || m_bDestroyed) return;
    Director& director = Director::GetInstance();
    // A paused director gets no tick, but a requested redraw can still be drawn afterwards.
    if (director.IsAnimationRunning()) director.Tick(fDeltaSeconds);
}

double Embedding::GetQuietSeconds() const
{
    const Director& director = Director::GetInstance();
    if (!m_bLaunched || m_bDestroyed) return std::numeric_limits<double>::infinity();
    // Paused, time brings no change: the answer is 0 if a picture is already due, otherwise
    // infinity.
    if (!director.IsAnimationRunning()) return director.NeedsDraw() ? 0.0 : std::numeric_limits<double>::infinity();
    return director.GetQuietSeconds();
}

bool Embedding::TakePicture()
{
    Director& director = Director::GetInstance();
    if (director.NeedsDraw())
    {
        director.Render(m_queue);
        if (m_bShowRedraws) AddRedrawMark(m_queue);
        return true;
    }
    if (m_bCheckRedraws)
    {
        // Filled into a queue of its own, because m_queue must keep the last picture to compare
        // against.
        director.FillQueue(m_checkQueue);
        // The mark has to be in both queues, or it alone would make them differ.
        if (m_bShowRedraws) AddRedrawMark(m_checkQueue);
        if (!m_checkQueue.DrawsSameAs(m_queue))
        {
            ++m_nRedrawMisses;
            LOG_ERROR(kTag, "frame %llu was not drawn but its picture changed (%zu commands, %zu drawn last)",
                      static_cast<unsigned long long>(director.GetTotalFrames()),
                      m_checkQueue.GetCommands().size(), m_queue.GetCommands().size());
        }
    }
    return false;
}

void Embedding::DrawQueue()
{
    Director& director = Director::GetInstance();
    const SceneView view = director.GetSceneView();
    m_renderer.Draw(m_queue, view.szWorld, director.GetFrameSize(), view.rcPixels);
    if (director.HasAfterFrameDrawnCalls())
    {
        // Comes before the callbacks, which expect a drawn frame; skipped when none is waiting.
        m_renderer.Finish();
        director.RunAfterFrameDrawnCalls();
    }
}

bool Embedding::Draw()
{
    if (!CanDraw()) return false;
    // Renders without asking NeedsDraw() and without advancing time, unlike Frame.
    Director::GetInstance().Render(m_queue);
    if (m_bShowRedraws) AddRedrawMark(m_queue);
    DrawQueue();
    return true;
}

bool Embedding::Frame(float fDeltaSeconds)
{
    Advance(fDeltaSeconds);
    // CanDraw() is tested first: when nothing can be shown no picture is taken, so a pending
    // redraw is not used up.
    if (!CanDraw() || !TakePicture()) return false;
    DrawQueue();
    return true;
}

void Embedding::FrameUnseen(float fDeltaSeconds)
{
    Advance(fDeltaSeconds);
    // Takes the picture as Frame does but never reaches the renderer, so it works without one.
    if (m_bLaunched && !m_bDestroyed) TakePicture();
}

void Embedding::FinishLoading()
{
    TextureCache& cache = TextureCache::GetInstance();
    if (cache.GetPendingAsyncCount() > 0) cache.FinishAsync();
}

bool Embedding::Capture(std::vector<uint8_t>& vecRgba, int& nWidth, int& nHeight)
{
    if (!CanDraw()) return false;
    // The result is ignored on purpose: if nothing was due, m_queue still holds the last picture,
    // and it is drawn again so there are pixels to read.
    TakePicture();
    DrawQueue();
    const Size szFrame = Director::GetInstance().GetFrameSize();
    nWidth = static_cast<int>(szFrame.width);
    nHeight = static_cast<int>(szFrame.height);
    return m_renderer.ReadPixels(nWidth, nHeight, vecRgba);
}

void Embedding::Touch(int nId, eTouchPhase ePhase, float fX, float fY)
{
    if (!m_bLaunched || m_bDestroyed) return;
    Director& director = Director::GetInstance();
    // Host coordinates become frame pixels first: (100, 50) at ratio 2 is pixel (200, 100), which
    // the director then maps to the world.
    const Vec2 v2Pixel(fX * m_fPixelRatio, fY * m_fPixelRatio);
    director.DispatchTouch(nId, ePhase, director.ConvertFramePixelToWorld(v2Pixel));
}

void Embedding::TouchAtWorld(int nId, eTouchPhase ePhase, Vec2 v2World)
{
    if (!m_bLaunched || m_bDestroyed) return;
    Director::GetInstance().DispatchTouch(nId, ePhase, v2World);
}

void Embedding::KeyBack()
{
    if (!m_bLaunched || m_bDestroyed) return;
    Director::GetInstance().DispatchKeyReleased(kKeyBack);
}

void Embedding::Background()
{
    // The flag pairs the two notices: repeated calls reach the application once until Foreground
    // clears it.
    if (!m_bLaunched || m_bDestroyed || m_bBackground) return;
    m_bBackground = true;
    m_pApplication->ApplicationDidEnterBackground();
}

void Embedding::Foreground()
{
    if (!m_bLaunched || m_bDestroyed || !m_bBackground) return;
    m_bBackground = false;
    m_pApplication->ApplicationWillEnterForeground();
}

void Embedding::Destroy()
{
    if (m_bDestroyed) return;
    // Set before the teardown, so a call coming back in from a scene or the application meanwhile
    // returns early, as does the destructor's later Destroy.
    m_bDestroyed = true;
    if (!Director::IsAlive())
    {
        // Process exit reached a seam its host never destroyed (a JVM leaving with the library loaded): the
        // engine's singletons may be gone and no context is current, so nothing can be taken down in order.
        // The system takes the memory back.
        (void)m_pApplication.release();
        return;
    }
    // Scenes go first (their sprites hold textures), then the application, then GL while the context lives.
    Director::GetInstance().Reset();
    m_pApplication.reset();
    if (m_bRendererStarted)
    {
        m_renderer.Shutdown();
        TextureCache::GetInstance().RemoveAllTextures();
        m_bRendererStarted = false;
    }
    m_bLaunched = false;
}
