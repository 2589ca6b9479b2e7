#include "engine/core/Director.h"

#include "engine/action/Action.h"
#include "engine/action/ActionManager.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/TextureCache.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace
{
bool g_bDirectorDestroyed = false;

constexpr Size kDefaultSize(720.0f, 1280.0f);
constexpr float kDefaultInterval = 1.0f / 60.0f;
} // namespace

Director& Director::GetInstance()
{
    static Director s_director;
    return s_director;
}

bool Director::IsAlive()
{
    return !g_bDirectorDestroyed;
}

Director::Director()
    : m_pScheduler(std::make_unique<Scheduler>()), m_pActionManager(std::make_unique<ActionManager>()),
      m_pEventDispatcher(std::make_unique<EventDispatcher>()), m_szFrame(kDefaultSize), m_szDesign(kDefaultSize)
{
    UpdateVisibleSize();
}

Director::~Director()
{
    DropSceneGraph();
    g_bDirectorDestroyed = true;
}

void Director::DropSceneGraph()
{
    // Nodes unregister from the managers as they go, so they go first. No OnExit here: this runs at process exit
    // (hosts call Reset() before leaving main for an orderly end).
    m_pFadeLayer.reset();
    m_pPendingScene.reset();
    m_pRunningScene.reset();
    while (!m_vecGraveyard.empty())
    {
        std::vector<std::unique_ptr<Node>> vec = std::move(m_vecGraveyard);
        m_vecGraveyard.clear();
    }
}

void Director::DropSceneGraphAtExit()
{
    std::atexit(
        []
        {
            if (Director::IsAlive()) Director::GetInstance().DropSceneGraph();
        });
}

void Director::DropSceneGraphBeforeSingletonsGo()
{
    // The director is usually the first singleton made, so its own destructor runs after those of the game's
    // singletons, and a scene's destructor that tells the game's data model to forget it would write into a
    // destroyed object. Registered at the first scene, after that scene's Init has made what it uses, the hook
    // drops the graph while those singletons are still there.
    static const bool s_bRegistered = (DropSceneGraphAtExit(), true);
    (void)s_bRegistered;
}

// --- Display -------------------------------------------------------------------------------------------------------

void Director::SetFrameSize(float fWidthPixels, float fHeightPixels)
{
    if (fWidthPixels <= 0.0f || fHeightPixels <= 0.0f)
    {
        LOG_WARN("Director", "ignored frame size %.0f x %.0f", fWidthPixels, fHeightPixels);
        return;
    }
    m_szFrame = Size(fWidthPixels, fHeightPixels);
    UpdateVisibleSize();
    Redraw::Mark();
}

void Director::SetDesignResolutionSize(float fWidth, float fHeight, eResolutionPolicy ePolicy)
{
    if (fWidth <= 0.0f || fHeight <= 0.0f)
    {
        LOG_WARN("Director", "ignored design resolution %.0f x %.0f", fWidth, fHeight);
        return;
    }
    m_szDesign = Size(fWidth, fHeight);
    m_ePolicy = ePolicy;
    m_bHasDesign = true;
    UpdateVisibleSize();
    Redraw::Mark();
}

void Director::UpdateVisibleSize()
{
    if (m_ePolicy == eResolutionPolicyFixedWidth)
    {
        m_fFrameScale = m_szFrame.width / m_szDesign.width;
        m_szVisible = Size(m_szDesign.width, m_szFrame.height / m_fFrameScale);
    }
    else
    {
        m_fFrameScale = m_szFrame.height / m_szDesign.height;
        m_szVisible = Size(m_szFrame.width / m_fFrameScale, m_szDesign.height);
    }
}

Vec2 Director::ConvertFramePixelToWorld(Vec2 v2PixelTopLeft) const
{
    const SceneView view = GetSceneView();
    const Rect& rc = view.rcPixels;
    if (rc.size.width <= 0.0f || rc.size.height <= 0.0f) return Vec2(0.0f, 0.0f);
    const float fX = (v2PixelTopLeft.x - rc.origin.x) * view.szWorld.width / rc.size.width;
    const float fY = (m_szFrame.height - v2PixelTopLeft.y - rc.origin.y) * view.szWorld.height / rc.size.height;
    return Vec2(fX, fY);
}

Size Director::WorldSizeOf(const Scene* pScene) const
{
    const Size szLayout = pScene != nullptr ? pScene->GetLayoutSize() : Size();
    return szLayout.width > 0.0f && szLayout.height > 0.0f ? szLayout : m_szVisible;
}

SceneView Director::GetSceneView() const
{
    const Size szWorld = WorldSizeOf(m_pRunningScene.get());
    // Exactly the frame, not a rounded fit, so that a scene made for this frame draws as it always has.
    if (szWorld == m_szVisible) return SceneView{szWorld, Rect(0.0f, 0.0f, m_szFrame.width, m_szFrame.height)};
    return FitToFrame(szWorld, m_szFrame);
}

