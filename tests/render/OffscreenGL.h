/*
 * The constructor sets up video, window and context in turn and stops at the first failure,
 * keeping the reason as text instead of throwing. Callers therefore check IsReady before they draw
 * or swap, and read GetError when it is false. The destructor undoes only the steps that
 * succeeded, so a half-built object can be destroyed too.
 */
#pragma once
// A hidden SDL window with a GLES 2 context (RGBA 8-8-8-8, depth 24, stencil 8) for tests and benchmarks that
// draw and read pixels back. Uses the offscreen video driver unless SDL_VIDEODRIVER says otherwise.

#include <SDL.h>

#include <cstdlib>
#include <string>

class OffscreenGL
{
public:
    OffscreenGL(int nWidth, int nHeight) : m_nWidth(nWidth), m_nHeight(nHeight)
    {
        // Must precede the video init, which picks its driver from this variable.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            m_strError = std::string("SDL video: ") + SDL_GetError();
            return;
        }
        m_bVideo = true;
        // SDL uses these attributes when it creates the window and context, so they come before
        // both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        m_pWindow = SDL_CreateWindow("pentavo-test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, nWidth,
                                     nHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_pWindow)
        {
            m_strError = std::string("window: ") + SDL_GetError();
            return;
        }
        m_context = SDL_GL_CreateContext(m_pWindow);
        if (!m_context)
        {
            m_strError = std::string("GLES2 context: ") + SDL_GetError();
            return;
        }
        SDL_GL_MakeCurrent(m_pWindow, m_context);
        // Swaps do not wait for the display's refresh.
        SDL_GL_SetSwapInterval(0);
    }
    ~OffscreenGL()
    {
        // Reverse order of creation: the context goes before its window, the window before the
        // video subsystem.
        if (m_context)
            SDL_GL_DeleteContext(m_context);
        if (m_pWindow)
            SDL_DestroyWindow(m_pWindow);
        if (m_bVideo)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // A copy would destroy the same window and context twice.
    OffscreenGL(const OffscreenGL&) = delete;
    OffscreenGL& operator=(const OffscreenGL&) = delete;

    // The context is created last, so having one implies the window and video exist.
    bool IsReady() const { return m_context != nullptr; }
    const std::string& GetError() const { return m_strError; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    void Swap() { SDL_GL_SwapWindow(m_pWindow); }

private:
    int m_nWidth;
    int m_nHeight;
    bool m_bVideo = false;
    SDL_Window* m_pWindow = nullptr;
    SDL_GLContext m_context = nullptr;
    std::string m_strError;
};
