#pragma once
// The SDL window with its OpenGL ES 2 context: the drawing surface of the desktop host (and of render tests).
// Headless runs use SDL's offscreen video driver, which gives a real GLES context with no display.

#include "engine/core/Math.h"
#include "engine/platform/Application.h"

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
    ~SdlGLView();
    SdlGLView(const SdlGLView&) = delete;
    SdlGLView& operator=(const SdlGLView&) = delete;

    void SwapBuffers();
    void MakeCurrent();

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
    SDL_Window* m_pWindow = nullptr;
    void* m_pContext = nullptr; // SDL_GLContext
    GLContextAttrs m_actualAttrs;
};
