package com.quillo.pentavo.jnitest;

// The natives of the test harness library: set-up, inspection, and one native per bridge method, each calling
// the MarlAdSDK method of the same name inside libpentavo.so.
public final class Harness {
    public static native void setUp(String dataDir, float width, float height);
    public static native void tearDown();
    public static native void setPackCount(int packs);
    public static native void setInt(String key, int value);
    public static native int getInt(String key, int defaultValue);
    public static native String backendName();
    public static native String lastCall();
    public static native void setWaitingScene(boolean waiting);
    public static native boolean isSceneWaiting();
    public static native int rewardSummary();

    public static native void on_ShowFullScreen();
    public static native void showBanner();
    public static native void hideBanner();
    public static native void on_Exit();
    public static native void on_Rate();
    public static native void on_Rank();
    public static native void setRankValue(int value, int board);
    public static native void on_ShowIcon(float x, float y, float w, float h);
    public static native void on_HideIcon();
    public static native void on_ShowNativeAd(float a, float b, float c);
    public static native void on_ShowNativeAd(float a, float b, float c, int slot);
    public static native void on_HideNAtiveAd();
    public static native int hasVideo();
    public static native void playVideo();
    public static native void playGifAd();
    public static native void playMoreAd();
    public static native int hasOffer();
    public static native void showOffer();
    public static native void runGameStart(int id);
    public static native int setUmeng(int id, int outcome);
    public static native void setLevel();
    public static native void on_ShowPauseDlgAd0();
    public static native void on_ShowPauseDlgAd1();
    public static native void on_ShowWinDlgAd0();
    public static native void on_ShowWinDlgAd1();
    public static native void on_ShowFailDlgAd0();
    public static native void on_ShowFailDlgAd1();
    public static native int hasIcon();
    public static native int hasNative(int slot);
    public static native int hasGif();
    public static native int hasMore();
    public static native void setHomeShowInterstitial(int n);

    private Harness() {}
}
