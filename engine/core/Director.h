#pragma once
// The one director: screen metrics, the running scene and scene changes, the frame (Tick) and what it draws
// (Render), and the entry points for input from the host. Everything on the main thread.
//
// Display: the design resolution is mapped onto the frame (the window or screen, in pixels) by one policy.
// Fixed width: the design width fills the frame width and the visible height follows the frame's aspect.
// Fixed height: the design height fills the frame height and the visible width follows. The visible origin is
// (0, 0) either way, and world units are design units.
//
// Each scene keeps the visible size it was built for (Scene::GetLayoutSize). While the running scene's layout is
// the current visible size it fills the frame; after a resize it is shown whole at the largest uniform scale that
// fits, centred, with clear bars along one axis (GetSceneView), and touches are mapped through the same view.
// Scenes built after the resize are laid out for the new visible size and fill the frame again.

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Redraw.h"

#include <functional>
#include <memory>
#include <vector>

class ActionManager;
class EventDispatcher;
class LayerColor;
class Node;
class RenderQueue;
class Scene;
class Scheduler;

enum eResolutionPolicy
{
    eResolutionPolicyFixedWidth = 0,
    eResolutionPolicyFixedHeight = 1,
};

// Where a world rectangle lands in the frame.
struct SceneView
{
    // The world shown, from (0, 0): the running scene's layout size.
    Size szWorld;
    // Where it lands, in whole frame pixels from the frame's bottom-left corner.
    Rect rcPixels;
};

class Director
{
public:
    static Director& GetInstance();
    // False once the director has been destroyed at process exit (nodes outliving it must not call it).
    // GetInstance makes it on first use, so this is true before then.
    static bool IsAlive();

    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // --- Display ---------------------------------------------------------------------------------------------
    void SetFrameSize(float fWidthPixels, float fHeightPixels);
    Size GetFrameSize() const { return m_szFrame; }
    void SetDesignResolutionSize(float fWidth, float fHeight, eResolutionPolicy ePolicy);
    Size GetDesignResolutionSize() const { return m_szDesign; }
    eResolutionPolicy GetResolutionPolicy() const { return m_ePolicy; }
    // The visible part of the world in design units (the whole design rectangle, plus the extra of the frame's
    // aspect along one axis).
    Size GetVisibleSize() const { return m_szVisible; }
    Vec2 GetVisibleOrigin() const { return Vec2(0.0f, 0.0f); }
    Size GetWinSize() const { return m_szVisible; }
    // Frame pixels per world unit.
    float GetFrameScale() const { return m_fFrameScale; }
    // A frame pixel position (origin top-left, y down) in world units (origin bottom-left, y up) of the running
    // scene, through its view.
    Vec2 ConvertFramePixelToWorld(Vec2 v2PixelTopLeft) const;
    // The running scene's view: its layout at the largest uniform scale that fits the frame, centred; the whole
    // frame when the layout is the visible size (or there is no scene, or it never ran Init).
    SceneView GetSceneView() const;
    // The world rectangle at the largest uniform scale that fits the frame, centred, in whole pixels.
    static SceneView FitToFrame(Size szWorld, Size szFrame);

    // --- Frame loop ------------------------------------------------------------------------------------------
    void SetAnimationInterval(float fSeconds);
    float GetAnimationInterval() const { return m_fAnimationInterval; }
    // The host skips Tick while the animation is stopped (the application is in the background).
    void StopAnimation() { m_bAnimationRunning = false; }
    void StartAnimation()
    {
        m_bAnimationRunning = true;
        Redraw::Mark();
    }
    bool IsAnimationRunning() const { return m_bAnimationRunning; }

    // One frame: asynchronous texture deliveries, per-frame updates and timers, actions, the scene transition,
    // and last the freeing of every node removed during the frame.
    void Tick(float fDelta);
    // Clears the queue and fills it with the running scene (and the transition's colour overlay); the frame
    // counts as drawn.
    void Render(RenderQueue& queue);
    // The same queue, without counting the frame as drawn (a check that an undrawn frame would draw nothing new).
    void FillQueue(RenderQueue& queue);
    uint64_t GetTotalFrames() const { return m_nTotalFrames; }

    // Redraw on change (on by default): a frame is drawn only when the picture can have changed since the last
    // drawn one. Off: every frame is drawn (NeedsDraw is always true), as a comparison and a fallback.
    void SetRedrawOnChange(bool bOn) { m_bRedrawOnChange = bOn; }
    bool IsRedrawOnChange() const { return m_bRedrawOnChange; }
    // Whether the host should draw (Render, draw, present) the frame it has just ticked.
    bool NeedsDraw() const { return !m_bRedrawOnChange || Redraw::IsPending(); }
    // The host's own reasons to draw: the surface was created, resized or exposed, or what was drawn last never
    // reached the screen.
    void RequestRedraw() { Redraw::Mark(); }
    // Game time over which the coming ticks would do nothing and draw nothing: no pending draw, no action, update,
    // fade, texture delivery or node to free, only timers that are not yet due (their nearest wait, infinity
    // without any). A host may sleep that long, waking for input, and then run the ticks that fell due at once:
    // they change nothing, so game time and the frame count stay what ticking every frame gives. 0 when the next
    // tick does something, and always with redraw on change off (every frame is drawn).
    double GetQuietSeconds() const;
    // Frames rendered since start (or Reset).
    uint64_t GetDrawnFrames() const { return m_nDrawnFrames; }
    // Game time: the sum of every Tick's dt.
    double GetTotalTime() const { return m_dTotalTime; }

