/*
 * Carries script commands over to the running game through the embedding, and reads the game back
 * for node lookups, screenshots and dumps. Time moves in RunFrames, where a subclass's hooks
 * bracket each fixed-length step and the frame watch looks at the result. Without an embedding,
 * touches, keys and frames do nothing, while Resize and WriteScreenshot report a failure.
 * LocateNode and BuildDump take the scene from the Director instead, so they read whatever is
 * running.
 */
#include "hosts/common/SeamScriptTarget.h"

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/PngWriter.h"
#include "engine/store/FileUtils.h"
#include "engine/store/LocalClock.h"
#include "hosts/common/SceneTree.h"

#include <cmath>
#include <filesystem>

namespace
{
eTouchPhase ToTouchPhase(eAutomationTouch ePhase)
{
    switch (ePhase)
    {
    case eAutomationTouch::eAutomationTouchDown:
        return eTouchPhaseBegan;
    case eAutomationTouch::eAutomationTouchMove:
        return eTouchPhaseMoved;
    case eAutomationTouch::eAutomationTouchUp:
        return eTouchPhaseEnded;
    }
    // Reached by a value the cases do not name; with no default label, a compiler can warn when an
    // enumerator is added.
    return eTouchPhaseCancelled;
}

std::string AbsolutePath(const std::string& str)
{
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(str, ec);
    // From /run, `shots/../a.png` becomes /run/a.png; the folding works on the text alone. If no
    // absolute path can be formed, the name is used as written.
    return ec ? str : path.lexically_normal().string();
}
} // namespace

void SeamScriptTarget::Touch(int nId, eAutomationTouch ePhase, Vec2 v2World)
{
    if (m_pEmbedding) m_pEmbedding->TouchAtWorld(nId, ToTouchPhase(ePhase), v2World);
}

void SeamScriptTarget::RunFrames(int nFrames)
{
    if (!m_pEmbedding) return;
    // IsClosing is asked again before each frame, so a closed window cuts a long wait short.
    for (int i = 0; i < nFrames && !IsClosing(); ++i)
    {
        BeginScriptedFrame();
        // Loading catches up first, so what a frame shows does not hang on how fast the loader
        // happened to be.
        m_pEmbedding->FinishLoading();
        bool bDrew = false;
        if (DrawsScriptedFrames())
            bDrew = m_pEmbedding->Frame(kFrameSeconds);
        else
        {
            m_pEmbedding->FrameUnseen(kFrameSeconds);
            // A frame that something waits to see drawn is drawn even unseen (the launch's first menu frame).
            if (Director::GetInstance().HasAfterFrameDrawnCalls()) bDrew = m_pEmbedding->Draw();
        }
        EndScriptedFrame(bDrew);
        // Runs after the frame has been ended. A fault does not stop this loop;
        // ScriptRunner::RunCommand collects it once the command returns.
        AutomationHooks::GetInstance().RunFrameWatch();
    }
}

void SeamScriptTarget::KeyBack()
{
    if (m_pEmbedding) m_pEmbedding->KeyBack();
}

void SeamScriptTarget::EnterBackground()
{
    if (m_pEmbedding) m_pEmbedding->Background();
}

void SeamScriptTarget::EnterForeground()
{
    if (m_pEmbedding) m_pEmbedding->Foreground();
}

void SeamScriptTarget::SetToday(int nYear, int nMonth, int nDay)
{
    // Goes to the clock directly, so it needs no embedding.
    LocalClock::SetToday(LocalDate{nYear, nMonth, nDay});
}

bool SeamScriptTarget::Resize(int nWidth, int nHeight, std::string& strWhy)
{
    if (!m_pEmbedding || !m_pEmbedding->SurfaceChanged(nWidth, nHeight, m_pEmbedding->GetPixelRatio()))
    {
        strWhy = "nothing runs to resize";
        return false;
    }
    return true;
}

bool SeamScriptTarget::LocateNode(const std::string& strPath, Vec2& v2Centre, std::string& strWhy)
{
    Node* pNode = SceneTree::FindByPath(Director::GetInstance().GetRunningScene(), strPath, strWhy);
    if (!pNode) return false;
    // A hidden node is refused, since a player could not see it to tap it; v2Centre is written on
    // success alone.
    if (!SceneTree::IsShown(*pNode))
    {
        strWhy = "node '" + strPath + "' is not visible";
        return false;
    }
    v2Centre = SceneTree::GetWorldCentre(*pNode);
    return true;
}

