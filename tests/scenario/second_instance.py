#!/usr/bin/env python3
"""One game per save folder, with real processes on one data directory.

    second_instance.py HOST WORK PREFILL_SETTINGS

1. A first game plays three arcade drops (so it has saves of its own) and keeps running.
2. A second game on the same folder is refused: exit status 1, one line on stderr saying the game is already
   running; it must not have opened the store (the launch count, which every launch raises, stays).
3. The first game still runs; it is killed with SIGKILL, as a phone or an out-of-memory killer would.
4. The next game starts at once (the lock went with the killed process) and finds the first game's saves whole:
   every key as the first game's last dump showed it, with one more launch.
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

HOST, WORK, PREFILL = (os.path.abspath(a) for a in sys.argv[1:4])
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(WORK, "data")

FIRST = """wait 2.5
tapnode btn_arcade
wait 1
expect /flags/tutorial false
drop 0 4 4
wait 0.5
drop 0 7 2
wait 0.5
drop 2 1 2
wait 1.5
dump first.json
""" + "wait 86400\n" * 200  # a minute or so of headless frames: the test kills it long before

SECOND = """wait 2.5
tapnode btn_sound
wait 0.5
dump second.json
"""

THIRD = """wait 2.5
dump third.json
"""


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def write(name, text):
    path = os.path.join(WORK, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def host(script):
    return [HOST, "--headless", "--data-dir", DATA, "--script", os.path.join(WORK, script)]


def settings(name):
    with open(os.path.join(WORK, name)) as f:
        return json.load(f)["settings"]


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(DATA)
subprocess.run(["/usr/bin/python3", os.path.join(HERE, "prefill_settings.py"), os.path.join(DATA, "settings.db"),
                PREFILL], check=True)
for name, text in (("first.txt", FIRST), ("second.txt", SECOND), ("third.txt", THIRD)):
    write(name, text)

first_err = open(os.path.join(WORK, "first.err"), "w+")
first = subprocess.Popen(host("first.txt"), cwd=WORK, stdout=subprocess.DEVNULL, stderr=first_err)
deadline = time.monotonic() + 120
while not os.path.exists(os.path.join(WORK, "first.json")):
    if first.poll() is not None:
        fail("the first game ended before its dump (status %s):\n%s" % (first.returncode, open(first_err.name).read()))
    if time.monotonic() > deadline:
        first.kill()
        fail("the first game wrote no dump in two minutes")
    time.sleep(0.02)
time.sleep(0.2)  # the dump is written whole before the next command runs, but the file appears at its start
before = settings("first.json")
db_before = {n: os.stat(os.path.join(DATA, n)).st_mtime_ns for n in os.listdir(DATA) if n.startswith("settings.db")}

second = subprocess.run(host("second.txt"), cwd=WORK, capture_output=True, text=True, timeout=120)
still_running = first.poll() is None
first.send_signal(signal.SIGKILL)
first.communicate()
if second.returncode != 1:
    fail("the second game's exit status is %d, not 1\n%s" % (second.returncode, second.stderr))
# A sanitizer build may add its summary of suppressions after the game has ended; that is not the game's to say.
lines = [line for line in re.sub(r"-{20,}\nSuppressions used:.*?-{20,}\n", "", second.stderr, flags=re.S).splitlines()
         if line.strip()]
if len(lines) != 1 or "the game is already running on the save folder" not in lines[0]:
    fail("the second game should say in one line that the game is already running; it said:\n" + second.stderr)
if str(first.pid) not in lines[0]:
    fail("the refusal does not name the running game's process %d: %s" % (first.pid, lines[0]))
if os.path.exists(os.path.join(WORK, "second.json")):
    fail("the second game ran its script")
if not still_running:
    fail("the first game had ended by the time the second was refused")
db_after = {n: os.stat(os.path.join(DATA, n)).st_mtime_ns for n in os.listdir(DATA) if n.startswith("settings.db")}
if any(db_after.get(n) != t for n, t in db_before.items()):
    fail("the store's files changed while only the refused game could have written them")

third = subprocess.run(host("third.txt"), cwd=WORK, capture_output=True, text=True, timeout=120)
if third.returncode != 0:
    fail("the game after the killed one did not start (status %d):\n%s" % (third.returncode, third.stderr))
after = settings("third.json")
expected = dict(before, start_ct=before["start_ct"] + 1)
diff = sorted(k for k in set(expected) | set(after) if expected.get(k) != after.get(k))
if diff:
    fail("the first game's saves changed: " + ", ".join("%s %s -> %s" % (k, expected.get(k), after.get(k)) for k in diff))
if not any(k.startswith("map_") and v >= 0 for k, v in before.items()):
    fail("the first game saved no board, so the comparison shows nothing")
print("ok: the second game was refused (%s); the next one after the kill found %d keys intact" % (lines[0], len(after)))
