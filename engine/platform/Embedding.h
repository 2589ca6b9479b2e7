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
//   every frame: if (embedding.Frame(dt)) present;       // swap buffers when it drew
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
    // running scene keeps its layout) and return true. A size with a side of 0 (a minimised window) is ignored.
    bool SurfaceChanged(int nWidthPixels, int nHeightPixels, float fPixelRatio);
    // A GL context is current on the calling thread: the renderer starts (and uploads every texture the cache
    // already holds). False when it could not (logged). Only the first call does anything: a second context (the
    // first was lost) is not supported yet.
    bool SurfaceCreated();

    // One frame: time moves by fDeltaSeconds (not while in the background), then the frame is drawn into the
    // current framebuffer. True when it drew: the host presents it then (swap buffers); false when there was
    // nothing to draw with (not launched, no renderer yet).
    bool Frame(float fDeltaSeconds);
    // The two halves of Frame, for hosts that time them apart (the frame benchmark) or do not draw at all (a
    // headless run nobody sees).
    void Advance(float fDeltaSeconds);
    bool Draw();
    // Blocks until the texture loader has delivered everything asked of it so far. A scripted run calls it before
    // each frame, so that game time never outruns loading and a script gives the same result on any machine.
    void FinishLoading();
    // Draws the frame and reads it back: RGBA rows from the bottom up, the drawable's size. False without a
    // renderer or when the read fails.
    bool Capture(std::vector<uint8_t>& vecRgba, int& nWidth, int& nHeight);

    // A finger: ids are the host's (the first finger 0, a second one 1; the game claims only the first), the
    // position in points from the top-left corner.
    void Touch(int nId, eTouchPhase ePhase, float fX, float fY);
    // The same in world units of the visible screen (origin bottom-left), as scripts speak.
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
    RenderQueue m_queue;
    Size m_szSurface{0.0f, 0.0f};
    float m_fPixelRatio = 1.0f;
    bool m_bLaunched = false;
    bool m_bLaunchFailed = false;
    bool m_bRendererStarted = false;
    bool m_bBackground = false;
    bool m_bDestroyed = false;
};
