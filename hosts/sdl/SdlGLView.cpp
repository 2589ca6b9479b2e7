#include "hosts/sdl/SdlGLView.h"

#include "engine/core/Log.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <set>
#include <string>
#endif

namespace
{
#if defined(__SANITIZE_ADDRESS__)
// The GL driver is loaded when the first context is made and unloaded when the last one goes; unloaded, its
// still-held allocations look leaked to LeakSanitizer (and cannot even be named). Keeping the libraries the
// context brought in loaded leaves them reachable from the driver's globals, so sanitizer runs report only ours.
std::set<std::string> LoadedLibraries()
{
    std::set<std::string> setNames;
    dl_iterate_phdr(
        [](dl_phdr_info* pInfo, size_t, void* pData)
        {
            if (pInfo->dlpi_name && *pInfo->dlpi_name)
                static_cast<std::set<std::string>*>(pData)->insert(pInfo->dlpi_name);
            return 0;
        },
        &setNames);
    return setNames;
}

void KeepLibrariesLoadedSince(const std::set<std::string>& setBefore)
{
    for (const std::string& strName : LoadedLibraries())
        if (setBefore.count(strName) == 0) dlopen(strName.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif
} // namespace

void SdlGLView::UseOffscreenDrivers()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

bool SdlGLView::StartVideo()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        LOG_ERROR("view", "SDL video start failed: %s", SDL_GetError());
        return false;
    }
    // Mouse and touch are told apart by the host itself; SDL's mirrored events would count twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    return true;
}

std::unique_ptr<SdlGLView> SdlGLView::Create(const GLViewConfig& config)
{
    if (!StartVideo())
        return nullptr;
    std::unique_ptr<SdlGLView> pView = Open(config);
    if (!pView->IsOpen())
        return nullptr;
    pView->TakeContext();
    return pView;
}

std::future<std::unique_ptr<SdlGLView>> SdlGLView::OpenInBackground(const GLViewConfig& config)
{
    if (!StartVideo())
        return {};
    struct Job
    {
        GLViewConfig config;
        std::promise<std::unique_ptr<SdlGLView>> promise;
    };
    auto pJob = std::make_unique<Job>();
    pJob->config = config;
    std::future<std::unique_ptr<SdlGLView>> future = pJob->promise.get_future();
    // An SDL thread rather than a std::thread: SDL keeps per-thread data (its error text, the current context)
    // and frees it only for threads it started.
    auto fnRun = [](void* pData) -> int
    {
        std::unique_ptr<Job> pOwned(static_cast<Job*>(pData));
        std::unique_ptr<SdlGLView> pView = Open(pOwned->config);
        // A context is current on one thread at a time: let go so the caller can take it.
        if (pView->IsOpen())
            SDL_GL_MakeCurrent(pView->m_pWindow, nullptr);
        pOwned->promise.set_value(std::move(pView));
        return 0;
    };
    SDL_Thread* pThread = SDL_CreateThread(fnRun, "gl-open", pJob.get());
    if (!pThread)
    {
        // No thread to spare: open here, the launch just waits for it.
        LOG_WARN("view", "no thread to open the window on (%s); opening it now", SDL_GetError());
        fnRun(pJob.release());
        return future;
    }
    pJob.release(); // the thread owns it now
    SDL_DetachThread(pThread);
    return future;
}

std::unique_ptr<SdlGLView> SdlGLView::Adopt(std::future<std::unique_ptr<SdlGLView>>& opening)
{
    if (!opening.valid())
        return nullptr;
    std::unique_ptr<SdlGLView> pView = opening.get();
    if (!pView || !pView->IsOpen())
        return nullptr;
    pView->TakeContext();
    return pView;
}

void SdlGLView::TakeContext()
{
    MakeCurrent();
    // Vsync is a wish: some drivers (the offscreen one) refuse it, and the host paces frames itself then.
    SDL_GL_SetSwapInterval(m_bVsync ? 1 : 0);
}