bool SeamScriptTarget::WriteScreenshot(const std::string& strFile, std::string& strWhy)
{
    if (!m_pEmbedding)
    {
        strWhy = "nothing runs to take a picture of";
        return false;
    }
    m_pEmbedding->FinishLoading(); // the picture shows what the next frame would start from
    std::vector<uint8_t> vecPixels;
    int nWidth = 0;
    int nHeight = 0;
    // The loop below relies on four bytes per pixel with alpha last: in a 2 x 1 picture it sets
    // bytes 3 and 7.
    if (!m_pEmbedding->Capture(vecPixels, nWidth, nHeight))
    {
        strWhy = "the frame could not be read back";
        return false;
    }
    // The screen shows the frame opaque; the framebuffer's alpha is only what blending left behind.
    for (size_t i = 3; i < vecPixels.size(); i += 4)
        vecPixels[i] = 255;
    const std::string strPath = AbsolutePath(strFile);
    const std::filesystem::path parent = std::filesystem::path(strPath).parent_path();
    // Lets a script name a folder that does not exist yet.
    if (!parent.empty()) FileUtils::GetInstance().CreateDirectories(parent.string());
    if (!PngWriter::WriteFile(strPath, vecPixels.data(), nWidth, nHeight))
    {
        strWhy = "the screenshot could not be written to '" + strFile + "'";
        return false;
    }
    return true;
}

void SeamScriptTarget::BuildDump(rapidjson::Document& doc)
{
    auto& alloc = doc.GetAllocator();
    if (!doc.IsObject()) doc.SetObject();
    Director& director = Director::GetInstance();
    // With no running scene the key is written as null instead of left out, so a script can expect
    // null there.
    const Scene* pScene = director.GetRunningScene();
    if (pScene)
        doc.AddMember("scene", rapidjson::Value(SceneTree::GetClassName(*pScene).c_str(), alloc), alloc);
    else
        doc.AddMember("scene", rapidjson::Value(rapidjson::kNullType), alloc);
    doc.AddMember("frames", static_cast<uint64_t>(director.GetTotalFrames()), alloc);
    // Rounded to the millisecond: 1.23456 is dumped as 1.235.
    doc.AddMember("time", std::round(director.GetTotalTime() * 1000.0) / 1000.0, alloc);
    rapidjson::Value visible(rapidjson::kObjectType);
    visible.AddMember("width", SceneTree::RoundForDump(director.GetVisibleSize().width), alloc);
    visible.AddMember("height", SceneTree::RoundForDump(director.GetVisibleSize().height), alloc);
    doc.AddMember("visibleSize", visible, alloc);
    // The running scene's world (its layout size) and where it lands in the frame, in pixels from the top-left
    // corner: the whole frame unless the window changed shape since the scene was built.
    const SceneView sceneView = director.GetSceneView();
    const Rect& rc = sceneView.rcPixels;
    rapidjson::Value view(rapidjson::kObjectType);
    view.AddMember("width", SceneTree::RoundForDump(sceneView.szWorld.width), alloc);
    view.AddMember("height", SceneTree::RoundForDump(sceneView.szWorld.height), alloc);
    view.AddMember("left", SceneTree::RoundForDump(rc.origin.x), alloc);
    // The rectangle is measured from the bottom, the dump from the top: in a frame 800 high, a
    // view whose upper edge is at 650 gets top 150.
    view.AddMember("top", SceneTree::RoundForDump(director.GetFrameSize().height - rc.GetMaxY()), alloc);
    view.AddMember("pixelWidth", SceneTree::RoundForDump(rc.size.width), alloc);
    view.AddMember("pixelHeight", SceneTree::RoundForDump(rc.size.height), alloc);
    doc.AddMember("view", view, alloc);
    doc.AddMember("background", !director.IsAnimationRunning(), alloc);
    const Application* pApplication = m_pEmbedding ? m_pEmbedding->GetApplication() : nullptr;
    doc.AddMember("exitRequests", pApplication ? pApplication->GetExitRequestCount() : 0, alloc);
    // Stays JSON null when no scene runs.
    rapidjson::Value tree;
    if (pScene) SceneTree::WriteNodeTree(*pScene, tree, alloc);
    doc.AddMember("tree", tree, alloc);
    // Comes last, so a writer finds the host's keys in place and can replace one, as the helper in
    // WriteShellDump does.
    AutomationHooks::GetInstance().WriteDump(doc, alloc);
}