SceneView Director::FitToFrame(Size szWorld, Size szFrame)
{
    if (szWorld.width <= 0.0f || szWorld.height <= 0.0f)
        return SceneView{szWorld, Rect(0.0f, 0.0f, szFrame.width, szFrame.height)};
    const float fScale = std::min(szFrame.width / szWorld.width, szFrame.height / szWorld.height);
    const float fW = std::clamp(std::round(szWorld.width * fScale), 1.0f, szFrame.width);
    const float fH = std::clamp(std::round(szWorld.height * fScale), 1.0f, szFrame.height);
    const float fX = std::floor((szFrame.width - fW) * 0.5f);
    const float fY = std::floor((szFrame.height - fH) * 0.5f);
    return SceneView{szWorld, Rect(fX, fY, fW, fH)};
}

// --- Frame loop ----------------------------------------------------------------------------------------------------

void Director::SetAnimationInterval(float fSeconds)
{
    if (fSeconds <= 0.0f)
    {
        LOG_WARN("Director", "ignored frame interval %f", fSeconds);
        return;
    }
    m_fAnimationInterval = fSeconds;
}

void Director::Tick(float fDelta)
{
    const float fStep = std::max(0.0f, fDelta);
    ++m_nTotalFrames;
    m_dTotalTime += fStep;
    m_bInTick = true;
    TextureCache::GetInstance().PumpAsync();
    m_pScheduler->Update(fStep);
    m_pActionManager->Update(fStep);
    UpdateTransition(fStep);
    m_bInTick = false;
    PurgeGraveyard();
}

double Director::GetQuietSeconds() const
{
    if (NeedsDraw() || m_bFading || !m_vecGraveyard.empty() || !m_vecAfterFrameDrawn.empty()) return 0.0;
    if (TextureCache::GetInstance().GetPendingAsyncCount() > 0 || m_pActionManager->HasRunningActions()) return 0.0;
    return m_pScheduler->GetSecondsToNextCall();
}

void Director::Render(RenderQueue& queue)
{
    // Cleared before the visit: a change made while drawing is drawn again next frame rather than lost.
    Redraw::Clear();
    ++m_nDrawnFrames;
    FillQueue(queue);
}

void Director::FillQueue(RenderQueue& queue)
{
    queue.Clear();
    const AffineTransform identity;
    if (m_pRunningScene) m_pRunningScene->Visit(queue, identity);
    if (m_bFading && m_pFadeLayer)
    {
        m_pFadeLayer->Visit(queue, identity);
    }
}

// --- Scenes --------------------------------------------------------------------------------------------------------

void Director::RunWithScene(std::unique_ptr<Scene> pScene)
{
    if (!pScene)
    {
        LOG_ERROR("Director", "RunWithScene without a scene");
        return;
    }
    if (m_pRunningScene || m_bFading)
    {
        ReplaceScene(std::move(pScene));
        return;
    }
    DropSceneGraphBeforeSingletonsGo();
    m_pRunningScene = std::move(pScene);
    m_pRunningScene->OnEnter();
    m_pRunningScene->OnEnterTransitionDidFinish();
    Redraw::Mark();
    StartAnimation();
}

void Director::ReleaseRunningScene()
{
    if (!m_pRunningScene) return;
    if (m_pRunningScene->IsRunning()) m_pRunningScene->OnExit();
    BuryNode(std::move(m_pRunningScene));
}

void Director::ReplaceScene(std::unique_ptr<Scene> pScene)
{
    if (!pScene)
    {
        LOG_ERROR("Director", "ReplaceScene without a scene");
        return;
    }
    if (m_bFading)
    {
        // The immediate replacement wins over a fade in progress.
        if (m_pPendingScene) BuryNode(std::move(m_pPendingScene));
        m_bFading = false;
        m_pFadeLayer.reset();
    }
    ReleaseRunningScene();
    DropSceneGraphBeforeSingletonsGo();
    m_pRunningScene = std::move(pScene);
    m_pRunningScene->OnEnter();
    m_pRunningScene->OnEnterTransitionDidFinish();
    Redraw::Mark();
}

void Director::ReplaceSceneWithFade(std::unique_ptr<Scene> pScene, float fDuration, Color3B c3Color)
{
    if (!pScene)
    {
        LOG_ERROR("Director", "ReplaceSceneWithFade without a scene");
        return;
    }
    if (fDuration <= 0.0f)
    {
        ReplaceScene(std::move(pScene));
        return;
    }
    double dStartAlpha = 0.0;
    if (m_bFading)
    {
        // A newer replacement supersedes the pending one; the overlay carries on from where it is.
        dStartAlpha = m_pFadeLayer ? m_pFadeLayer->GetOpacity() / 255.0 : 0.0;
        if (m_pPendingScene) BuryNode(std::move(m_pPendingScene));
    }
    if (!m_pRunningScene) StartAnimation();
    DropSceneGraphBeforeSingletonsGo();
    m_pPendingScene = std::move(pScene);
    // Over the world the running scene shows; it takes the next scene's at the swap.
    const Size szFade = WorldSizeOf(m_pRunningScene ? m_pRunningScene.get() : m_pPendingScene.get());
    m_pFadeLayer = LayerColor::Create(Color4B{c3Color.r, c3Color.g, c3Color.b, 255}, szFade.width, szFade.height);
    m_pFadeLayer->SetPosition(Vec2(0.0f, 0.0f));
    // Above everything, whatever global orders the scene uses.
    m_pFadeLayer->SetGlobalZOrder(std::numeric_limits<float>::max());
    m_dFadeDuration = fDuration;
    m_dFadeElapsed = dStartAlpha * fDuration * 0.5;
    m_pFadeLayer->SetOpacity(static_cast<uint8_t>(std::lround(dStartAlpha * 255.0)));
    m_bFading = true;
    m_bSwapped = false;
    // Started from inside a frame (a callback or an update): that frame's time is not part of the fade, so the
    // swap comes as many frames later as when it is started from input between frames.
    m_bFadeStartedThisTick = m_bInTick;
}

