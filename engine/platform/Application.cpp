/*
 * Holds the process-wide pointer to the current application and the drawing-context attributes,
 * and refits the design resolution when the frame changes. The attributes live outside the object,
 * so a host can read them back once InitGLContextAttrs has stored them.
 */
#include "engine/platform/Application.h"

#include "engine/core/Log.h"

eResolutionPolicy PolicyShowingWholeDesign(Size szDesign, Size szFrame)
{
    // A 960x640 design on a 1080x1920 frame compares 0.89 with 0.33, so the width is fixed.
    const bool bTaller = szDesign.width / szFrame.width > szDesign.height / szFrame.height;
    return bTaller ? eResolutionPolicyFixedWidth : eResolutionPolicyFixedHeight;
}

namespace
{
Application* g_pCurrentApplication = nullptr;
GLContextAttrs g_glContextAttrs;
} // namespace

Application::Application()
{
    if (g_pCurrentApplication) LOG_WARN("app", "a second application object replaces the current one");
    g_pCurrentApplication = this;
}

Application::~Application()
{
    // A replaced application may die later than its successor was made; it must not clear the
    // newer pointer.
    if (g_pCurrentApplication == this) g_pCurrentApplication = nullptr;
}

Application* Application::GetInstance()
{
    return g_pCurrentApplication;
}

void Application::InitGLContextAttrs()
{
    SetGLContextAttrs(GLContextAttrs{});
}

void Application::ApplicationScreenSizeChanged()
{
    Director& director = Director::GetInstance();
    const Size szDesign = director.GetDesignResolutionSize();
    // Without a design size there is nothing to refit.
    if (szDesign.width <= 0.0f || szDesign.height <= 0.0f) return;
    director.SetDesignResolutionSize(szDesign.width, szDesign.height,
                                     PolicyShowingWholeDesign(szDesign, director.GetFrameSize()));
}

void Application::SetGLContextAttrs(const GLContextAttrs& attrs)
{
    g_glContextAttrs = attrs;
}

GLContextAttrs Application::GetGLContextAttrs()
{
    return g_glContextAttrs;
}

void Application::RequestExit()
{
    m_bExitRequested = true;
    ++m_nExitRequests;
    LOG_INFO("app", "exit requested");
}
