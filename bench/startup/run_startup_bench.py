#!/usr/bin/env python3
"""P2, the start-up benchmark over several launches.

    bench/startup/run_startup_bench.py [--runs N] [--host build/hosts/desktop/pentavo] [--window 720x1280]

Each launch starts the headless host on a fresh data directory (a first launch: the store is created) and runs
tests/scenario/shell_startup_bench.txt. The start-up is the process start, taken here on the monotonic clock just
before the exec and handed to the process in PENTAVO_EXEC_MONOTONIC_NS (so the dynamic loader's time counts), to
the end of the main menu's first drawn frame (glFinish), less the loading scene's fixed wait. In the same process
the `startup_bench` command then reads, unscrambles and decodes the same 158 pictures on one thread: each launch
gives both sides, so the two alternate launch by launch. The figures are the medians over the launches with their
min and max; the ratio is taken per launch.
"""
import argparse
import os
import re
import statistics
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIGURES = {
    "startup": re.compile(r"start-up without the wait ([0-9.]+) ms"),
    "single": re.compile(r"decoded in ([0-9.]+) ms"),
    "ratio": re.compile(r"ratio: ([0-9.]+)"),
    "host": re.compile(r"host before the launch ([0-9.]+) ms"),
    "launch": re.compile(r"launch steps to the loading scene ([0-9.]+) ms"),
    "loading": re.compile(r"loading phase ([0-9.]+) ms"),
    "menu_built": re.compile(r"menu built ([0-9.]+) ms"),
    "menu_drawn": re.compile(r"menu drawn ([0-9.]+) ms"),
}
START = re.compile(r"process start \(([a-z ]+)\)")


def one_launch(host, window):
    with tempfile.TemporaryDirectory(prefix="pentavo-startup-") as data_dir, \
            tempfile.TemporaryFile(mode="w+") as out, tempfile.TemporaryFile(mode="w+") as err:
        argv = [host, "--headless", "--data-dir", data_dir, "--window", window, "--script",
                os.path.join(ROOT, "tests/scenario/shell_startup_bench.txt")]
        env = dict(os.environ)
        env["PENTAVO_EXEC_MONOTONIC_NS"] = str(time.monotonic_ns())
        pid = os.posix_spawn(host, argv, env, file_actions=[(os.POSIX_SPAWN_DUP2, out.fileno(), 1),
                                                            (os.POSIX_SPAWN_DUP2, err.fileno(), 2)])
        _, status = os.waitpid(pid, 0)
        out.seek(0)
        err.seek(0)
        stdout, stderr = out.read(), err.read()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit("launch failed (%d): %s" % (code, stderr.strip()[-400:]))
    start = START.search(stdout)
    if not start or start.group(1) != "exec":
        sys.exit("the host did not take the exec as its start:\n%s" % stdout)
    figures = {}
    for name, pattern in FIGURES.items():
        match = pattern.search(stdout)
        if not match:
            sys.exit("no '%s' figure in the host's output:\n%s" % (name, stdout))
        figures[name] = float(match.group(1))
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--host", default=os.path.join(ROOT, "build/hosts/desktop/pentavo"))
    parser.add_argument("--window", default="720x1280")
    args = parser.parse_args()
    runs = [one_launch(args.host, args.window) for _ in range(max(5, args.runs))]
    for name in FIGURES:
        values = sorted(r[name] for r in runs)
        print("%-10s median %8.2f   min %8.2f   max %8.2f" % (name, statistics.median(values), values[0],
                                                              values[-1]))
    print("(%d launches, ms; start-up = exec to the menu's first drawn frame less the fixed wait: host + launch + "
          "loading + menu_built + menu_drawn; single = the same pictures decoded on one thread)" % len(runs))
    ratios = sorted(r["ratio"] for r in runs)
    print("ratio start-up / single thread: %.2f (%.2f-%.2f) (target <= 1.10)" % (statistics.median(ratios),
                                                                                ratios[0], ratios[-1]))


if __name__ == "__main__":
    main()
