package com.quillo.pentavo.jnitest;

// The seam test's natives in the harness library: the EGL work GLSurfaceView does for its GL thread, the game's
// folders, and read-only queries of the running game. Positions are surface pixels, origin top-left.
public final class SeamHarness {
    // Null when the context is current on the calling thread, else what failed.
    public static native String makeEglCurrent(int width, int height);
    public static native void releaseEgl();
    public static native void prepareGame(String assetsDir, String dataDir);
    public static native String sceneName();
    public static native boolean inTransition();
    public static native double gameTime();
    // {x, y}, or null when the node is absent or hidden.
    public static native float[] nodeCentre(String name);
    // {x, y} where a finger picks up the arcade tray piece of the slot.
    public static native float[] arcadePickPoint(int slot);
    // {x, y}, with that piece just picked up: where to let go so that its first cell lands on (row, col).
    public static native float[] arcadeDropPoint(int slot, int row, int col);
    public static native boolean boardFilled(int row, int col);
    public static native boolean tutorialRunning();
    public static native int settingInt(String key, int defaultValue);
    // 0xRRGGBBAA of the surface's pixel.
    public static native int pixel(int x, int y);
    // Seeds the game's random generator and fixes the local date ("YYYY-MM-DD"), as the desktop host's --seed
    // and --today do; false for a bad date.
    public static native boolean fixStart(int seed, String today);
    // The open dialogs' kinds, joined by ','.
    public static native String dialogs();
    // Tracks sounding now (0 while the sound is paused).
    public static native int soundingTracks();
    // Nothing moves or waits for a timer.
    public static native boolean quiet();
    // The current picture as a PNG file.
    public static native boolean capture(String path);
    // {row, col} of the board cell where the puzzle piece's first cell lies in the solution.
    public static native int[] puzzleSolutionCell(int piece);
    // {x, y} where a finger picks up the puzzle piece alone.
    public static native float[] puzzlePickPoint(int piece);
    // {x, y}, with the piece just picked up at (downX, downY): where to let go so that its first cell lands on
    // (row, col).
    public static native float[] puzzleDropPoint(int piece, float downX, float downY, int row, int col);
    public static native boolean pieceShown(int slot);
    public static native boolean levelComplete();

    private SeamHarness() {}
}