    // --- Scenes ----------------------------------------------------------------------------------------------
    // The first scene (with a scene already running: the same as ReplaceScene). Starts the animation.
    void RunWithScene(std::unique_ptr<Scene> pScene);
    // Replaces the running scene at once; the old one leaves now and is freed at the end of the frame.
    void ReplaceScene(std::unique_ptr<Scene> pScene);
    // Fades to the colour over the first half of fDuration, swaps (the old scene leaves and is freed then), and
    // fades back over the second half. Input is ignored while the fade runs. A new replacement during a fade
    // supersedes the pending one.
    void ReplaceSceneWithFade(std::unique_ptr<Scene> pScene, float fDuration, Color3B c3Color = Color3B{0, 0, 0});
    // The scene being shown: during a fade the outgoing one until the swap, then the new one.
    Scene* GetRunningScene() const { return m_pRunningScene.get(); }
    bool IsInTransition() const { return m_bFading; }

    // --- Input -----------------------------------------------------------------------------------------------
    void DispatchTouch(int nId, eTouchPhase ePhase, Vec2 v2World);
    void DispatchKeyReleased(int nKeyCode);

    EventDispatcher& GetEventDispatcher() { return *m_pEventDispatcher; }
    Scheduler& GetScheduler() { return *m_pScheduler; }
    ActionManager& GetActionManager() { return *m_pActionManager; }

    // --- Ownership -------------------------------------------------------------------------------------------
    // Keeps a removed node until the end of the frame.
    void BuryNode(std::unique_ptr<Node> pNode);
    void PurgeGraveyard();
    std::size_t GetGraveyardSize() const { return m_vecGraveyard.size(); }

    // Tests: drops every scene, node, schedule, action and listener and restores the default settings.
    void Reset();

    // Runs fn once, after the next frame has been drawn and its GL work finished (the embedding's Draw). A host
    // that does not draw its frames (a headless script) draws the frames that have such calls waiting.
    void CallAfterFrameDrawn(std::function<void()> fn) { m_vecAfterFrameDrawn.push_back(std::move(fn)); }
    bool HasAfterFrameDrawnCalls() const { return !m_vecAfterFrameDrawn.empty(); }
    void RunAfterFrameDrawnCalls();
    // At process exit, drops every scene and node (no OnExit) before the destructor of any static whose
    // construction finished before this call: a singleton that nodes' destructors talk to calls it right after
    // it is made, so that it outlives the nodes even though the director was made first. The director does it
    // itself at its first scene.
    static void DropSceneGraphAtExit();

private:
    Director();
    void DropSceneGraph();
    static void DropSceneGraphBeforeSingletonsGo();
    void UpdateVisibleSize();
    // The world the scene shows: its layout size, or the visible size without one.
    Size WorldSizeOf(const Scene* pScene) const;
    void UpdateTransition(float fDelta);
    void SwapToPendingScene();
    void FinishTransition();
    void ReleaseRunningScene();

    // The managers are declared first so that they outlive every node the director still holds.
    std::unique_ptr<Scheduler> m_pScheduler;
    std::unique_ptr<ActionManager> m_pActionManager;
    std::unique_ptr<EventDispatcher> m_pEventDispatcher;

    Size m_szFrame;
    Size m_szDesign;
    Size m_szVisible;
    eResolutionPolicy m_ePolicy = eResolutionPolicyFixedHeight;
    bool m_bHasDesign = false;
    float m_fFrameScale = 1.0f;

    float m_fAnimationInterval = 1.0f / 60.0f;
    bool m_bAnimationRunning = true;
    uint64_t m_nTotalFrames = 0;
    uint64_t m_nDrawnFrames = 0;
    bool m_bRedrawOnChange = true;
    double m_dTotalTime = 0.0;

    std::unique_ptr<Scene> m_pRunningScene;
    // A fade in progress: the scene waiting for the swap (null after it), the overlay and the clock.
    std::unique_ptr<Scene> m_pPendingScene;
    std::unique_ptr<LayerColor> m_pFadeLayer;
    bool m_bFading = false;
    bool m_bSwapped = false;
    bool m_bFadeStartedThisTick = false; // begins counting with the next frame, like an action
    bool m_bInTick = false;
    double m_dFadeElapsed = 0.0;
    double m_dFadeDuration = 0.0;

    std::vector<std::unique_ptr<Node>> m_vecGraveyard;
    std::vector<std::function<void()>> m_vecAfterFrameDrawn;
};
