#!/usr/bin/env python3
"""Start-up benchmark over several launches.

One launch gives one figure for the start-up and one for the single-thread pass, and both move with whatever
else the machine does; the median of several launches is the figure worth quoting.

    bench/startup/run_startup_bench.py [--runs N] [--host build/hosts/desktop/pentavo] [--window 720x1280]

Each launch starts the headless host on a fresh data directory (a first launch: the store is created) and runs
tests/scenario/shell_startup_bench.txt, whose `startup_bench` command prints the figures parsed here.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIGURES = {
    "startup": re.compile(r"start-up without the wait ([0-9.]+) ms"),
    "single": re.compile(r"decoded in ([0-9.]+) ms"),
    "ratio": re.compile(r"ratio: ([0-9.]+)"),
    "loading": re.compile(r"loading phase alone: ([0-9.]+)"),
}


def one_launch(host, window):
    with tempfile.TemporaryDirectory(prefix="pentavo-startup-") as data_dir:
        out = subprocess.run([host, "--headless", "--data-dir", data_dir, "--window", window, "--script",
                              os.path.join(ROOT, "tests/scenario/shell_startup_bench.txt")],
                             capture_output=True, text=True, check=False)
    if out.returncode != 0:
        sys.exit("launch failed (%d): %s" % (out.returncode, out.stderr.strip()[-400:]))
    figures = {}
    for name, pattern in FIGURES.items():
        match = pattern.search(out.stdout)
        if not match:
            sys.exit("no '%s' figure in the host's output:\n%s" % (name, out.stdout))
        figures[name] = float(match.group(1))
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--host", default=os.path.join(ROOT, "build/hosts/desktop/pentavo"))
    parser.add_argument("--window", default="720x1280")
    args = parser.parse_args()
    runs = [one_launch(args.host, args.window) for _ in range(max(1, args.runs))]
    for name in FIGURES:
        values = sorted(r[name] for r in runs)
        print("%-8s median %7.2f   min %7.2f   max %7.2f" % (name, statistics.median(values), values[0], values[-1]))
    print("(%d launches; startup and single in ms, ratio = startup / single, target <= 1.20)" % len(runs))


if __name__ == "__main__":
    main()
