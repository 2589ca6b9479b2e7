package com.quillo.pentavo.free;

// The activity's side of the leaderboard sign-in: the native library answers by sending both leaderboards.
public class MarlMainActivity {
    // onCreate: the native application, which the renderer's natives then drive.
    public static native void nativeCreateApplication();
    // onCreate, before nativeCreateApplication: the object that reads the packaged assets and writes the log
    // (hasAsset, readAsset, log), and the app's files folder.
    public static native void nativeSetHost(Object host, String filesDir);
    public native void MySignInSuccessd();
}
