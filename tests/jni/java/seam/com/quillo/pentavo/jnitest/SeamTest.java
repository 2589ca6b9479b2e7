package com.quillo.pentavo.jnitest;

import com.quillo.pentavo.free.MarlMainActivity;
import com.quillo.pentavo.free.MarlRenderer;
import com.quillo.pentavo.free.Recorder;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;

// The game driven the way the phone's app shell drives it: a GL thread, like GLSurfaceView's, with an EGL
// pbuffer context current on it calls the renderer's natives (surface created and changed, then a frame after
// frame), and the test's main thread, like the activity's UI thread, queues touches, the back key, pause and
// resume onto it. It plays the first step of the arcade tutorial with touches.
// Arguments: libpentavo.so, the harness library, the asset root. Exit status 0 when every check held.
public final class SeamTest {
    static final int W = 720, H = 1280;

    static int checks = 0;
    static final List<String> failures = new ArrayList<>();
    static GLThread gl;

    static void check(boolean ok, String what) {
        ++checks;
        if (!ok) failures.add(what);
    }

    // Polls a query on the GL thread until it holds or the time is up.
    static boolean waitFor(String what, Callable<Boolean> condition, double seconds) throws Exception {
        long end = System.nanoTime() + (long) (seconds * 1e9);
        while (System.nanoTime() < end) {
            if (gl.call(condition)) return true;
            Thread.sleep(20);
        }
        check(false, what + " (not within " + seconds + " s)");
        return false;
    }

    static void sleep(long ms) throws InterruptedException { Thread.sleep(ms); }

    static void tap(float[] at) throws InterruptedException {
        gl.queueEvent(() -> MarlRenderer.nativeTouchesBegin(0, at[0], at[1]));
        sleep(50);
        gl.queueEvent(() -> MarlRenderer.nativeTouchesEnd(0, at[0], at[1]));
    }

    // The tray piece of the slot dragged so that its first cell lands on (row, col): the finger goes down on the
    // piece, and once it is lifted, moves to the drop point in a few steps, a frame or more apart, and lets go.
    static void dragPiece(int slot, int row, int col) throws Exception {
        final float[] down = gl.call(() -> SeamHarness.arcadePickPoint(slot));
        check(down != null, "tray slot " + slot + " has a piece");
        if (down == null) return;
        gl.queueEvent(() -> MarlRenderer.nativeTouchesBegin(0, down[0], down[1]));
        sleep(60);
        final float[] up = gl.call(() -> SeamHarness.arcadeDropPoint(slot, row, col));
        check(up != null, "board cell (" + row + ", " + col + ") exists");
        if (up == null) return;
        final int steps = 6;
        for (int i = 1; i <= steps; ++i) {
            final float f = (float) i / steps;
            final float x = down[0] + (up[0] - down[0]) * f, y = down[1] + (up[1] - down[1]) * f;
            gl.queueEvent(() -> MarlRenderer.nativeTouchesMove(0, x, y));
            sleep(30);
        }
        gl.queueEvent(() -> MarlRenderer.nativeTouchesEnd(0, up[0], up[1]));
    }

    static boolean inScene(String name) { return name.equals(SeamHarness.sceneName()) && !SeamHarness.inTransition(); }

    static List<String> javaCalls() throws Exception {
        return gl.call(() -> {
            List<String> names = new ArrayList<>();
            for (Recorder.Call call : Recorder.calls) names.add(call.name);
            return names;
        });
    }

    public static void main(String[] args) throws Exception {
        System.load(args[0]);
        System.load(args[1]);
        Path dataDir = Files.createTempDirectory("pentavo_seam_test");
        SeamHarness.prepareGame(args[2].endsWith("/") ? args[2] : args[2] + "/", dataDir.toString() + "/");
        // The activity's onCreate.
        MarlMainActivity.nativeCreateApplication();
        gl = new GLThread(W, H);
        gl.start();
        try {
            play();
        } finally {
            gl.running = false;
            gl.join(30000);
            // The bridge lets go of the JVM while this thread is still attached.
            Harness.tearDown();
        }
        System.out.println("seam test: " + checks + " checks, " + failures.size() + " failed");
        for (String f : failures) System.out.println("FAILED: " + f);
        System.exit(failures.isEmpty() && checks > 0 ? 0 : 1);
    }

    static void play() throws Exception {
        // The launch ran on the GL thread with the first size and asked the Java side for the start-up adverts.
        if (!waitFor("the loading scene gives way to the menu", () -> inScene("HelloWorld"), 60)) {
            check(gl.eglError == null, "EGL: " + gl.eglError);
            return;
        }
        List<String> calls = javaCalls();
        check(calls.size() >= 2 && calls.get(0).equals("on_FullScreen") && calls.get(1).equals("ShowBanner"),
              "the launch's first Java calls are the start-up adverts: " + calls);
        // The frames are drawn into the pbuffer: the menu's background is not the cleared black.
        int centre = gl.call(() -> SeamHarness.pixel(W / 2, H / 4));
        check((centre >>> 8) != 0, String.format("the menu is drawn (pixel 0x%08x)", centre));

        // The back key on the menu asks the Java side to leave the app.
        gl.queueEvent(MarlRenderer::nativeOnBackPressed);
        check(waitFor("the back key on the menu reaches on_Exit", () -> {
            for (Recorder.Call call : Recorder.calls) if (call.name.equals("on_Exit")) return true;
            return false;
        }, 5), "on_Exit");

        // Pause stops the game's time while frames go on; resume restarts it.
        gl.queueEvent(MarlRenderer::nativeOnPause);
        sleep(100);
        double paused = gl.call(SeamHarness::gameTime);
        int framesPaused = gl.frames;
        sleep(300);
        check(gl.call(SeamHarness::gameTime) == paused, "no game time passes between pause and resume");
        check(gl.frames > framesPaused, "the GL thread kept drawing frames while paused");
        gl.queueEvent(MarlRenderer::nativeOnResume);
        waitFor("game time moves again after resume", () -> SeamHarness.gameTime() > paused, 5);

        // The arcade button, touched where it is drawn: a fresh install starts the tutorial's first step.
        float[] arcade = gl.call(() -> SeamHarness.nodeCentre("btn_arcade"));
        check(arcade != null, "the menu shows btn_arcade");
        if (arcade == null) return;
        tap(arcade);
        if (!waitFor("the arcade scene opens", () -> inScene("GamePlaySingle"), 10)) return;
        check(gl.call(SeamHarness::tutorialRunning), "the arcade tutorial runs");
        check(gl.call(() -> SeamHarness.settingInt("arcade_tutorial_data", 0)) == 0,
              "the tutorial has no step done yet");

        // A free cell that is not marked refuses the piece.
        dragPiece(1, 6, 2);
        sleep(600);
        check(!gl.call(() -> SeamHarness.boardFilled(6, 2)), "an unmarked cell refuses the tutorial piece");
        check(gl.call(() -> SeamHarness.settingInt("arcade_tutorial_data", 0)) == 0, "the step is not done");

        // The marked cells take it: the first step is done and stored, and the tutorial goes on.
        dragPiece(1, 3, 2);
        waitFor("the first tutorial step is stored as done",
                () -> SeamHarness.settingInt("arcade_tutorial_data", -1) == 1, 10);
        check(gl.call(SeamHarness::tutorialRunning), "the tutorial goes on to its second step");
        check(gl.call(() -> inScene("GamePlaySingle")), "still in the arcade scene");
    }
}
