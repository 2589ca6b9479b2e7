/*
 * Turns the renderer's native calls into calls on the created application. All of them except
 * nativeOnDestroy fetch it through Seam and do nothing when it is null; the four touch natives
 * share SendTouch and differ only in the phase. The state kept between calls is g_tLastFrame,
 * which NextFrameSeconds updates on each drawn frame. Resume and destroy set it back to the
 * default time point, the mark for "no previous frame".
 */
#include "game/app/RendererEntry.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/Embedding.h"
#include "game/app/AppDelegate.h"

#include <algorithm>
#include <chrono>

namespace
{
constexpr const char* kTag = "main";
// Caps one step of game time: after a 2 s stall the next frame advances the game by 0.25 s only.
constexpr float kMaxFrameSeconds = 0.25f;

using Clock = std::chrono::steady_clock;
// When the last frame ran; empty after a start or a resume.
Clock::time_point g_tLastFrame;

// Returns null while there is no application, so callers must test the result. The warning flag is
// shared by all natives and never reset: only the first early call is named in the log.
Embedding* Seam(const char* szCall)
{
    Embedding* pEmbedding = GetCreatedEmbedding();
    static bool s_bWarned = false;
    if (pEmbedding == nullptr && !s_bWarned)
    {
        s_bWarned = true;
        LOG_WARN(kTag, "%s before nativeCreateApplication: no application to drive yet", szCall);
    }
    return pEmbedding;
}

float NextFrameSeconds()
{
    const Clock::time_point tNow = Clock::now();
    const bool bFirst = g_tLastFrame == Clock::time_point();
    // Without a previous frame this measures from the clock's epoch and means nothing; the bFirst
    // branch below discards it.
    const float fElapsed = std::chrono::duration<float>(tNow - g_tLastFrame).count();
    // Stored before either return, so the first frame also becomes the base for the second.
    g_tLastFrame = tNow;
    if (bFirst) return Director::GetInstance().GetAnimationInterval();
    return std::clamp(fElapsed, 0.0f, kMaxFrameSeconds);
}

void SendTouch(const char* szCall, jint nId, eTouchPhase ePhase, jfloat fX, jfloat fY)
{
    if (Embedding* pEmbedding = Seam(szCall)) pEmbedding->Touch(nId, ePhase, fX, fY);
}
} // namespace

extern "C"
{
    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeOnSurfaceCreated(JNIEnv*, jclass)
    {
        if (Embedding* pEmbedding = Seam("nativeOnSurfaceCreated")) pEmbedding->SurfaceCreated();
    }

    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeOnSurfaceChanged(JNIEnv*, jclass,
                                                                                           jint nWidth, jint nHeight)
    {
        if (Embedding* pEmbedding = Seam("nativeOnSurfaceChanged")) pEmbedding->SurfaceChanged(nWidth, nHeight, 1.0f);
    }

    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeOnDrawFrame(JNIEnv*, jclass)
    {
        // NextFrameSeconds runs only when there is an application, so draw calls before that do
        // not start the clock.
        if (Embedding* pEmbedding = Seam("nativeOnDrawFrame")) pEmbedding->Frame(NextFrameSeconds());
    }

    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeTouchesBegin(JNIEnv*, jclass, jint nId,
                                                                                       jfloat fX, jfloat fY)
    {
        SendTouch("nativeTouchesBegin", nId, eTouchPhaseBegan, fX, fY);
    }

    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeTouchesMove(JNIEnv*, jclass, jint nId,
                                                                                      jfloat fX, jfloat fY)
    {
        SendTouch("nativeTouchesMove", nId, eTouchPhaseMoved, fX, fY);
    }

    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeTouchesEnd(JNIEnv*, jclass, jint nId,
                                                                                     jfloat fX, jfloat fY)
    {
        SendTouch("nativeTouchesEnd", nId, eTouchPhaseEnded, fX, fY);
    }

    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeTouchesCancel(JNIEnv*, jclass, jint nId,
                                                                                        jfloat fX, jfloat fY)
    {
        SendTouch("nativeTouchesCancel", nId, eTouchPhaseCancelled, fX, fY);
    }

    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeOnBackPressed(JNIEnv*, jclass)
    {
        if (Embedding* pEmbedding = Seam("nativeOnBackPressed")) pEmbedding->KeyBack();
    }

    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeOnPause(JNIEnv*, jclass)
    {
        if (Embedding* pEmbedding = Seam("nativeOnPause")) pEmbedding->Background();
    }

    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeOnResume(JNIEnv*, jclass)
    {
        if (Embedding* pEmbedding = Seam("nativeOnResume")) pEmbedding->Foreground();
        // The time in the background is no game time.
        g_tLastFrame = Clock::time_point();
    }

    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeOnDestroy(JNIEnv*, jclass)
    {
        // Goes past Seam, so a destroy without an application logs no warning here. The reset
        // after it gives the next application a first frame of one interval instead of the time
        // since the old one's last frame.
        ReleaseCreatedApplication();
        g_tLastFrame = Clock::time_point();
    }
}
