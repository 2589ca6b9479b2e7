package com.quillo.pentavo.free;

import com.quillo.pentavo.jnitest.Harness;

import static com.quillo.pentavo.free.Recorder.*;

// The Java side with every method the native library calls; each records its arguments, and the queries answer
// numbers of their own (Recorder's) so the test can tell them apart.
public class MarlMarlAdSDK {
    public static native void videoOK();

    public static void on_FullScreen() { Recorder.record("on_FullScreen"); }
    public static void ShowBanner() { Recorder.record("ShowBanner"); }
    public static void HideBanner() { Recorder.record("HideBanner"); }
    public static void on_Exit() { Recorder.record("on_Exit"); }
    // Also notes what the settings store held when the request arrived.
    public static void on_Rate() { Recorder.record("on_Rate", Harness.getInt("CorvaneRate", -1)); }
    public static void on_Rank() { Recorder.record("on_Rank"); }
    public static void Set_RankValue(int value, int board) { Recorder.record("Set_RankValue", value, board); }
    public static void on_ShowIcon(float x, float y, float w, float h) { Recorder.record("on_ShowIcon", x, y, w, h); }
    public static void on_HideIconAd() { Recorder.record("on_HideIconAd"); }
    public static void on_ShowNativeAd(float a, float b, float c) { Recorder.record("on_ShowNativeAd", a, b, c); }
    public static void on_ShowNativeAd(float a, float b, float c, int slot) {
        Recorder.record("on_ShowNativeAd", a, b, c, slot);
    }
    public static void on_HideNativeAd() { Recorder.record("on_HideNativeAd"); }
    public static int hasVideo() { Recorder.record("hasVideo"); return VIDEO; }
    public static void play_Video() { Recorder.record("play_Video"); }
    public static void ShowGiftAd() { Recorder.record("ShowGiftAd"); }
    public static void ShowMoreAd() { Recorder.record("ShowMoreAd"); }
    public static int HasOffer() { Recorder.record("HasOffer"); return OFFER; }
    public static void ShowOffer() { Recorder.record("ShowOffer"); }
    public static void RunGameStart(int id) { Recorder.record("RunGameStart", id); }
    public static int SetUmengWin(int id, int outcome) {
        Recorder.record("SetUmengWin", id, outcome);
        return id * 10 + outcome;
    }
    public static void SetLevel(int level) { Recorder.record("SetLevel", level); }
    public static void on_ShowPauseDlgAd0() { Recorder.record("on_ShowPauseDlgAd0"); }
    public static void on_ShowPauseDlgAd1() { Recorder.record("on_ShowPauseDlgAd1"); }
    public static void on_ShowWinDlgAd0() { Recorder.record("on_ShowWinDlgAd0"); }
    public static void on_ShowWinDlgAd1() { Recorder.record("on_ShowWinDlgAd1"); }
    public static void on_ShowFailDlgAd0() { Recorder.record("on_ShowFailDlgAd0"); }
    public static void on_ShowFailDlgAd1() { Recorder.record("on_ShowFailDlgAd1"); }
    public static int hasIcon() { Recorder.record("hasIcon"); return ICON; }
    public static int hasNative(int slot) { Recorder.record("hasNative", slot); return NATIVE_BASE + slot; }
    public static int hasGif() { Recorder.record("hasGif"); return GIF; }
    public static int hasMore() { Recorder.record("hasMore"); return MORE; }
    public static void SetHomeShowInterstitial(int n) { Recorder.record("SetHomeShowInterstitial", n); }
}
