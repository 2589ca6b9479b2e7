package com.quillo.pentavo.jnitest;

import com.quillo.pentavo.free.MarlMainActivity;
import com.quillo.pentavo.free.MarlMarlAdSDK;
import com.quillo.pentavo.free.Recorder;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.TreeSet;
import java.util.stream.Stream;

// A real JVM against libpentavo.so. Arguments: "full" or "partial" (which MarlMarlAdSDK is on the class path),
// the path of libpentavo.so, the path of the harness library. Exit status 0 when every check held.
public final class BridgeTest {
    // A screen that is not the design size, so fractions are not accidentally design-relative.
    static final float W = 720f, H = 1560f;
    // Progress the sign-in and "SetLevel" report: packs 1 and 2 have 5 and 2 solved levels.
    static final int SOLVED = 7, HIGH_SCORE = 4321, ARCADE_GAMES = 5;

    static int checks = 0;
    static final List<String> failures = new ArrayList<>();

    static void check(boolean ok, String what) {
        ++checks;
        if (!ok) failures.add(what);
    }

    static void checkEquals(Object expected, Object actual, String what) {
        check(expected.equals(actual), what + ": expected " + expected + ", got " + actual);
    }

    static boolean argsMatch(Object[] expected, Object[] actual) {
        if (expected.length != actual.length) return false;
        for (int i = 0; i < expected.length; ++i) {
            if (expected[i] instanceof Float && actual[i] instanceof Float) {
                if (Math.abs((Float) expected[i] - (Float) actual[i]) > 1e-6f) return false;
            } else if (!expected[i].equals(actual[i])) {
                return false;
            }
        }
        return true;
    }

    // Runs the action and checks that exactly one call reached Java, with this name and these arguments.
    static void expectOne(String what, Runnable action, String name, Object... args) {
        Recorder.calls.clear();
        action.run();
        if (Recorder.calls.size() != 1) {
            check(false, what + ": expected one call " + name + Arrays.toString(args) + ", got " + Recorder.calls);
            return;
        }
        Recorder.Call call = Recorder.calls.get(0);
        check(call.name.equals(name) && argsMatch(args, call.args),
              what + ": expected " + name + Arrays.toString(args) + ", got " + call);
    }

    // Runs the action and checks that nothing reached Java.
    static void expectNone(String what, Runnable action) {
        Recorder.calls.clear();
        action.run();
        check(Recorder.calls.isEmpty(), what + ": expected no Java call, got " + Recorder.calls);
    }

    static void prepare(Path dataDir) {
        Harness.setUp(dataDir.toString(), W, H);
        Harness.setPackCount(3);
        Harness.setInt("key_unlock_level_1_1", 6);
        Harness.setInt("key_unlock_level_1_2", 3);
        Harness.setInt("score_high", HIGH_SCORE);
        Harness.setInt("arcade_play_count", ARCADE_GAMES);
    }

    static void checkVideoAndSignIn() {
        // A watched video with nobody waiting: one hint straight into the stock (3 on a fresh install).
        checkEquals(3, Harness.getInt("hint_number", 3), "hints before any video");
        MarlMarlAdSDK.videoOK();
        checkEquals(4, Harness.getInt("hint_number", 3), "hints after a video with no scene waiting");
        // With a scene waiting, the scene gets the reward to show (and adds the hint itself).
        Harness.setWaitingScene(true);
        MarlMarlAdSDK.videoOK();
        checkEquals(111, Harness.rewardSummary(), "reward summary (count, amount, shown) for the waiting scene");
        checkEquals(4, Harness.getInt("hint_number", 3), "hints untouched while a scene takes the reward");
        check(!Harness.isSceneWaiting(), "the scene stops waiting once it has shown the reward");
        // The next one arrives after the scene let go: silent again.
        MarlMarlAdSDK.videoOK();
        checkEquals(5, Harness.getInt("hint_number", 3), "hints after a second video");
        checkEquals(111, Harness.rewardSummary(), "no second reward for a scene that stopped waiting");

        // Sign-in: solved levels to board 1, then the best arcade score to board 2.
        Recorder.calls.clear();
        new MarlMainActivity().MySignInSuccessd();
        checkEquals("[Set_RankValue(" + SOLVED + ", 1), Set_RankValue(" + HIGH_SCORE + ", 2)]",
                    Recorder.calls.toString(), "sign-in leaderboards");
    }

