#pragma once
// The way back from the app's Java part: the native functions its classes declare, exported under their JNI
// names so that a JVM binds them on its own, and JNI_OnLoad, which a JVM calls when it loads the library.
//
// Thread contract: both entry points change game state and scene nodes without any locking, exactly like a
// button callback. The Java side must therefore deliver them on the game's main thread (the thread that runs
// the frame loop), for example by queueing them onto it (on Android: GLSurfaceView.queueEvent, or whatever runs
// the engine's frames), never from its own user-interface or advert threads. The desktop services call them from
// a timer of the director, which is the main thread by construction.
//
// Both ignore their JNI arguments, so a native caller (the desktop services, tests) may pass null for them.

#include <jni.h>

extern "C"
{
    // Installs the JNI backend of the Java bridge with this VM. The app's class loader is kept along with it when
    // the bridge's Java class can be found at load time, so that threads the JVM did not start still find the app's
    // classes.
    JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* pVm, void* pReserved);

    // Declared by com.quillo.pentavo.free.MarlMarlAdSDK: a rewarded video was watched to the end.
    // VideoAdState::FinishState(true).
    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlMarlAdSDK_videoOK(JNIEnv* pEnv, jclass pClass);

    // Declared by com.quillo.pentavo.free.MarlMainActivity: the player signed in to the leaderboard service. Sends
    // the solved-level total to board 1, then the best arcade score to board 2.
    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlMainActivity_MySignInSuccessd(JNIEnv* pEnv, jobject pThis);

    // Declared by com.quillo.pentavo.free.MarlMainActivity as nativeSetHost(Object host, String filesDir): what
    // the phone gives the library, called in onCreate before nativeCreateApplication, on any thread. host reads
    // the app's packaged assets and writes the phone's log (engine/platform/JniHost.h names its methods);
    // filesDir is the app's files folder, where settings.db lives.
    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlMainActivity_nativeSetHost(JNIEnv* pEnv, jclass pClass,
                                                                                       jobject pHost,
                                                                                       jstring pFilesDir);
}
