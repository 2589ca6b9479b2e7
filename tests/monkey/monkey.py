#!/usr/bin/env python3
"""The monkey: seeded random sessions of the headless game, each ending with a player's recovery.

    monkey.py --host build/hosts/desktop/pentavo --first-seed 1 --count 2000 [--jobs 6] [--timeout 60] [--out DIR]

Each seed makes one session: a starting state (a fresh install, tutorials done, progress with hints and unlocked
levels, a saved arcade board, a gift due, a fifth launch for the rate prompt), a window size and date, then
20 to 80 random steps over whatever scene is on screen: taps on visible buttons (`tapvisible`), swipes, drops and
placements (`playmove`), the back key, background and foreground, resizes, date jumps and waits, often mid-animation.
The session ends with a recovery as a player would make it (`recover menu|arcade|puzzle`: back to the menu, an
arcade game played to its result, a puzzle level to its level-complete dialog) and a last `check`. From its first
line the host watches every frame (`watch`): a dialog open twice, a counter out of range or gone backwards fails
the line at once.

A session fails on an exit status other than 0, a signal, a sanitizer report on stderr, a hang (no end within
--timeout seconds: the watchdog kills it) or a failed check (exit 3: the watch, or a recovery that did not reach
its goal in bounded steps, a soft-lock). A failing seed is shrunk (steps dropped while it still fails the same
way) and its minimal session printed: the settings it starts from, the command line and the script, also written
to --out. A failure that goes away when the session's resizes are left out is listed as a resize fault; with
--resize-faults-known those are not counted. The exit status is the number of failing seeds counted
(at most 100).
"""
import argparse
import os
import random
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

SANITIZER = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer|ThreadSanitizer|MemorySanitizer)|runtime error:")
WINDOWS = ["720x1280", "1080x2340", "1536x2048", "540x960", "1280x720", "600x800"]
PACK_LEVELS = 200
PACKS = 5


# --- A session: its start and its steps ----------------------------------------------------------------------

def start_state(rng):
    """The settings a session starts from and a word for them."""
    done = {"arcade_tutorial": 1, "arcade_tutorial_data": 3, "puzzle_tutorial": 1, "puzzle_tutorial_data": 1}
    kind = rng.choice(["fresh", "fresh", "tutorials", "progress", "progress", "board", "gift", "rate"])
    settings = {}
    if kind != "fresh":
        settings.update(done)
    if kind in ("progress", "rate", "gift"):
        for pack in range(1, PACKS + 1):
            if rng.random() < 0.6:
                settings["key_unlock_level_1_%d" % pack] = rng.choice([1, 2, 19, 20, 21, rng.randint(1, PACK_LEVELS + 1),
                                                                      PACK_LEVELS, PACK_LEVELS + 1])
        settings["hint_number"] = rng.choice([0, 0, 1, 3, rng.randint(0, 40)])
        settings["start_ct"] = rng.randint(1, 12)
        if rng.random() < 0.3:
            settings["rate_dlg"] = 1
        if rng.random() < 0.5:
            settings["score_high"] = rng.randint(0, 400)
    if kind == "rate":
        settings["start_ct"] = rng.randint(4, 9)
        settings.pop("rate_dlg", None)
    if kind == "board":
        # A crowded saved game: most playable cells taken (the board of data/arcade.txt is 9 rows of 9 entries).
        for r in range(9):
            for c in range(9):
                if rng.random() < 0.55:
                    settings["map_%d_%d" % (r, c)] = rng.randint(0, 9)
        for slot in range(3):
            settings["move_%d_path" % slot] = rng.randint(-1, 9)
            settings["move_%d_data" % slot] = rng.randint(-1, 20)
        settings["score_current"] = rng.randint(0, 300)
        settings["score_high"] = settings["score_current"] + rng.randint(0, 100)
    return kind, settings


def session(seed, resizes=True):
    rng = random.Random(seed)
    kind, settings = start_state(rng)
    year, month, day = rng.randint(2024, 2026), rng.randint(1, 12), rng.randint(1, 28)
    args = ["--seed", str(seed), "--today", "%04d-%02d-%02d" % (year, month, day), "--window", rng.choice(WINDOWS)]
    if kind == "gift":
        settings["time_data"] = day - 1 if day > 1 else 28
        settings["key_data"] = rng.randint(0, 7)
    if rng.random() < 0.15:
        args.append("--relive-offer")
    if rng.random() < 0.1:
        args += ["--services", "none"]
    steps = []
    # The loading scene is part of every session: the first steps often come before the menu.
    if rng.random() < 0.7:
        steps.append(["wait %.2f" % rng.choice([0.3, 1.0, 2.0, 2.5, 3.0])])
    for _ in range(rng.randint(20, 80)):
        steps.append(random_step(rng, (year, month, day), resizes))
    goal = rng.choice(["menu", "arcade", "arcade", "puzzle", "puzzle"])
    return {"seed": seed, "kind": kind, "settings": settings, "args": args, "steps": steps, "goal": goal}