    static void runFull() {
        // Methods without arguments: the native name and the Java name it must reach.
        Object[][] plain = {
            {"on_ShowFullScreen", (Runnable) Harness::on_ShowFullScreen, "on_FullScreen"},
            {"showBanner", (Runnable) Harness::showBanner, "ShowBanner"},
            {"hideBanner", (Runnable) Harness::hideBanner, "HideBanner"},
            {"on_Exit", (Runnable) Harness::on_Exit, "on_Exit"},
            {"on_Rank", (Runnable) Harness::on_Rank, "on_Rank"},
            {"on_HideIcon", (Runnable) Harness::on_HideIcon, "on_HideIconAd"},
            {"on_HideNAtiveAd", (Runnable) Harness::on_HideNAtiveAd, "on_HideNativeAd"},
            {"playVideo", (Runnable) Harness::playVideo, "play_Video"},
            {"playGifAd", (Runnable) Harness::playGifAd, "ShowGiftAd"},
            {"playMoreAd", (Runnable) Harness::playMoreAd, "ShowMoreAd"},
            {"showOffer", (Runnable) Harness::showOffer, "ShowOffer"},
            {"on_ShowPauseDlgAd0", (Runnable) Harness::on_ShowPauseDlgAd0, "on_ShowPauseDlgAd0"},
            {"on_ShowPauseDlgAd1", (Runnable) Harness::on_ShowPauseDlgAd1, "on_ShowPauseDlgAd1"},
            {"on_ShowWinDlgAd0", (Runnable) Harness::on_ShowWinDlgAd0, "on_ShowWinDlgAd0"},
            {"on_ShowWinDlgAd1", (Runnable) Harness::on_ShowWinDlgAd1, "on_ShowWinDlgAd1"},
            {"on_ShowFailDlgAd0", (Runnable) Harness::on_ShowFailDlgAd0, "on_ShowFailDlgAd0"},
            {"on_ShowFailDlgAd1", (Runnable) Harness::on_ShowFailDlgAd1, "on_ShowFailDlgAd1"},
        };
        TreeSet<String> reached = new TreeSet<>();
        for (Object[] row : plain) {
            expectOne((String) row[0], (Runnable) row[1], (String) row[2]);
            reached.add((String) row[2]);
        }

        // Arguments, and positions as fractions of the visible size.
        expectOne("setRankValue", () -> Harness.setRankValue(77, 2), "Set_RankValue", 77, 2);
        expectOne("on_ShowIcon", () -> Harness.on_ShowIcon(W / 2, H / 4, W / 10, H / 20), "on_ShowIcon", 0.5f,
                  0.25f, 0.1f, 0.05f);
        expectOne("on_ShowNativeAd(3)", () -> Harness.on_ShowNativeAd(W * 0.9f, H * 0.3f, 0f), "on_ShowNativeAd",
                  0.9f, 0.3f, 0f);
        expectOne("on_ShowNativeAd(4)", () -> Harness.on_ShowNativeAd(W * 0.8f, H * 0.625f, 0f, 3),
                  "on_ShowNativeAd", 0.8f, 0.625f, 0f, 3);
        expectOne("runGameStart", () -> Harness.runGameStart(205), "RunGameStart", 205);
        expectOne("setHomeShowInterstitial", () -> Harness.setHomeShowInterstitial(4), "SetHomeShowInterstitial", 4);
        expectOne("setLevel", Harness::setLevel, "SetLevel", ARCADE_GAMES + SOLVED);
        reached.addAll(List.of("Set_RankValue", "on_ShowIcon", "on_ShowNativeAd", "RunGameStart",
                               "SetHomeShowInterstitial", "SetLevel"));

        // Queries answer what Java answered.
        int[] answer = new int[1];
        Object[][] queries = {
            {"hasVideo", (Runnable) () -> answer[0] = Harness.hasVideo(), "hasVideo", Recorder.VIDEO},
            {"hasOffer", (Runnable) () -> answer[0] = Harness.hasOffer(), "HasOffer", Recorder.OFFER},
            {"hasIcon", (Runnable) () -> answer[0] = Harness.hasIcon(), "hasIcon", Recorder.ICON},
            {"hasGif", (Runnable) () -> answer[0] = Harness.hasGif(), "hasGif", Recorder.GIF},
            {"hasMore", (Runnable) () -> answer[0] = Harness.hasMore(), "hasMore", Recorder.MORE},
        };
        for (Object[] row : queries) {
            expectOne((String) row[0], (Runnable) row[1], (String) row[2]);
            checkEquals(row[3], answer[0], row[0] + " result");
            reached.add((String) row[2]);
        }
        expectOne("hasNative", () -> answer[0] = Harness.hasNative(4), "hasNative", 4);
        checkEquals(Recorder.NATIVE_BASE + 4, answer[0], "hasNative result");
        expectOne("setUmeng", () -> answer[0] = Harness.setUmeng(205, 1), "SetUmengWin", 205, 1);
        checkEquals(2051, answer[0], "setUmeng result");
        reached.addAll(List.of("hasNative", "SetUmengWin"));

        // The rate request: "CorvaneRate" is 1 before Java hears of it, and stays 1.
        checkEquals(0, Harness.getInt("CorvaneRate", 0), "CorvaneRate before any rate request");
        expectOne("on_Rate", Harness::on_Rate, "on_Rate", 1);
        expectOne("on_Rate again", Harness::on_Rate, "on_Rate", 1);
        checkEquals(1, Harness.getInt("CorvaneRate", 0), "CorvaneRate after two rate requests");
        reached.add("on_Rate");

        // Every static method of the Java class was reached by some native method.
        TreeSet<String> declared = new TreeSet<>();
        for (java.lang.reflect.Method m : MarlMarlAdSDK.class.getDeclaredMethods())
            if (!java.lang.reflect.Modifier.isNative(m.getModifiers())) declared.add(m.getName());
        checkEquals(declared, reached, "Java methods reached");
        checkEquals(31, declared.size(), "Java methods of the table (by name)");

        checkVideoAndSignIn();
    }

