package com.quillo.pentavo.jnitest;

import com.quillo.pentavo.free.MarlMainActivity;
import com.quillo.pentavo.free.MarlRenderer;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;

// The phone's library played the way its app shell plays it: onCreate hands the library its host object (the
// packaged assets, here a zip, and the log) and its files folder, then creates the application; a GL thread with
// an EGL pbuffer current on it, like GLSurfaceView's, calls the renderer's natives frame after frame; the main
// thread, like the UI thread, queues touches, the back key, pause and resume onto it.
//
//   AppTest PHASE WIDTH HEIGHT HARNESS ASSETS.ZIP DATA_DIR OUT_DIR SEED TODAY
// PHASE first: a fresh install on day TODAY: loading, menu, the arcade tutorial's three steps and a normal drop,
//   the pause dialog by the back key, background and foreground (the sound stops and comes back); the board is
//   written to OUT_DIR/board.txt and the process kills itself (SIGKILL), as a phone ends an app.
// PHASE second: the next day on that folder: loading, the daily gift, menu; the arcade board as it was killed;
//   the pause dialog's menu button; the puzzle tutorial's level played to its level-complete dialog.
// PHASE menu: the settled main menu captured into OUT_DIR/menu.png.
// libpentavo.so itself is loaded by name from java.library.path, as System.loadLibrary does on a phone.
// Exit status 0 when every check held.
public final class AppTest {
    static int width, height;

    static int checks = 0;
    static final List<String> failures = new ArrayList<>();
    static GLThread gl;

    static void check(boolean ok, String what) {
        ++checks;
        if (!ok) {
            failures.add(what);
            System.out.println("FAILED: " + what);
        }
    }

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

    static boolean inScene(String name) { return name.equals(SeamHarness.sceneName()) && !SeamHarness.inTransition(); }

    static boolean tapNode(String name) throws Exception {
        final float[] at = gl.call(() -> SeamHarness.nodeCentre(name));
        check(at != null, "a visible " + name);
        if (at == null) return false;
        gl.queueEvent(() -> MarlRenderer.nativeTouchesBegin(0, at[0], at[1]));
        sleep(50);
        gl.queueEvent(() -> MarlRenderer.nativeTouchesEnd(0, at[0], at[1]));
        return true;
    }