def random_step(rng, date, resizes=True):
    r = rng.random()
    if r < 0.34:
        return ["tapvisible %d %.2f %.2f" % (rng.randint(0, 99), rng.uniform(0.1, 0.9), rng.uniform(0.1, 0.9))]
    if r < 0.38:
        # Impatient fingers: the same button twice at once, the back key twice, a second finger meanwhile.
        tap = "tapvisible %d 0.50 0.50" % rng.randint(0, 99)
        return rng.choice([[tap, tap], ["key back", "key back"],
                           ["down2 %d %d" % (rng.randint(0, 720), rng.randint(0, 1280)), tap,
                            "up2 %d %d" % (rng.randint(0, 720), rng.randint(0, 1280))]])
    if r < 0.58:
        move = 0 if rng.random() < 0.7 else rng.randint(1, 200)
        return ["playmove %d %d" % (rng.randint(0, 99), move)]
    if r < 0.66:
        xy = [rng.random() for _ in range(4)]
        return ["swipe %.2f %.2f %.2f %.2f %.2f" % (*xy, rng.choice([0, 0.1, 0.3, 0.8]))]
    if r < 0.80:
        return ["wait %.2f" % (rng.uniform(0.02, 0.6) if rng.random() < 0.8 else rng.uniform(1, 4))]
    if r < 0.88:
        return ["key back"]
    if r < 0.92:
        return ["background", "wait %.2f" % rng.uniform(0, 1.5), "foreground"]
    if r < 0.96:
        window = rng.choice(WINDOWS)
        return ["resize " + window] if resizes else ["wait 0.10"]
    year, month, day = date
    day = max(1, min(28, day + rng.choice([-1, 1, 1, 2, 7])))
    return ["today %04d-%02d-%02d" % (year, month, day)]


def script_text(s, steps=None):
    lines = ["watch"]
    for step in (s["steps"] if steps is None else steps):
        lines += step
    lines += ["recover " + s["goal"], "check"]
    return "\n".join(lines) + "\n"


# --- Running one ---------------------------------------------------------------------------------------------

def write_settings(db, settings):
    con = sqlite3.connect(db)
    con.execute("CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)")
    con.executemany("INSERT OR REPLACE INTO settings(key, value) VALUES (?, ?)", sorted(settings.items()))
    con.commit()
    con.close()


