#pragma once
// The application object a host drives: it is asked for its drawing-context attributes before the window exists,
// told once that launching has finished, and told when it goes to the background and comes back.
//
// There is one current application per process. Constructing one makes it current; destroying the current one
// leaves none. The host owns the object; everything else reaches it through GetInstance().

#include "engine/core/Director.h"
#include "engine/core/Math.h"

#include <string>

// Bits per channel of the drawing context the application wants.
struct GLContextAttrs
{
    int red = 8;
    int green = 8;
    int blue = 8;
    int alpha = 8;
    int depth = 24;
    int stencil = 8;
};

// The policy that keeps the whole design rectangle visible on the frame: a frame relatively taller than the design
// keeps the design width (the visible height grows), any other keeps the design height (the visible width grows).
eResolutionPolicy PolicyShowingWholeDesign(Size szDesign, Size szFrame);

class Application
{
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The current application, or nullptr when none exists.
    static Application* GetInstance();

    // Called before the window and its context exist. The base version asks for RGBA 8-8-8-8, depth 24,
    // stencil 8; overrides call SetGLContextAttrs.
    virtual void InitGLContextAttrs();
    // Called once, with the window, the context, the renderer and the director's frame size in place.
    // False aborts the launch.
    virtual bool ApplicationDidFinishLaunching() = 0;
    virtual void ApplicationDidEnterBackground() {}
    virtual void ApplicationWillEnterForeground() {}
    // The frame (the director's frame size) changed after the launch. The base version keeps the design
    // resolution and picks the policy that keeps the whole design rectangle visible; an application with screen
    // metrics of its own recomputes them here, so that the scenes it builds from now on fill the new size.
    virtual void ApplicationScreenSizeChanged();

    static void SetGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs GetGLContextAttrs();

    // A request to leave the app (the back key on the main menu, a service's exit call). A windowed host closes
    // its window at the end of the frame; a scripted run only records it and goes on.
    void RequestExit();
    bool IsExitRequested() const { return m_bExitRequested; }
    int GetExitRequestCount() const { return m_nExitRequests; }

private:
    bool m_bExitRequested = false;
    int m_nExitRequests = 0;
};