    // A finger goes down at `down`; once the piece is lifted, it moves to where `target` says in a few steps, a
    // frame or more apart, and lets go.
    static void drag(float[] down, Callable<float[]> target, String what) throws Exception {
        gl.queueEvent(() -> MarlRenderer.nativeTouchesBegin(0, down[0], down[1]));
        sleep(60);
        final float[] up = gl.call(target);
        check(up != null, what);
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

    static void dropArcade(int slot, int row, int col) throws Exception {
        final float[] down = gl.call(() -> SeamHarness.arcadePickPoint(slot));
        check(down != null, "tray slot " + slot + " has a piece");
        if (down == null) return;
        drag(down, () -> SeamHarness.arcadeDropPoint(slot, row, col), "board cell (" + row + ", " + col + ") exists");
    }

    static String board() throws Exception {
        return gl.call(() -> {
            StringBuilder sb = new StringBuilder();
            for (int r = 0; r < 9; ++r)
                for (int c = 0; c < 9; ++c)
                    if (SeamHarness.boardFilled(r, c)) sb.append(r).append(',').append(c).append(' ');
            return sb.toString().trim();
        });
    }

    // On the GL thread (inside a waitFor condition).
    static boolean dialogOpen(String kind) {
        return (',' + SeamHarness.dialogs() + ',').contains(',' + kind + ',');
    }

    public static void main(String[] args) throws Exception {
        String phase = args[0];
        width = Integer.parseInt(args[1]);
        height = Integer.parseInt(args[2]);
        System.loadLibrary("pentavo");
        System.load(args[3]);
        ZipAssets assets = new ZipAssets(args[4]);
        Path dataDir = Path.of(args[5]), outDir = Path.of(args[6]);
        Files.createDirectories(dataDir);
        Files.createDirectories(outDir);
        check(SeamHarness.fixStart(Integer.parseInt(args[7]), args[8]), "the date " + args[8] + " is taken");
        // The activity's onCreate.
        MarlMainActivity.nativeSetHost(assets, dataDir.toString());
        MarlMainActivity.nativeCreateApplication();
        gl = new GLThread(width, height);
        gl.start();
        try {
            if (waitFor("the loading scene runs", () -> inScene("Loading") || inScene("HelloWorld"), 30)) {
                switch (phase) {
                    case "first": first(outDir); break;
                    case "second": second(outDir); break;
                    case "menu": menu(outDir); break;
                    default: check(false, "unknown phase " + phase);
                }
            } else {
                check(gl.eglError == null, "EGL: " + gl.eglError);
            }
        } catch (Exception e) {
            check(false, "the run threw " + e);
            e.printStackTrace();
        }
        try {
            // Everything came from the zip and every line went to the host's log.
            check(assets.reads.contains("res/csb/start.csb"), "the layouts are read from the zip");
            check(assets.reads.stream().anyMatch(n -> n.startsWith("res/block/") && n.endsWith(".png")),
                  "the pictures are read from the zip");
            check(assets.reads.stream().anyMatch(n -> n.endsWith(".ogg")), "the sounds are read from the zip");
            check(!assets.lines.isEmpty(), "the library logs through the host");
            check(Files.exists(dataDir.resolve("settings.db")), "settings.db is in the files folder");
        } finally {
            System.out.println("app test " + phase + " " + width + "x" + height + ": " + checks + " checks, "
                               + failures.size() + " failed");
            System.out.flush();
            if (phase.equals("first") && failures.isEmpty()) {
                // Killed, as a phone ends an app: no onDestroy, no flush beyond what the game did itself.
                new ProcessBuilder("kill", "-KILL", Long.toString(ProcessHandle.current().pid())).start().waitFor();
                Thread.sleep(30000);
            }
            gl.running = false;
            gl.join(30000);
            Harness.tearDown();
        }
        System.exit(failures.isEmpty() && checks > 0 ? 0 : 1);
    }

    static void first(Path outDir) throws Exception {
        if (!waitFor("a fresh install reaches the menu with no gift", () -> inScene("HelloWorld"), 60)) return;
        check(gl.call(SeamHarness::dialogs).isEmpty(), "no dialog on the install day");
        waitFor("the menu music plays", () -> SeamHarness.soundingTracks() > 0, 10);
        tapNode("btn_arcade");
        if (!waitFor("the arcade scene opens", () -> inScene("GamePlaySingle"), 10)) return;
        check(gl.call(SeamHarness::tutorialRunning), "the arcade tutorial runs");
        // The tutorial's three guided drops, each stored as a step.
        final int[][] steps = {{3, 2}, {3, 4}, {2, 4}};
        for (int i = 0; i < steps.length; ++i) {
            final int done = i + 1;
            waitFor("the tutorial piece of step " + done + " is in the tray", () -> SeamHarness.pieceShown(1), 10);
            sleep(1000);
            dropArcade(1, steps[i][0], steps[i][1]);
            if (!waitFor("tutorial step " + done + " is stored",
                         () -> SeamHarness.settingInt("arcade_tutorial_data", -1) == done, 10))
                return;
        }
        waitFor("the tutorial ends in a normal game with a full tray", () -> !SeamHarness.tutorialRunning()
                && SeamHarness.pieceShown(0) && SeamHarness.pieceShown(1) && SeamHarness.pieceShown(2), 10);
        // A normal drop in the middle of the empty board.
        dropArcade(0, 4, 4);
        waitFor("the normal drop fills its cell", () -> SeamHarness.boardFilled(4, 4), 10);
        sleep(1000);
        // The back key opens the pause dialog, and again closes it.
        gl.queueEvent(MarlRenderer::nativeOnBackPressed);
        waitFor("the back key opens the pause dialog", () -> dialogOpen("eUIPause"), 5);
        sleep(1200);
        gl.queueEvent(MarlRenderer::nativeOnBackPressed);
        waitFor("the back key closes the pause dialog", () -> !dialogOpen("eUIPause"), 5);
        sleep(800);
        // Background: the sound stops; foreground: it comes back.
        waitFor("sound plays in the arcade scene", () -> SeamHarness.soundingTracks() > 0, 5);
        gl.queueEvent(MarlRenderer::nativeOnPause);
        waitFor("the sound stops in the background", () -> SeamHarness.soundingTracks() == 0, 5);
        gl.queueEvent(MarlRenderer::nativeOnResume);
        waitFor("the sound comes back in the foreground", () -> SeamHarness.soundingTracks() > 0, 5);
        String cells = board();
        check(cells.contains("4,4"), "the board holds the dropped piece: " + cells);
        Files.writeString(outDir.resolve("board.txt"), cells);
    }

    static void second(Path outDir) throws Exception {
        if (!waitFor("the daily gift opens over the loading screen", () -> dialogOpen("eUIGift"), 60)) return;
        sleep(1500);
        tapNode("btOk");
        if (!waitFor("the gift's OK goes on to the menu", () -> inScene("HelloWorld") && !dialogOpen("eUIGift"), 10))
            return;
        check(gl.call(() -> SeamHarness.settingInt("key_data", 0)) == 1, "the first gift day is taken");
        // The board the killed game had.
        tapNode("btn_arcade");
        if (!waitFor("the arcade scene opens", () -> inScene("GamePlaySingle"), 10)) return;
        sleep(500);
        String expected = Files.readString(outDir.resolve("board.txt")).trim();
        check(board().equals(expected), "the board is resumed as it was killed: " + board() + " / " + expected);
        gl.queueEvent(MarlRenderer::nativeOnBackPressed);
        waitFor("the back key opens the pause dialog", () -> dialogOpen("eUIPause"), 5);
        sleep(1200);
        tapNode("btn_menu");
        if (!waitFor("the pause dialog's menu button goes to the menu", () -> inScene("HelloWorld"), 10)) return;
        // A fresh install's puzzle button opens the tutorial level; each piece onto its cells of the solution.
        tapNode("btn_puzzle");
        if (!waitFor("the puzzle tutorial level opens", () -> inScene("GamePlay"), 10)) return;
        sleep(500);
        for (int piece = 0; piece < 3; ++piece) {
            final int p = piece;
            final int[] cell = gl.call(() -> SeamHarness.puzzleSolutionCell(p));
            final float[] down = gl.call(() -> SeamHarness.puzzlePickPoint(p));
            check(cell != null && down != null, "puzzle piece " + p + " has a place and a pick point");
            if (cell == null || down == null) return;
            drag(down, () -> SeamHarness.puzzleDropPoint(p, down[0], down[1], cell[0], cell[1]),
                 "puzzle piece " + p + " is picked up");
            sleep(800);
        }
        waitFor("the level is solved", SeamHarness::levelComplete, 10);
        waitFor("the level-complete dialog opens", () -> dialogOpen("eUIComplete"), 10);
    }

    static void menu(Path outDir) throws Exception {
        if (!waitFor("the menu comes and settles", () -> inScene("HelloWorld") && SeamHarness.quiet(), 60)) return;
        check(gl.call(() -> SeamHarness.capture(outDir.resolve("menu.png").toString())), "the menu is captured");
    }
}
