package com.quillo.pentavo.jnitest;

import java.io.IOException;
import java.io.InputStream;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

// The app shell's host object, as an Android app would write it over its AssetManager, here over the asset tree
// packed into a zip the way an app packages its assets: the library asks it for files by name, and logs through
// it. The names of files it was asked for and the log lines are kept for the test.
public final class ZipAssets {
    private final ZipFile zip;
    public final List<String> reads = Collections.synchronizedList(new ArrayList<>());
    public final List<String> lines = Collections.synchronizedList(new ArrayList<>());

    public ZipAssets(String path) throws IOException { zip = new ZipFile(path); }

    // Called by the library (any thread).
    public boolean hasAsset(String name) {
        ZipEntry entry = zip.getEntry(name);
        return entry != null && !entry.isDirectory();
    }

    public byte[] readAsset(String name) {
        ZipEntry entry = zip.getEntry(name);
        if (entry == null || entry.isDirectory()) return null;
        reads.add(name);
        try (InputStream in = zip.getInputStream(entry)) {
            return in.readAllBytes();
        } catch (IOException e) {
            return null;
        }
    }

    public void log(int level, String tag, String message) {
        String line = "[" + (level <= 0 ? "debug" : level == 1 ? "info" : level == 2 ? "warn" : "error") + "] " + tag
                + ": " + message;
        lines.add(line);
        System.err.println("log " + line);
    }
}
