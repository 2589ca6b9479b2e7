#pragma once
// The SDL window with its OpenGL ES 2 context: the drawing surface of the desktop host (and of render tests).
// Headless runs use SDL's offscreen video driver, which gives a real GLES context with no display.

#include "engine/core/Math.h"
#include "engine/platform/Application.h"

#include <future>
#include <memory>
#include <string>

struct SDL_Window;

struct GLViewConfig
{
    std::string strTitle = "Pentavo";
    int nWidth = 540; // window size in screen points
    int nHeight = 960;
    bool bResizable = true;
    bool bVsync = true;
    GLContextAttrs attrs;
};

class SdlGLView
{
public:
    // Before SDL starts: the offscreen video driver and the dummy audio driver, overriding the environment.
    static void UseOffscreenDrivers();

    // Starts SDL's video subsystem, opens the window and makes its GLES 2 context current. On failure one log
    // line says what SDL reported and nullptr comes back.
    static std::unique_ptr<SdlGLView> Create(const GLViewConfig& config);

    // The same, with the window and its context made on a helper thread: loading and starting the GL driver
    // takes tens of milliseconds, which the caller can spend launching the game meanwhile (building scenes,
    // decoding pictures; nothing that needs GL). SDL's video subsystem starts on the calling thread before this
    // returns. The context is released by the helper thread; call Adopt() on the view that get() gives to make
    // it current on the calling thread. An invalid future means SDL's video could not start (logged).
    static std::future<std::unique_ptr<SdlGLView>> OpenInBackground(const GLViewConfig& config);
    // Waits for OpenInBackground's helper and makes the context current on the calling thread. nullptr when the
    // window or the context could not be made (logged; whatever was made is closed here, on the caller's thread).
    static std::unique_ptr<SdlGLView> Adopt(std::future<std::unique_ptr<SdlGLView>>& opening);
    ~SdlGLView();
    SdlGLView(const SdlGLView&) = delete;
    SdlGLView& operator=(const SdlGLView&) = delete;

    void SwapBuffers();
    void MakeCurrent();
    // Asks for a window of nWidth x nHeight screen points (the window system may give another size: read
    // GetFramePixels afterwards). SDL's offscreen driver keeps the surface it made with the window, so there the
    // window is made anew at the new size and the context moves onto it (it stays current on the calling thread).
    void Resize(int nWidth, int nHeight);

    // The drawable size in pixels (the frame size the director works with) and the window size in screen points;
    // they differ on high-density displays.
    Size GetFramePixels() const;
    Size GetWindowPoints() const;

    // What the driver actually gave (it may give more than was asked).
    GLContextAttrs GetActualAttrs() const { return m_actualAttrs; }
    SDL_Window* GetWindow() const { return m_pWindow; }

    struct PrivateTag
    {
    };
    explicit SdlGLView(PrivateTag) {}

private:
    static bool StartVideo();
    // Needs StartVideo(). Always gives a view, so that a failure is closed on the thread that started the video;
    // the context (when there is one) is left current on the calling thread.
    static std::unique_ptr<SdlGLView> Open(const GLViewConfig& config);
    bool IsOpen() const { return m_pContext != nullptr; }
    void TakeContext();

    SDL_Window* m_pWindow = nullptr;
    GLViewConfig m_config;
    bool m_bVsync = true;
    void* m_pContext = nullptr; // SDL_GLContext
    GLContextAttrs m_actualAttrs;
};
