package com.quillo.pentavo.free;

import java.util.ArrayList;
import java.util.List;

// What the test's MarlMarlAdSDK received, in order.
public final class Recorder {
    // What the full Java side answers to each query, so the test can tell the answers apart.
    public static final int VIDEO = 11, OFFER = 12, ICON = 13, GIF = 14, MORE = 15, NATIVE_BASE = 100;

    public static final class Call {
        public final String name;
        public final Object[] args;

        Call(String name, Object[] args) {
            this.name = name;
            this.args = args;
        }

        @Override
        public String toString() {
            StringBuilder sb = new StringBuilder(name).append('(');
            for (int i = 0; i < args.length; ++i) {
                if (i > 0) sb.append(", ");
                sb.append(args[i]);
            }
            return sb.append(')').toString();
        }
    }

    public static final List<Call> calls = new ArrayList<>();

    public static void record(String name, Object... args) {
        calls.add(new Call(name, args));
    }

    private Recorder() {}
}