std::unique_ptr<SdlGLView> SdlGLView::Open(const GLViewConfig& config)
{
#if defined(__SANITIZE_ADDRESS__)
    const std::set<std::string> setLibrariesBefore = LoadedLibraries();
#endif
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, config.attrs.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, config.attrs.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, config.attrs.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, config.attrs.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, config.attrs.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, config.attrs.stencil);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 nFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.bResizable) nFlags |= SDL_WINDOW_RESIZABLE;

    auto pView = std::make_unique<SdlGLView>(PrivateTag{});
    pView->m_pWindow = SDL_CreateWindow(config.strTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        config.nWidth, config.nHeight, nFlags);
    if (!pView->m_pWindow)
    {
        LOG_ERROR("view", "window %dx%d could not be opened: %s", config.nWidth, config.nHeight, SDL_GetError());
        return pView;
    }
    pView->m_pContext = SDL_GL_CreateContext(pView->m_pWindow);
    if (!pView->m_pContext)
    {
        LOG_ERROR("view", "no OpenGL ES 2 context with RGBA %d-%d-%d-%d, depth %d, stencil %d: %s", config.attrs.red,
                  config.attrs.green, config.attrs.blue, config.attrs.alpha, config.attrs.depth, config.attrs.stencil,
                  SDL_GetError());
        return pView;
    }
    SDL_GL_MakeCurrent(pView->m_pWindow, static_cast<SDL_GLContext>(pView->m_pContext));
#if defined(__SANITIZE_ADDRESS__)
    KeepLibrariesLoadedSince(setLibrariesBefore);
#endif
    pView->m_bVsync = config.bVsync;
    pView->m_config = config;

    GLContextAttrs& actual = pView->m_actualAttrs;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &actual.red);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &actual.green);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &actual.blue);
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &actual.alpha);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &actual.depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &actual.stencil);
    if (actual.stencil < config.attrs.stencil)
        LOG_WARN("view", "asked for %d stencil bits, got %d: clipping may not work", config.attrs.stencil,
                 actual.stencil);
    return pView;
}

SdlGLView::~SdlGLView()
{
    if (m_pContext) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_pContext));
    if (m_pWindow) SDL_DestroyWindow(m_pWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlGLView::SwapBuffers()
{
    SDL_GL_SwapWindow(m_pWindow);
}

void SdlGLView::Resize(int nWidth, int nHeight)
{
    const char* szDriver = SDL_GetCurrentVideoDriver();
    if (szDriver == nullptr || SDL_strcmp(szDriver, "offscreen") != 0)
    {
        SDL_SetWindowSize(m_pWindow, nWidth, nHeight);
        return;
    }
    Uint32 nFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (m_config.bResizable) nFlags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* pWindow = SDL_CreateWindow(m_config.strTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                           nWidth, nHeight, nFlags);
    if (!pWindow)
    {
        LOG_WARN("view", "window %dx%d could not be opened: %s; keeping the old one", nWidth, nHeight, SDL_GetError());
        return;
    }
    // The attributes set before the first window still hold, so the new surface suits the context.
    if (SDL_GL_MakeCurrent(pWindow, static_cast<SDL_GLContext>(m_pContext)) != 0)
    {
        LOG_WARN("view", "the context does not fit a new %dx%d window: %s; keeping the old one", nWidth, nHeight,
                 SDL_GetError());
        SDL_DestroyWindow(pWindow);
        MakeCurrent();
        return;
    }
    SDL_DestroyWindow(m_pWindow);
    // The old window's hiding and the new one's showing are no news to the game (they would read as a trip to
    // the background and back).
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_WINDOWEVENT);
    m_pWindow = pWindow;
    m_config.nWidth = nWidth;
    m_config.nHeight = nHeight;
}

void SdlGLView::MakeCurrent()
{
    SDL_GL_MakeCurrent(m_pWindow, static_cast<SDL_GLContext>(m_pContext));
}

Size SdlGLView::GetFramePixels() const
{
    int nW = 0;
    int nH = 0;
    SDL_GL_GetDrawableSize(m_pWindow, &nW, &nH);
    return {static_cast<float>(nW), static_cast<float>(nH)};
}

Size SdlGLView::GetWindowPoints() const
{
    int nW = 0;
    int nH = 0;
    SDL_GetWindowSize(m_pWindow, &nW, &nH);
    return {static_cast<float>(nW), static_cast<float>(nH)};
}