void Director::SwapToPendingScene()
{
    ReleaseRunningScene(); // freed at the end of this frame
    m_pRunningScene = std::move(m_pPendingScene);
    m_bSwapped = true;
    if (m_pFadeLayer) m_pFadeLayer->SetContentSize(WorldSizeOf(m_pRunningScene.get()));
    Redraw::Mark();
    if (m_pRunningScene) m_pRunningScene->OnEnter();
}

void Director::FinishTransition()
{
    m_bFading = false;
    m_bSwapped = false;
    m_pFadeLayer.reset();
    Redraw::Mark();
    if (m_pRunningScene) m_pRunningScene->OnEnterTransitionDidFinish();
}

void Director::UpdateTransition(float fDelta)
{
    if (!m_bFading) return;
    if (m_bFadeStartedThisTick)
    {
        m_bFadeStartedThisTick = false;
        return;
    }
    m_dFadeElapsed += fDelta;
    const double dHalf = m_dFadeDuration * 0.5;
    if (!m_bSwapped && m_dFadeElapsed >= dHalf - kActionTimeEpsilon) SwapToPendingScene();
    if (m_bSwapped && m_dFadeElapsed >= m_dFadeDuration - kActionTimeEpsilon)
    {
        FinishTransition();
        return;
    }
    const double dAlpha = m_bSwapped ? 1.0 - (m_dFadeElapsed - dHalf) / dHalf : m_dFadeElapsed / dHalf;
    m_pFadeLayer->SetOpacity(static_cast<uint8_t>(std::lround(std::clamp(dAlpha, 0.0, 1.0) * 255.0)));
}

// --- Input ---------------------------------------------------------------------------------------------------------

void Director::DispatchTouch(int nId, eTouchPhase ePhase, Vec2 v2World)
{
    // No new touches while a fade runs (a second tap must not switch scenes twice); touches already claimed
    // still finish.
    // Input answers in the same frame: the frame after a touch or key is drawn whatever it changed.
    Redraw::Mark();
    if (m_bFading && ePhase == eTouchPhaseBegan) return;
    m_pEventDispatcher->DispatchTouch(m_pRunningScene.get(), nId, ePhase, v2World);
}

void Director::DispatchKeyReleased(int nKeyCode)
{
    Redraw::Mark();
    if (m_bFading) return;
    m_pEventDispatcher->DispatchKeyReleased(m_pRunningScene.get(), nKeyCode);
}

// --- Ownership -----------------------------------------------------------------------------------------------------

void Director::BuryNode(std::unique_ptr<Node> pNode)
{
    if (pNode) m_vecGraveyard.push_back(std::move(pNode));
}

void Director::PurgeGraveyard()
{
    // Destructors may remove (and so bury) further nodes.
    while (!m_vecGraveyard.empty())
    {
        std::vector<std::unique_ptr<Node>> vec = std::move(m_vecGraveyard);
        m_vecGraveyard.clear();
        vec.clear();
    }
}

void Director::RunAfterFrameDrawnCalls()
{
    std::vector<std::function<void()>> vecCalls = std::move(m_vecAfterFrameDrawn);
    m_vecAfterFrameDrawn.clear();
    for (auto& fn : vecCalls)
        fn();
}

void Director::Reset()
{
    m_vecAfterFrameDrawn.clear();
    if (m_pPendingScene) BuryNode(std::move(m_pPendingScene));
    m_pFadeLayer.reset();
    m_bFading = false;
    m_bSwapped = false;
    m_bFadeStartedThisTick = false;
    m_dFadeElapsed = 0.0;
    m_dFadeDuration = 0.0;
    ReleaseRunningScene();
    PurgeGraveyard();
    m_pEventDispatcher->CancelAllTouches();
    m_pScheduler->UnscheduleAll();
    m_pActionManager->RemoveAllActions();
    m_pEventDispatcher->RemoveAllListeners();

    m_szFrame = kDefaultSize;
    m_szDesign = kDefaultSize;
    m_ePolicy = eResolutionPolicyFixedHeight;
    m_bHasDesign = false;
    UpdateVisibleSize();
    m_fAnimationInterval = kDefaultInterval;
    m_bAnimationRunning = true;
    m_nTotalFrames = 0;
    m_nDrawnFrames = 0;
    m_dTotalTime = 0.0;
    m_bRedrawOnChange = true;
    Redraw::Mark();
}
