package com.quillo.pentavo.jnitest;

import com.quillo.pentavo.free.MarlRenderer;

import java.util.concurrent.Callable;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.FutureTask;
import java.util.concurrent.TimeUnit;

// GLSurfaceView's GL thread, reduced to what the JVM tests need: an EGL pbuffer of the given size current on it,
// the surface's callbacks, the queue of events the UI thread hands over, and the frame loop.
final class GLThread extends Thread {
    final ConcurrentLinkedQueue<Runnable> queue = new ConcurrentLinkedQueue<>();
    final int width, height;
    volatile boolean running = true;
    volatile String eglError;
    volatile int frames;

    GLThread(int width, int height) {
        super("GLThread");
        this.width = width;
        this.height = height;
    }

    void queueEvent(Runnable event) { queue.add(event); }

    // Runs on the GL thread between two frames and waits for the answer.
    <T> T call(Callable<T> query) throws Exception {
        FutureTask<T> task = new FutureTask<>(query);
        queueEvent(task);
        return task.get(30, TimeUnit.SECONDS);
    }

    @Override
    public void run() {
        eglError = SeamHarness.makeEglCurrent(width, height);
        if (eglError != null) return;
        MarlRenderer.nativeOnSurfaceCreated();
        MarlRenderer.nativeOnSurfaceChanged(width, height);
        while (running) {
            for (Runnable event; (event = queue.poll()) != null;) event.run();
            MarlRenderer.nativeOnDrawFrame();
            ++frames;
            try {
                Thread.sleep(4);
            } catch (InterruptedException e) {
                break;
            }
        }
        for (Runnable event; (event = queue.poll()) != null;) event.run();
        // The activity's onDestroy while the context lives, then GLSurfaceView lets the context go.
        MarlRenderer.nativeOnDestroy();
        SeamHarness.releaseEgl();
    }
}
