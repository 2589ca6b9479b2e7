package com.quillo.pentavo.free;

// The activity's side of the leaderboard sign-in: the native library answers by sending both leaderboards.
public class MarlMainActivity {
    // onCreate: the native application, which the renderer's natives then drive.
    public static native void nativeCreateApplication();
    public native void MySignInSuccessd();
}
