#pragma once
// The native side of the app's Java part: adverts, rewarded videos, the rating page, the leaderboard, analytics
// and leaving the app all live in Java, behind static methods of one Java class. Each method here forwards to one
// of them, through the Java bridge (engine/platform/JavaBridge.h), with the exact method name and JNI signature the
// Java side provides; queries return its int.
//
// Nothing is decided here about adverts: the game asks at its own moments and the Java side does what it likes.
// Screen positions are sent as fractions of the visible size at the moment of the call (origin bottom-left), so
// the Java side never needs to know the design resolution.
//
// A Java method that is missing (no Java part at all, an older Java part, a signature that changed) is skipped:
// a void call does nothing and a query answers 0, read by the game as "no video / no advert ready".
//
// Main thread only, like every other part of the game. The way back (a watched video, a leaderboard sign-in) is
// the two exported entry points in JniEntry.h.

// The slash-separated Java class that holds every method called from here.
extern const char* const strPackNameSDK;

// Advert slots of "hasNative" / "on_ShowNativeAd".
constexpr int kNativeSlotPause = 2;
constexpr int kNativeSlotComplete = 3;
constexpr int kNativeSlotSettle = 4; // what the arcade result dialog asks "hasNative" with

// Leaderboards of "Set_RankValue".
constexpr int kRankBoardSolvedLevels = 1;
constexpr int kRankBoardArcadeScore = 2;

// The settings key that records that a rate request was sent at least once.
constexpr const char* kKeyCorvaneRate = "CorvaneRate";

class MarlAdSDK
{
public:
    MarlAdSDK() = delete;

    // --- Start-up adverts ------------------------------------------------------------------------------------
    static void on_ShowFullScreen(); // "on_FullScreen" ()V
    static void showBanner();        // "ShowBanner" ()V
    static void hideBanner();        // "HideBanner" ()V

    // --- Leaving, rating, leaderboard -----------------------------------------------------------------------
    static void on_Exit(); // "on_Exit" ()V: the Java side decides whether the app closes
    // "on_Rate" ()V. Before the call, "CorvaneRate" is set to 1 the first time.
    static void on_Rate();
    static void on_Rank();                            // "on_Rank" ()V
    static void setRankValue(int nValue, int nBoard); // "Set_RankValue" (II)V, boards above

    // --- Icon and native adverts (positions in world units, sent as fractions) --------------------------------
    // "on_ShowIcon" (FFFF)V with x / W, y / H, w / W, h / H.
    static void on_ShowIcon(float fX, float fY, float fW, float fH);
    static void on_HideIcon(); // "on_HideIconAd" ()V
    // "on_ShowNativeAd" (FFF)V with a / W, b / H, c / H.
    static void on_ShowNativeAd(float fA, float fB, float fC);
    // "on_ShowNativeAd" (FFFI)V with a / W, b / H, c / H, slot. a: width of the dialog's advert frame; b: world y
    // of the frame plus half its height; c: 0.
    static void on_ShowNativeAd(float fA, float fB, float fC, int nSlot);
    static void on_HideNAtiveAd(); // "on_HideNativeAd" ()V

    // --- Rewarded video and other adverts ---------------------------------------------------------------------
    static int hasVideo();           // "hasVideo" ()I: non-zero when a rewarded video is ready
    static void playVideo();         // "play_Video" ()V: the result comes back through the videoOK entry point
    static void playGifAd();         // "ShowGiftAd" ()V
    static void playMoreAd();        // "ShowMoreAd" ()V
    static int hasOffer();           // "HasOffer" ()I
    static void showOffer();         // "ShowOffer" ()V
    static int hasIcon();            // "hasIcon" ()I: 1 when an icon advert is ready
    static int hasNative(int nSlot); // "hasNative" (I)I: 1 when a native advert for the slot is ready
    static int hasGif();             // "hasGif" ()I
    static int hasMore();            // "hasMore" ()I
    static void setHomeShowInterstitial(int n); // "SetHomeShowInterstitial" (I)V

    // --- Analytics ----------------------------------------------------------------------------------------------
    // "RunGameStart" (I)V: 0 for arcade, the level id (pack - 1) * 200 + level for puzzle.
    static void runGameStart(int nId);
    // "SetUmengWin" (II)I: outcome 1 solved / game ended, 0 replayed or left.
    static int setUmeng(int nId, int nOutcome);
    // "SetLevel" (I)V with the arcade play count plus the solved-level total.
    static void setLevel();

    // --- Dialog advert moments -----------------------------------------------------------------------------------
    static void on_ShowPauseDlgAd0(); // "on_ShowPauseDlgAd0" ()V: the pause dialog is built
    static void on_ShowPauseDlgAd1(); // "on_ShowPauseDlgAd1" ()V: its buttons have popped in
    static void on_ShowWinDlgAd0();   // "on_ShowWinDlgAd0" ()V
    static void on_ShowWinDlgAd1();   // "on_ShowWinDlgAd1" ()V
    static void on_ShowFailDlgAd0();  // "on_ShowFailDlgAd0" ()V
    static void on_ShowFailDlgAd1();  // "on_ShowFailDlgAd1" ()V

    // The level id reported to the Java side: each pack owns a block of 200 ids.
    static int LevelId(int nPack, int nLevel) { return (nPack - 1) * 200 + nLevel; }
};
