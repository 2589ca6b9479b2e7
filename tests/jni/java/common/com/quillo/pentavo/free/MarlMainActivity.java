package com.quillo.pentavo.free;

// The activity's side of the leaderboard sign-in: the native library answers by sending both leaderboards.
public class MarlMainActivity {
    public native void MySignInSuccessd();
}