def run(host, s, steps, timeout):
    """(signature, detail): signature None when the session passed."""
    work = tempfile.mkdtemp(prefix="pentavo-monkey-")
    try:
        data = os.path.join(work, "data")
        os.makedirs(data)
        if s["settings"]:
            write_settings(os.path.join(data, "settings.db"), s["settings"])
        script = os.path.join(work, "session.txt")
        with open(script, "w") as f:
            f.write(script_text(s, steps))
        cmd = [host, "--headless", "--data-dir", data, "--script", script] + s["args"]
        try:
            out = subprocess.run(cmd, cwd=work, capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return "hang", "no end within %d s (killed by the watchdog)" % timeout
        sanitizer = SANITIZER.search(out.stderr)
        if sanitizer:
            start = max(0, sanitizer.start() - 200)
            return "sanitizer " + sanitizer.group(0), out.stderr[start:start + 3000]
        if out.returncode < 0:
            return "signal %d" % -out.returncode, out.stderr[-2000:]
        if out.returncode != 0:
            # The host's own last line (a sanitizer's summary may follow it).
            lines = [line for line in out.stderr.splitlines() if line.startswith("pentavo: ")]
            message = lines[-1] if lines else (out.stderr.strip().splitlines() or [""])[-1]
            # The same fault on another line or with other numbers is the same fault.
            what = re.sub(r"^pentavo: [^:]*:\d+: ", "", message)
            what = re.sub(r" in '.*'$", "", what)
            what = re.sub(r"\d+", "N", what)
            return "exit %d: %s" % (out.returncode, what), message
        return None, out.stdout
    finally:
        shutil.rmtree(work, ignore_errors=True)


def shrink(host, s, signature, timeout, budget):
    """The steps of s without every step (or run of steps) whose removal keeps the same failure."""
    steps = list(s["steps"])
    runs = 0
    chunk = max(1, len(steps) // 2)
    while chunk >= 1 and runs < budget:
        i = 0
        while i < len(steps) and runs < budget:
            candidate = steps[:i] + steps[i + chunk:]
            runs += 1
            if run(host, s, candidate, timeout)[0] == signature:
                steps = candidate
            else:
                i += chunk
        chunk //= 2
    return steps, runs


def is_resize(step):
    return step[0].startswith("resize ")


def report(s, signature, detail, steps, runs, out_dir, resize_fault):
    lines = ["# monkey seed %d (%s start, goal %s): %s" % (s["seed"], s["kind"], s["goal"], signature),
             "# a resize fault: without its resizes the session passes" if resize_fault else "#",
             "# %s" % detail.strip().splitlines()[-1] if detail.strip() else "#",
             "# shrunk from %d to %d steps in %d runs" % (len(s["steps"]), len(steps), runs),
             "# settings.db before the run (prefill_settings.py DB FILE):"]
    lines += ["#   %s %d" % kv for kv in sorted(s["settings"].items())] or ["#   (none: a fresh install)"]
    lines += ["# pentavo --headless --data-dir DIR --script THIS_FILE " + " ".join(s["args"]), ""]
    text = "\n".join(lines) + "\n" + script_text(s, steps)
    if out_dir:
        os.makedirs(out_dir, exist_ok=True)
        with open(os.path.join(out_dir, "seed_%d.txt" % s["seed"]), "w") as f:
            f.write(text)
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", required=True, help="the pentavo executable")
    parser.add_argument("--first-seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=20, help="sessions: seeds FIRST .. FIRST+COUNT-1")
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--timeout", type=int, default=60, help="seconds before a session counts as hung")
    parser.add_argument("--shrink-runs", type=int, default=300, help="at most this many runs to shrink one seed")
    parser.add_argument("--shrink-each", type=int, default=3, help="seeds shrunk per kind of failure")
    parser.add_argument("--out", default="", help="folder for the minimal scripts of failing seeds")
    parser.add_argument("--no-resize", action="store_true",
                        help="sessions without resizes (the same seeds otherwise), to hunt other faults")
    parser.add_argument("--resize-faults-known", action="store_true",
                        help="list failures that only a resize causes, but do not count them")
    opts = parser.parse_args()
    host = os.path.abspath(opts.host)
    seeds = range(opts.first_seed, opts.first_seed + opts.count)
    started = time.monotonic()
    failures = []

    seen = {}

    def one(seed):
        s = session(seed, not opts.no_resize)
        signature, detail = run(host, s, None, opts.timeout)
        # A failure that goes away without the session's resizes is a resize fault.
        resize = bool(signature) and any(is_resize(step) for step in s["steps"]) and \
            run(host, s, [step for step in s["steps"] if not is_resize(step)], opts.timeout)[0] is None
        return s, signature, detail, resize

    with ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        for s, signature, detail, resize in pool.map(one, seeds):
            if signature:
                failures.append((s, signature, detail, resize))
                print("seed %d fails%s: %s" % (s["seed"], " (a resize fault)" if resize else "", signature), flush=True)
            else:
                for line in detail.splitlines():
                    if line.startswith("monkey seen:"):
                        for what in line.split()[2:]:
                            seen[what] = seen.get(what, 0) + 1
        ran = time.monotonic() - started
        # The first few failures of each kind are shrunk (in parallel); the others are the same fault again.
        kinds = {}
        chosen = []
        for failure in failures:
            key = (failure[1], failure[3])
            kinds.setdefault(key, []).append(failure[0]["seed"])
            if len(kinds[key]) <= opts.shrink_each and not (failure[3] and opts.resize_faults_known):
                chosen.append(failure)
        shrunk = pool.map(lambda f: shrink(host, f[0], f[1], opts.timeout, opts.shrink_runs), chosen)
        for (s, signature, detail, resize), (steps, runs) in zip(chosen, shrunk):
            print("\n" + report(s, signature, detail, steps, runs, opts.out, resize), flush=True)
    counted = sum(1 for f in failures if not (f[3] and opts.resize_faults_known))
    for (signature, resize), found in sorted(kinds.items()):
        print("%s%s: seeds %s" % ("resize fault, " if resize else "", signature, " ".join(map(str, found))))
    print("seen in passing sessions: " + ", ".join("%s %d" % kv for kv in sorted(seen.items())))
    print("monkey: %d sessions (seeds %d..%d), %d failed (%d of them resize faults), %.1f s of sessions, "
          "%.1f s in all" % (len(seeds), seeds[0], seeds[-1], len(failures), sum(1 for f in failures if f[3]), ran,
                             time.monotonic() - started))
    return min(100, counted)


if __name__ == "__main__":
    sys.exit(main())
