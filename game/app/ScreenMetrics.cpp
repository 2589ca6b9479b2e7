/*
 * Fits the fixed design size to the frame and keeps the visible size in one global for layouts to
 * read. InitView sets it, and a ScreenScope swaps it for as long as the scope lives, so nested
 * scopes unwind in order.
 */
#include "game/app/ScreenMetrics.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Application.h"

const Size g_szDesign{720.0f, 1280.0f};
Size g_szScreen{0.0f, 0.0f};

void InitView()
{
    Director& director = Director::GetInstance();
    Size szFrame = director.GetFrameSize();
    if (szFrame.width <= 0.0f || szFrame.height <= 0.0f)
    {
        LOG_WARN("main", "frame size %.0fx%.0f is empty; using the design size", szFrame.width, szFrame.height);
        szFrame = g_szDesign;
        director.SetFrameSize(szFrame.width, szFrame.height);
    }
    director.SetDesignResolutionSize(g_szDesign.width, g_szDesign.height, PolicyShowingWholeDesign(g_szDesign, szFrame));
    g_szScreen = director.GetVisibleSize();
}

Size ScreenOf(const Node* pNode)
{
    const Node* pRoot = pNode;
    // Climbs to the topmost ancestor. When that is no Scene, or its layout size is empty, the
    // global size is the answer.
    while (pRoot != nullptr && pRoot->GetParent() != nullptr)
        pRoot = pRoot->GetParent();
    const auto* pScene = dynamic_cast<const Scene*>(pRoot);
    const Size szLayout = pScene != nullptr ? pScene->GetLayoutSize() : Size();
    return szLayout.width > 0.0f && szLayout.height > 0.0f ? szLayout : g_szScreen;
}

ScreenScope::ScreenScope(Size szScreen) : m_szSaved(g_szScreen)
{
    g_szScreen = szScreen;
}

ScreenScope::~ScreenScope()
{
    g_szScreen = m_szSaved;
}