    static void runPartial() {
        // What exists still works.
        expectOne("on_ShowFullScreen", Harness::on_ShowFullScreen, "on_FullScreen");
        expectOne("runGameStart", () -> Harness.runGameStart(3), "RunGameStart", 3);
        // Missing methods are skipped and their queries answer 0.
        int[] answer = new int[1];
        Object[][] missing = {
            {"hasVideo", (Runnable) () -> answer[0] = Harness.hasVideo(), "hasVideo ()I missing 0"},
            {"hasOffer", (Runnable) () -> answer[0] = Harness.hasOffer(), "HasOffer ()I missing 0"},
            {"hasGif", (Runnable) () -> answer[0] = Harness.hasGif(), "hasGif ()I missing 0"},
            {"hasMore", (Runnable) () -> answer[0] = Harness.hasMore(), "hasMore ()I missing 0"},
            {"setUmeng", (Runnable) () -> answer[0] = Harness.setUmeng(1, 1), "SetUmengWin (II)I missing 0"},
            // Same name, other signature: not the method asked for.
            {"hasNative", (Runnable) () -> answer[0] = Harness.hasNative(2), "hasNative (I)I missing 0"},
        };
        for (Object[] row : missing) {
            answer[0] = -1;
            expectNone((String) row[0], (Runnable) row[1]);
            checkEquals(0, answer[0], row[0] + " result without the method");
            checkEquals(row[2], Harness.lastCall(), row[0] + " in the bridge's record");
        }
        expectNone("on_ShowIcon with int parameters on the Java side",
                   () -> Harness.on_ShowIcon(W / 2, H / 4, W / 10, H / 20));
        expectNone("playVideo", Harness::playVideo);
        expectNone("on_Exit", Harness::on_Exit);
        expectNone("setLevel", Harness::setLevel);
        // The rate request is remembered even when Java has no rating page.
        expectNone("on_Rate", Harness::on_Rate);
        checkEquals(1, Harness.getInt("CorvaneRate", 0), "CorvaneRate without a Java on_Rate");
        // A Java method that throws answers 0, and the exception does not leak into the JVM.
        expectOne("hasIcon (throws)", () -> answer[0] = Harness.hasIcon(), "hasIcon");
        checkEquals(0, answer[0], "hasIcon result when Java throws");

        checkVideoAndSignIn();
    }

    public static void main(String[] args) throws IOException {
        if (args.length != 3 || !(args[0].equals("full") || args[0].equals("partial"))) {
            System.err.println("usage: BridgeTest full|partial LIBPENTAVO LIBHARNESS");
            System.exit(2);
        }
        System.load(args[1]); // JNI_OnLoad installs the JNI backend
        System.load(args[2]);
        Path dataDir = Files.createTempDirectory("pentavo-jni-");
        try {
            prepare(dataDir);
            checkEquals("jni", Harness.backendName(), "bridge backend after loading the library");
            if (args[0].equals("full"))
                runFull();
            else
                runPartial();
        } finally {
            Harness.tearDown();
            try (Stream<Path> paths = Files.walk(dataDir)) {
                paths.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
            }
        }
        for (String failure : failures) System.err.println("FAIL " + failure);
        System.out.println("BridgeTest " + args[0] + ": " + (checks - failures.size()) + " of " + checks
                           + " checks passed");
        System.exit(failures.isEmpty() ? 0 : 1);
    }
}
