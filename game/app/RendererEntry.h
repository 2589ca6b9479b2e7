#pragma once
// The phone's app shell drives the game through these natives of com.quillo.pentavo.free.MarlRenderer, the
// GLSurfaceView renderer of the activity: its renderer thread calls them with the game's GL context current, and
// the activity queues touches, the back key, pause and resume onto that thread (GLSurfaceView.queueEvent), so
// every call arrives on the game's main thread. Each is one call of the embedding seam on the application that
// MarlMainActivity.nativeCreateApplication made; before that hook ran they log once and do nothing.
//
// Sizes and touch positions are the surface's pixels (the seam's pixel ratio is 1), origin top-left. A frame
// advances the game by the wall time since the previous frame (at most 0.25 s; the first one after a start or
// a resume by one frame interval). All JNI arguments but the numbers are ignored.

#include <jni.h>

extern "C"
{
    // onSurfaceCreated: the context is current; the renderer starts.
    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeOnSurfaceCreated(JNIEnv* pEnv,
                                                                                           jclass pClass);
    // onSurfaceChanged: the first size launches the game; later ones lay out the next scenes anew.
    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeOnSurfaceChanged(JNIEnv* pEnv,
                                                                                           jclass pClass,
                                                                                           jint nWidth, jint nHeight);
    // onDrawFrame: one frame, drawn into the surface (GLSurfaceView presents it).
    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeOnDrawFrame(JNIEnv* pEnv, jclass pClass);

    // MotionEvent's pointer ids and positions.
    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeTouchesBegin(JNIEnv* pEnv, jclass pClass,
                                                                                       jint nId, jfloat fX,
                                                                                       jfloat fY);
    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeTouchesMove(JNIEnv* pEnv, jclass pClass,
                                                                                      jint nId, jfloat fX, jfloat fY);
    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeTouchesEnd(JNIEnv* pEnv, jclass pClass,
                                                                                     jint nId, jfloat fX, jfloat fY);
    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeTouchesCancel(JNIEnv* pEnv,
                                                                                        jclass pClass, jint nId,
                                                                                        jfloat fX, jfloat fY);
    // The activity's onBackPressed.
    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeOnBackPressed(JNIEnv* pEnv,
                                                                                        jclass pClass);
    // The activity's onPause and onResume (after GLSurfaceView's own): background and foreground.
    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeOnPause(JNIEnv* pEnv, jclass pClass);
    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeOnResume(JNIEnv* pEnv, jclass pClass);
    // The activity's onDestroy, queued onto the GL thread while the context lives: the application goes
    // (ReleaseCreatedApplication); a later nativeCreateApplication starts anew.
    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlRenderer_nativeOnDestroy(JNIEnv* pEnv, jclass pClass);
}
