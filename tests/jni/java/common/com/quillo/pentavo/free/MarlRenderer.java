package com.quillo.pentavo.free;

// The natives the app's GLSurfaceView renderer calls on its GL thread (the surface's callbacks and every frame),
// and those the activity queues onto that thread (touches, the back key, pause and resume).
public final class MarlRenderer {
    public static native void nativeOnSurfaceCreated();
    public static native void nativeOnSurfaceChanged(int width, int height);
    public static native void nativeOnDrawFrame();
    public static native void nativeTouchesBegin(int id, float x, float y);
    public static native void nativeTouchesMove(int id, float x, float y);
    public static native void nativeTouchesEnd(int id, float x, float y);
    public static native void nativeTouchesCancel(int id, float x, float y);
    public static native void nativeOnBackPressed();
    public static native void nativeOnPause();
    public static native void nativeOnResume();
    public static native void nativeOnDestroy();

    private MarlRenderer() {}
}
