package com.quillo.pentavo.free;

// An older Java side: most methods are missing, "hasNative" has another signature and "hasIcon" throws. The
// native library must skip what it cannot find and read every failed query as 0.
public class MarlMarlAdSDK {
    public static native void videoOK();

    public static void on_FullScreen() { Recorder.record("on_FullScreen"); }
    public static void RunGameStart(int id) { Recorder.record("RunGameStart", id); }
    public static void Set_RankValue(int value, int board) { Recorder.record("Set_RankValue", value, board); }
    // Same name as the native side asks for, but no slot parameter.
    public static int hasNative() { Recorder.record("hasNative"); return 1; }
    public static int hasIcon() {
        Recorder.record("hasIcon");
        throw new IllegalStateException("no icon advert network");
    }
    // "on_ShowIcon" with ints instead of floats.
    public static void on_ShowIcon(int x, int y, int w, int h) { Recorder.record("on_ShowIcon", x, y, w, h); }
}
