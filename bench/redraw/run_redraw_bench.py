#!/usr/bin/env python3
"""Redraw-on-change benchmark: what a still screen costs, drawing only changed frames against drawing every frame.

    bench/redraw/run_redraw_bench.py [--seconds 10] [--modes windowed,headless] [--host build/hosts/desktop/pentavo]

For each screen a player waits on (the main menu, the level selection, a puzzle level with no hint showing, the
pause dialog, an arcade game between moves) the host is started on prepared settings, a script brings it to the
screen, and `--bench-redraw S` then runs it in real time for S seconds with redraw on change and S seconds drawing
every frame, switched second by second in the order on, always, always, on, on, ... in the same process. The host
prints the main thread's CPU time per second, the whole process's (the GL driver's threads included) and the
frames ticked and drawn per second of each side. Windowed runs use a window on an Xvfb server started here (the
machine's software GL draws it); headless runs draw into the offscreen driver's surface.

With redraw on change a still screen is slept through: the loop wakes for input, for the game's next timer, or
after a quarter of a second, and then runs the ticks that fell due (so both sides tick 60 times a second). What
is left of the process figure is mostly the menu music: OpenAL Soft's mixer thread and the audio player's streaming
thread, which wakes five times a second to decode the next quarter second.

The animating screens (the line clearing of a full board, the daily gift opening) are measured in frames: a
headless script counts the frames drawn during the animation on both sides; they must be the same.

Target: on every still screen, the main thread's CPU time with redraw on change at most 5% of drawing every frame.

The web side (--web; tests/web/bench_redraw.mjs, after cmake/web/build-web.sh): the main menu in Debian's chromium,
the page sleeping through it against drawing every frame, second by second in the same page; its figure is the
renderer process's CPU time, target at most 1% of a core.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCENARIO = os.path.join(ROOT, "tests/scenario")
TARGET = 0.05

TO_ARCADE = ["wait 3", "tapnode btn_arcade", "wait 1.5", 'expect /scene "GamePlaySingle"']
TO_LEVELS = ["wait 3", "tapnode btn_puzzle", "wait 1.5", "tapnode pack_1/btn_pack", "wait 1.5",
             'expect /scene "SelectLevel"']
STILL_SCREENS = [
    ("main menu", ["wait 3", 'expect /scene "HelloWorld"']),
    ("level selection", TO_LEVELS),
    ("puzzle level, no hint", TO_LEVELS + ["tapnode level_19/btn_level", "wait 2", 'expect /scene "GamePlay"',
                                           "expect /dialogs []"]),
    ("pause dialog", TO_ARCADE + ["key back", "wait 1.5", 'expect /dialogs ["eUIPause"]']),
    ("arcade between moves", TO_ARCADE + ["drop 0 4 4", "wait 2", "expect /flags/actionRunning false"]),
]
LINE = re.compile(r"redraw-bench (on-change|always): seconds ([0-9.]+) main_ms_per_s ([0-9.]+) "
                  r"process_ms_per_s ([0-9.]+) ticked_per_s ([0-9.]+) drawn_per_s ([0-9.]+)")


def prefill(data_dir, settings):
    os.makedirs(data_dir, exist_ok=True)
    subprocess.run([sys.executable, os.path.join(SCENARIO, "prefill_settings.py"),
                    os.path.join(data_dir, "settings.db"), os.path.join(SCENARIO, settings)], check=True)


def run_host(host, args, script_lines, settings, env):
    with tempfile.TemporaryDirectory(prefix="pentavo-redraw-") as work:
        data_dir = os.path.join(work, "data")
        prefill(data_dir, settings)
        script = os.path.join(work, "script.txt")
        with open(script, "w") as f:
            f.write("\n".join(script_lines) + "\n")
        out = subprocess.run([host, "--data-dir", data_dir, "--script", script] + args, cwd=work,
                             capture_output=True, text=True, env=env, check=False, timeout=600)
        if out.returncode != 0:
            sys.exit("host failed (%d) on %s: %s" % (out.returncode, script_lines, out.stderr.strip()[-600:]))
        dumps = {}
        for name in sorted(os.listdir(work)):
            if name.endswith(".json"):
                with open(os.path.join(work, name)) as f:
                    dumps[name] = json.load(f)
        return out.stdout, dumps


def bench_still(host, mode, seconds, env):
    args = ["--window", "540x960", "--bench-redraw", str(seconds)]
    if mode == "headless":
        args.insert(0, "--headless")
    rows = []
    for name, lines in STILL_SCREENS:
        stdout, _ = run_host(host, args, lines, "redraw_screens.settings", env)
        sides = {}
        for match in LINE.finditer(stdout):
            sides[match.group(1)] = [float(match.group(i)) for i in range(2, 7)]
        if set(sides) != {"on-change", "always"}:
            sys.exit("no benchmark figures for %s (%s):\n%s" % (name, mode, stdout))
        rows.append((name, mode, sides["on-change"], sides["always"]))
        print_row(rows[-1])
    return rows


def print_row(row):
    name, mode, on, always = row
    ratio = on[1] / always[1] if always[1] > 0 else float("inf")
    print("%-22s %-9s main %7.2f / %7.2f ms/s (%5.1f%%)   process %7.2f / %7.2f ms/s (%5.1f%%)   "
          "drawn %5.1f / %5.1f per s (ticked %5.1f / %5.1f)"
          % (name, mode, on[1], always[1], 100.0 * ratio, on[2], always[2],
             100.0 * on[2] / always[2] if always[2] > 0 else float("inf"), on[4], always[4], on[3], always[3]),
          flush=True)


def animation_frames(host, name, settings, args, before, frames):
    """Frames drawn during `frames` frames of an animation, drawing changed frames only and drawing every frame."""
    lines = before + ["dump a.json", "wait %.4f" % (frames / 60.0), "dump b.json"]
    counts = []
    for extra in ([], ["--redraw-always"]):
        _, dumps = run_host(host, ["--headless"] + args + extra, lines, settings, os.environ.copy())
        counts.append(dumps["b.json"]["redraw"]["drawn"] - dumps["a.json"]["redraw"]["drawn"])
    print("%-22s headless  drawn %d / %d of %d frames" % (name, counts[0], counts[1], frames), flush=True)
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=int, default=10, help="seconds of each side per screen")
    parser.add_argument("--modes", default="windowed,headless")
    parser.add_argument("--host", default=os.path.join(ROOT, "build/hosts/desktop/pentavo"))
    parser.add_argument("--web", action="store_true", help="the web side instead (the page in chromium)")
    args = parser.parse_args()
    if args.web:
        return subprocess.run(["node", os.path.join(ROOT, "tests/web/bench_redraw.mjs"), "--seconds",
                               str(args.seconds)], check=False).returncode
    modes = [m for m in args.modes.split(",") if m]

    env = os.environ.copy()
    env["ALSOFT_DRIVERS"] = "null"
    xvfb = None
    if "windowed" in modes:
        if shutil.which("Xvfb") is None:
            sys.exit("windowed runs need Xvfb: apt-get install xvfb (or --modes headless)")
        display = ":%d" % (90 + os.getpid() % 500)
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        env["DISPLAY"] = display
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("SDL_VIDEODRIVER", None)

    print("screen                 mode      figures: redraw on change / every frame drawn", flush=True)
    rows = []
    try:
        for mode in modes:
            rows += bench_still(args.host, mode, args.seconds, env)
    finally:
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()

    clear = animation_frames(args.host, "line clear", "arcade_full_clear.settings", [],
                             TO_ARCADE[:3] + ["drop 0 4 4"], 45)
    gift = animation_frames(args.host, "gift opening", "shell_gift_installed.settings", ["--today", "2024-06-02"],
                            ["wait 1.3", 'expect /dialogs ["eUIGift"]'], 90)

    worst = max(on[1] / always[1] for _, _, on, always in rows)
    worst_process = max(on[2] / always[2] for _, _, on, always in rows)
    same_frames = clear[0] == clear[1] and gift[0] == gift[1]
    ok = worst <= TARGET and same_frames
    print("ratio: worst still screen main-thread CPU %.3f of drawing every frame (target <= %.2f), process CPU %.3f; "
          "animations drew %d/%d and %d/%d frames (target: the same) -> %s"
          % (worst, TARGET, worst_process, clear[0], clear[1], gift[0], gift[1], "PASS" if ok else "FAIL"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
