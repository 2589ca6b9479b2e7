// The test-only natives of the seam test (com.quillo.pentavo.jnitest.SeamHarness): what a phone's GLSurfaceView
// does for the renderer thread (an EGL context current on it, here a Mesa pbuffer with no display), the game's
// folders, and read-only queries of the running game, so the Java test can aim its touches and check results.
// Linked against libpentavo.so like the bridge harness: the director and the data model are the library's own.

#include "engine/audio/AudioPlayer.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/platform/Embedding.h"
#include "engine/render/PngWriter.h"
#include "engine/store/FileUtils.h"
#include "engine/store/LocalClock.h"
#include "engine/store/Random.h"
#include "engine/store/SettingsStore.h"
#include "game/app/AppDelegate.h"
#include "game/model/DataManager.h"
#include "game/ui/UIManager.h"

#include "HarnessSupport.h"
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <cxxabi.h>

#include <jni.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

namespace
{
constexpr const char* kSeamHarnessClass = "com/quillo/pentavo/jnitest/SeamHarness";

struct Egl
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
};
Egl g_egl;

EGLDisplay OpenDisplay()
{
    // Mesa's surfaceless platform needs no window system at all; without it, the default display.
    const char* szClient = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (szClient != nullptr && std::strstr(szClient, "EGL_MESA_platform_surfaceless") != nullptr)
    {
        auto pfnGetPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (pfnGetPlatformDisplay != nullptr)
            return pfnGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// What GLSurfaceView does before it calls the renderer: a GLES 2 context with the game's attributes
// (RGBA 8-8-8-8, depth 24, stencil 8) on a surface of the given size, current on the calling thread.
jstring MakeEglCurrent(JNIEnv* pEnv, jclass, jint nWidth, jint nHeight)
{
    auto fail = [&](const char* szWhat)
    {
        const std::string str = std::string(szWhat) + " (EGL error 0x" + std::to_string(eglGetError()) + ")";
        return pEnv->NewStringUTF(str.c_str());
    };
    g_egl.display = OpenDisplay();
    if (g_egl.display == EGL_NO_DISPLAY || !eglInitialize(g_egl.display, nullptr, nullptr))
        return fail("no EGL display");
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail("no OpenGL ES API");
    const EGLint arrConfig[] = {EGL_SURFACE_TYPE,
                                EGL_PBUFFER_BIT,
                                EGL_RENDERABLE_TYPE,
                                EGL_OPENGL_ES2_BIT,
                                EGL_RED_SIZE,
                                8,
                                EGL_GREEN_SIZE,
                                8,
                                EGL_BLUE_SIZE,
                                8,
                                EGL_ALPHA_SIZE,
                                8,
                                EGL_DEPTH_SIZE,
                                24,
                                EGL_STENCIL_SIZE,
                                8,
                                EGL_NONE};
    EGLConfig config = nullptr;
    EGLint nConfigs = 0;
    if (!eglChooseConfig(g_egl.display, arrConfig, &config, 1, &nConfigs) || nConfigs < 1)
        return fail("no RGBA8 depth24 stencil8 pbuffer config");
    const EGLint arrSurface[] = {EGL_WIDTH, nWidth, EGL_HEIGHT, nHeight, EGL_NONE};
    g_egl.surface = eglCreatePbufferSurface(g_egl.display, config, arrSurface);
    if (g_egl.surface == EGL_NO_SURFACE) return fail("no pbuffer surface");
    const EGLint arrContext[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    g_egl.context = eglCreateContext(g_egl.display, config, EGL_NO_CONTEXT, arrContext);
    if (g_egl.context == EGL_NO_CONTEXT) return fail("no GLES 2 context");
    if (!eglMakeCurrent(g_egl.display, g_egl.surface, g_egl.surface, g_egl.context))
        return fail("the context could not be made current");
    return nullptr;
}

void ReleaseEgl(JNIEnv*, jclass)
{
    if (g_egl.display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(g_egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (g_egl.context != EGL_NO_CONTEXT) eglDestroyContext(g_egl.display, g_egl.context);
    if (g_egl.surface != EGL_NO_SURFACE) eglDestroySurface(g_egl.display, g_egl.surface);
    eglTerminate(g_egl.display);
    g_egl = Egl{};
}

// The app's asset tree and data directory, as the activity would point the library at them.
void PrepareGame(JNIEnv* pEnv, jclass, jstring pAssetsDir, jstring pDataDir)
{
    FileUtils& files = FileUtils::GetInstance();
    files.SetDefaultRoot(ToString(pEnv, pAssetsDir));
    const std::string strData = ToString(pEnv, pDataDir);
    files.SetWritablePath(strData);
    SettingsStore::SetDataDir(strData);
}

jstring SceneName(JNIEnv* pEnv, jclass)
{
    const Scene* pScene = Director::GetInstance().GetRunningScene();
    if (pScene == nullptr) return pEnv->NewStringUTF("");
    int nStatus = 0;
    std::unique_ptr<char, void (*)(void*)> pName(
        abi::__cxa_demangle(typeid(*pScene).name(), nullptr, nullptr, &nStatus), std::free);
    return pEnv->NewStringUTF(nStatus == 0 && pName ? pName.get() : typeid(*pScene).name());
}

jboolean InTransition(JNIEnv*, jclass)
{
    return Director::GetInstance().IsInTransition() ? JNI_TRUE : JNI_FALSE;
}

jdouble GameTime(JNIEnv*, jclass)
{
    return Director::GetInstance().GetTotalTime();
}

// A world position as the surface's pixels, origin top-left: where a finger touches it.
jfloatArray ToPixels(JNIEnv* pEnv, std::initializer_list<Vec2> points)
{
    const Director& director = Director::GetInstance();
    const float fScale = director.GetFrameScale();
    const float fHeight = director.GetFrameSize().height;
    jfloatArray pOut = pEnv->NewFloatArray(static_cast<jsize>(points.size() * 2));
    jsize i = 0;
    for (const Vec2& v2 : points)
    {
        const jfloat arr[2] = {v2.x * fScale, fHeight - v2.y * fScale};
        pEnv->SetFloatArrayRegion(pOut, i, 2, arr);
        i += 2;
    }
    return pOut;
}

Node* FindShown(Node* pRoot, const std::string& strName)
{
    if (pRoot == nullptr) return nullptr;
    if (pRoot->GetName() == strName) return pRoot;
    for (Node* pChild : pRoot->GetChildren())
        if (Node* pFound = FindShown(pChild, strName)) return pFound;
    return nullptr;
}

// The centre of the first node of that name in the running scene, or null when it is absent or hidden.
jfloatArray NodeCentre(JNIEnv* pEnv, jclass, jstring pName)
{
    Node* pNode = FindShown(Director::GetInstance().GetRunningScene(), ToString(pEnv, pName));
    for (const Node* p = pNode; p != nullptr; p = p->GetParent())
        if (!p->IsVisible()) return nullptr;
    if (pNode == nullptr) return nullptr;
    const Size sz = pNode->GetContentSize();
    return ToPixels(pEnv, {pNode->ConvertToWorldSpace(Vec2(sz.width * 0.5f, sz.height * 0.5f))});
}

Vec2 WorldOf(const Node* pNode)
{
    const Node* pParent = pNode->GetParent();
    return pParent != nullptr ? pParent->ConvertToWorldSpace(pNode->GetPosition()) : pNode->GetPosition();
}

// Where a finger picks up the arcade tray piece of nSlot: its rest point. Null without such a slot.
jfloatArray ArcadePickPoint(JNIEnv* pEnv, jclass, jint nSlot)
{
    const DataManager& data = DataManager::GetInstance();
    if (data.m_pButtomNode == nullptr || nSlot < 0 || nSlot >= static_cast<jint>(data.m_vecMoveBlock.size()))
        return nullptr;
    return ToPixels(pEnv, {data.m_pButtomNode->ConvertToWorldSpace(data.m_vecMoveBlock[nSlot].first.v2Home)});
}

// With the piece of nSlot just picked up at its rest point (lifted and enlarged, not yet moved): where the finger
// lets go so that the piece's first cell lands on board cell (nRow, nCol). Null without such a piece or cell.
jfloatArray ArcadeDropPoint(JNIEnv* pEnv, jclass, jint nSlot, jint nRow, jint nCol)
{
    const DataManager& data = DataManager::GetInstance();
    if (data.m_pButtomNode == nullptr || nSlot < 0 || nSlot >= static_cast<jint>(data.m_vecMoveBlock.size()) ||
        nRow < 0 || nRow >= static_cast<jint>(data.m_vecMapBlock.size()) || nCol < 0 ||
        nCol >= static_cast<jint>(data.m_vecMapBlock[nRow].size()) || data.m_vecMapBlock[nRow][nCol].pTop == nullptr)
        return nullptr;
    const Vec2 v2Down = data.m_pButtomNode->ConvertToWorldSpace(data.m_vecMoveBlock[nSlot].first.v2Home);
    for (const auto& vecRow : data.m_vecMoveBlock[nSlot].second)
        for (const tagBlockMoveData& cell : vecRow)
            if (cell.IsCell())
                return ToPixels(pEnv, {v2Down + (WorldOf(data.m_vecMapBlock[nRow][nCol].pTop) - WorldOf(cell.pBlock))});
    return nullptr;
}

jboolean BoardFilled(JNIEnv*, jclass, jint nRow, jint nCol)
{
    const DataManager& data = DataManager::GetInstance();
    if (nRow < 0 || nRow >= static_cast<jint>(data.m_vecMapBlock.size()) || nCol < 0 ||
        nCol >= static_cast<jint>(data.m_vecMapBlock[nRow].size()))
        return JNI_FALSE;
    return data.m_vecMapBlock[nRow][nCol].bFilled ? JNI_TRUE : JNI_FALSE;
}

jboolean TutorialRunning(JNIEnv*, jclass)
{
    return DataManager::GetInstance().m_bTutorial ? JNI_TRUE : JNI_FALSE;
}

jint SettingInt(JNIEnv* pEnv, jclass, jstring pKey, jint nDefault)
{
    return SettingsStore::GetInstance().GetIntegerForKey(ToString(pEnv, pKey), nDefault);
}

// The surface's pixel at (nX, nY) from the top-left, as 0xRRGGBBAA: what the last frame drew there.
jint Pixel(JNIEnv*, jclass, jint nX, jint nY)
{
    GLint arrViewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, arrViewport);
    unsigned char arr[4] = {};
    glReadPixels(nX, arrViewport[3] - 1 - nY, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, arr);
    return static_cast<jint>((static_cast<uint32_t>(arr[0]) << 24) | (static_cast<uint32_t>(arr[1]) << 16) |
                             (static_cast<uint32_t>(arr[2]) << 8) | arr[3]);
}

// A run that draws the same as the desktop host's with the same --seed and --today.
jboolean FixStart(JNIEnv* pEnv, jclass, jint nSeed, jstring pToday)
{
    Random::Seed(static_cast<uint32_t>(nSeed));
    LocalDate date;
    return LocalDate::Parse(ToString(pEnv, pToday), date) && LocalClock::SetToday(date) ? JNI_TRUE : JNI_FALSE;
}

// The open dialogs' kinds, as the state dump names them, joined by ','.
jstring Dialogs(JNIEnv* pEnv, jclass)
{
    std::string str;
    for (const auto& [pDialog, eKind] : UIManager::GetInstance().m_mapUI)
        str += (str.empty() ? "" : ",") + std::string(GetUITypeName(eKind));
    return pEnv->NewStringUTF(str.c_str());
}

// The sound as the player hears it: tracks sounding now (none while paused).
jint SoundingTracks(JNIEnv*, jclass)
{
    const AudioPlayer& audio = AudioPlayer::GetInstance();
    return audio.IsPaused() ? 0 : audio.GetPlayingCount();
}

// Nothing on the screen moves or waits for a timer: a picture taken now is the settled screen.
jboolean Quiet(JNIEnv*, jclass)
{
    const Embedding* pEmbedding = GetCreatedEmbedding();
    return pEmbedding != nullptr && pEmbedding->GetQuietSeconds() > 0.0 ? JNI_TRUE : JNI_FALSE;
}

// The current picture as a PNG: what the surface shows.
jboolean Capture(JNIEnv* pEnv, jclass, jstring pPath)
{
    Embedding* pEmbedding = GetCreatedEmbedding();
    std::vector<uint8_t> vecRgba;
    int nWidth = 0, nHeight = 0;
    if (pEmbedding == nullptr || !pEmbedding->Capture(vecRgba, nWidth, nHeight)) return JNI_FALSE;
    return PngWriter::WriteFile(ToString(pEnv, pPath), vecRgba.data(), nWidth, nHeight) ? JNI_TRUE : JNI_FALSE;
}

// The board cell of the solution where puzzle piece nPiece's first cell (row by row) lies, or null.
jintArray PuzzleSolutionCell(JNIEnv* pEnv, jclass, jint nPiece)
{
    const DataManager& data = DataManager::GetInstance();
    if (nPiece < 0 || nPiece >= static_cast<jint>(data.m_vecMoveBlock.size())) return nullptr;
    const std::string& strCode = data.m_vecMoveBlock[static_cast<size_t>(nPiece)].first.strCode;
    for (size_t r = 0; r < data.m_vecMapBlock.size(); ++r)
        for (size_t c = 0; c < data.m_vecMapBlock[r].size(); ++c)
            if (data.m_vecMapBlock[r][c].IsPlayable() && data.m_vecMapBlock[r][c].strCode == strCode)
            {
                const jint arr[2] = {static_cast<jint>(r), static_cast<jint>(c)};
                jintArray pOut = pEnv->NewIntArray(2);
                pEnv->SetIntArrayRegion(pOut, 0, 2, arr);
                return pOut;
            }
    return nullptr;
}

// Where a finger picks up puzzle piece nPiece in the tray (a cell centre that picks it and no other), or null.
jfloatArray PuzzlePickPoint(JNIEnv* pEnv, jclass, jint nPiece)
{
    const DataManager& data = DataManager::GetInstance();
    if (data.m_pButtomNode == nullptr || nPiece < 0 || nPiece >= static_cast<jint>(data.m_vecMoveBlock.size()))
        return nullptr;
    for (const auto& vecRow : data.m_vecMoveBlock[static_cast<size_t>(nPiece)].second)
        for (const tagBlockMoveData& cell : vecRow)
            if (cell.IsCell() && cell.pBlock != nullptr && data.FindPieceAt(cell.pBlock->GetPosition(), -1) == nPiece)
                return ToPixels(pEnv, {data.m_pButtomNode->ConvertToWorldSpace(cell.pBlock->GetPosition())});
    return nullptr;
}

// With puzzle piece nPiece just picked up at v2Down (pixels): where the finger lets go so that its first cell
// lands on board cell (nRow, nCol).
jfloatArray PuzzleDropPoint(JNIEnv* pEnv, jclass, jint nPiece, jfloat fDownX, jfloat fDownY, jint nRow, jint nCol)
{
    const DataManager& data = DataManager::GetInstance();
    if (nPiece < 0 || nPiece >= static_cast<jint>(data.m_vecMoveBlock.size()) || nRow < 0 ||
        nRow >= static_cast<jint>(data.m_vecMapBlock.size()) || nCol < 0 ||
        nCol >= static_cast<jint>(data.m_vecMapBlock[nRow].size()) || data.m_vecMapBlock[nRow][nCol].pTop == nullptr)
        return nullptr;
    const Director& director = Director::GetInstance();
    const float fScale = director.GetFrameScale();
    const Vec2 v2Down(fDownX / fScale, (director.GetFrameSize().height - fDownY) / fScale);
    for (const auto& vecRow : data.m_vecMoveBlock[static_cast<size_t>(nPiece)].second)
        for (const tagBlockMoveData& cell : vecRow)
            if (cell.IsCell() && cell.pBlock != nullptr)
                return ToPixels(pEnv, {v2Down + (WorldOf(data.m_vecMapBlock[nRow][nCol].pTop) - WorldOf(cell.pBlock))});
    return nullptr;
}

jboolean PieceShown(JNIEnv*, jclass, jint nSlot)
{
    const DataManager& data = DataManager::GetInstance();
    return nSlot >= 0 && nSlot < static_cast<jint>(data.m_vecMoveBlock.size()) &&
                   data.m_vecMoveBlock[static_cast<size_t>(nSlot)].first.bHasBlock
               ? JNI_TRUE
               : JNI_FALSE;
}

jboolean LevelComplete(JNIEnv*, jclass)
{
    return DataManager::GetInstance().m_bLevelComplete ? JNI_TRUE : JNI_FALSE;
}
} // namespace

// Called from the bridge harness's JNI_OnLoad: both harnesses live in one library.
bool RegisterSeamHarness(JNIEnv* pEnv)
{
    jclass pClass = pEnv->FindClass(kSeamHarnessClass);
    if (pClass == nullptr)
    {
        pEnv->ExceptionClear(); // the bridge test's class path has no seam harness
        return true;
    }
    const JNINativeMethod aMethods[] = {
        Native("makeEglCurrent", "(II)Ljava/lang/String;", MakeEglCurrent),
        Native("releaseEgl", "()V", ReleaseEgl),
        Native("prepareGame", "(Ljava/lang/String;Ljava/lang/String;)V", PrepareGame),
        Native("sceneName", "()Ljava/lang/String;", SceneName),
        Native("inTransition", "()Z", InTransition),
        Native("gameTime", "()D", GameTime),
        Native("nodeCentre", "(Ljava/lang/String;)[F", NodeCentre),
        Native("arcadePickPoint", "(I)[F", ArcadePickPoint),
        Native("arcadeDropPoint", "(III)[F", ArcadeDropPoint),
        Native("boardFilled", "(II)Z", BoardFilled),
        Native("tutorialRunning", "()Z", TutorialRunning),
        Native("settingInt", "(Ljava/lang/String;I)I", SettingInt),
        Native("pixel", "(II)I", Pixel),
        Native("fixStart", "(ILjava/lang/String;)Z", FixStart),
        Native("dialogs", "()Ljava/lang/String;", Dialogs),
        Native("soundingTracks", "()I", SoundingTracks),
        Native("quiet", "()Z", Quiet),
        Native("capture", "(Ljava/lang/String;)Z", Capture),
        Native("puzzleSolutionCell", "(I)[I", PuzzleSolutionCell),
        Native("puzzlePickPoint", "(I)[F", PuzzlePickPoint),
        Native("puzzleDropPoint", "(IFFII)[F", PuzzleDropPoint),
        Native("pieceShown", "(I)Z", PieceShown),
        Native("levelComplete", "()Z", LevelComplete),
    };
    const jint nCount = static_cast<jint>(sizeof aMethods / sizeof aMethods[0]);
    const bool bOk = pEnv->RegisterNatives(pClass, aMethods, nCount) == JNI_OK;
    pEnv->DeleteLocalRef(pClass);
    return bOk;
}
