#pragma once
// The seam between a host and the engine: the host owns the window (or surface), the GL context and the loop, and
// makes these calls, all on one thread (the game's main thread, where the context is current). The desktop host
// (SDL), the web host (the browser's animation frames) and the phone's app shell (a GL surface's renderer thread
// calling the JNI entry points) are three callers of the same calls, so every host takes the same code path.
//
// The order a host makes them in:
//   Embedding embedding(std::move(pApplication));       // the application object, made by the host
//   attrs = embedding.GetContextAttrs();                 // what to ask of the context, before making it
//   embedding.SurfaceChanged(w, h, ratio);               // the first size launches the application
//   embedding.SurfaceCreated();                          // a current context: the renderer starts
//   every frame: if (embedding.Frame(dt)) present;       // swap buffers only when it drew
// A host whose surface is presented after every callback whatever it did (a phone's continuously rendering GL view)
// must not leave a callback undrawn: it ticks on its own clock (Advance) and asks its view for a render only while
// Director::NeedsDraw says so, or it calls Draw every time.
//   input:       embedding.Touch(id, phase, x, y), embedding.KeyBack()
//   lifecycle:   embedding.Background(), embedding.Foreground(), embedding.SurfaceChanged(...) on a resize
//   embedding.Destroy();                                 // or the destructor; the context must still be current
// SurfaceCreated and the first SurfaceChanged may come in either order (a phone's surface is created before its
// size is known; the desktop launches the game while the GL driver still starts on another thread). Frames before
// both have arrived do nothing.
//
// Sizes: the drawable (framebuffer) in pixels, and the pixel ratio: drawable pixels per point of the host's input
// coordinates (a high-density window: 2; a browser: devicePixelRatio; a phone's surface, whose touches come in
// pixels: 1). Touch positions are in points with the origin at the top-left corner.

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/platform/Application.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"

#include <cstdint>
#include <memory>
#include <vector>

class Embedding
{
public:
    explicit Embedding(std::unique_ptr<Application> pApplication);
    ~Embedding();
    Embedding(const Embedding&) = delete;
    Embedding& operator=(const Embedding&) = delete;

    // The application's wish for the context (RGBA 8-8-8-8, depth 24, stencil 8 for the game).
    GLContextAttrs GetContextAttrs();

    // The drawable's size changed (or is known for the first time). The first call launches the application
    // (its launch sequence runs now, building the first scene; it needs no GL) and returns the launch's result;
    // later calls lay out later scenes for the new size (the application recomputes its screen metrics; the
    // running scene keeps its layout and is shown whole, scaled to fit and centred, touches mapped to match) and
    // return true. A size with a side of 0 (a minimised window) is ignored.
    bool SurfaceChanged(int nWidthPixels, int nHeightPixels, float fPixelRatio);
    // A GL context is current on the calling thread: the renderer starts (and uploads every texture the cache
    // already holds). False when it could not (logged). Only the first call does anything: a second context (the
    // first was lost) is not supported yet.
    bool SurfaceCreated();
    // What the surface showed was lost (a window uncovered, a surface recreated): the next frame is drawn.
    void SurfaceExposed();

    // One frame: time moves by fDeltaSeconds (not while in the background), then the frame is drawn into the
    // current framebuffer if its picture can have changed since the last drawn frame (every frame with redraw on
    // change switched off). True when it drew: the host presents it then (swap buffers); false when the screen
    // already shows this picture, or there was nothing to draw with (not launched, no renderer yet).
    bool Frame(float fDeltaSeconds);
    // A frame nobody sees (a headless script): time moves, and a changed picture is worked out (the render queue)
    // but not drawn, so that frames count as drawn exactly as they would on a screen and Capture can draw it.
    void FrameUnseen(float fDeltaSeconds);
    // The time over which frames would change and draw nothing (Director::GetQuietSeconds; with time stopped in the
    // background, infinity once the last picture is drawn). A host may sleep that long, waking for input, and
    // then Advance through the frames that fell due before its next Frame; 0 when the next frame does something.
    double GetQuietSeconds() const;
    // The two halves of a frame that always draws, for hosts that time them apart (the frame benchmark).
    void Advance(float fDeltaSeconds);
    bool Draw();
    // Each drawn frame gets a coloured square in its top-left corner, a new colour each time, so a person can see
    // when the game draws.
    void SetShowRedraws(bool bShow) { m_bShowRedraws = bShow; }
    // Every frame left undrawn is checked to draw what the last drawn frame did (a missed mark shows up as a miss).
    void SetCheckRedraws(bool bCheck) { m_bCheckRedraws = bCheck; }
    // Undrawn frames, under the check, whose picture differed from the last drawn one.
    uint64_t GetRedrawMisses() const { return m_nRedrawMisses; }
    // Blocks until the texture loader has delivered everything asked of it so far. A scripted run calls it before
    // each frame, so that game time never outruns loading and a script gives the same result on any machine.
    void FinishLoading();
    // Draws the current picture and reads it back: RGBA rows from the top down, the drawable's size. A frame
    // whose picture has not changed is drawn from the last drawn frame's queue, not from the scene again. False
    // without a renderer or when the read fails.
    bool Capture(std::vector<uint8_t>& vecRgba, int& nWidth, int& nHeight);

    // A finger: ids are the host's (the first finger 0, a second one 1; the game claims only the first), the
    // position in points from the top-left corner.
    void Touch(int nId, eTouchPhase ePhase, float fX, float fY);
    // The same in world units of the running scene (origin bottom-left), as scripts speak.
    void TouchAtWorld(int nId, eTouchPhase ePhase, Vec2 v2World);
    // The phone's back key (Escape on a keyboard).
    void KeyBack();
    // The app leaves the screen / comes back: the application stops and restarts its frame loop and sound.
    // Each is passed on once per change; a repeated call does nothing.
    void Background();
    void Foreground();
    // The application goes (scenes first, then the application, then the renderer's GL objects: call it with the
    // context still current). Later calls do nothing. The destructor does it too; at process exit, after the
    // engine's singletons have gone, it leaves everything to the system.
    void Destroy();

    Application* GetApplication() const { return m_pApplication.get(); }
    bool IsLaunched() const { return m_bLaunched; }
    bool IsInBackground() const { return m_bBackground; }
    float GetPixelRatio() const { return m_fPixelRatio; }
    // The drawable in pixels as last reported.
    Size GetSurfaceSize() const { return m_szSurface; }
    const Renderer& GetRenderer() const { return m_renderer; }

private:
    std::unique_ptr<Application> m_pApplication;
    Renderer m_renderer;
    // Takes the frame's picture into m_queue when it can have changed (true), else checks it when asked.
    bool TakePicture();
    bool CanDraw() const { return m_bLaunched && m_bRendererStarted && !m_bDestroyed; }
    void DrawQueue();

    RenderQueue m_queue; // the last drawn frame's picture
    RenderQueue m_checkQueue;
    uint64_t m_nRedrawMisses = 0;
    bool m_bShowRedraws = false;
    bool m_bCheckRedraws = false;
    Size m_szSurface{0.0f, 0.0f};
    float m_fPixelRatio = 1.0f;
    bool m_bLaunched = false;
    bool m_bLaunchFailed = false;
    bool m_bRendererStarted = false;
    bool m_bBackground = false;
    bool m_bDestroyed = false;
};
