#!/usr/bin/env python3
"""The monkey's own machinery: the shrinker keeps exactly the steps a failure needs, a session is the same for
the same seed, and the host's watch fails a line on a counter out of range.

    test_monkey.py HOST
"""
import os
import stat
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import monkey  # noqa: E402

HOST = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None

# A stand-in host: fails (exit 3, as the watch does) when the script holds both "key back" and "background", and
# crashes (SIGSEGV) when it holds "today".
FAKE_HOST = """#!/usr/bin/env python3
import os, signal, sys
text = open(sys.argv[sys.argv.index("--script") + 1]).read()
if "today" in text:
    os.kill(os.getpid(), signal.SIGSEGV)
if "key back" in text and "background" in text:
    sys.stderr.write("pentavo: x.txt:7: watch: the dialog eUIPause is open twice in 'wait 1'\\n")
    sys.exit(3)
"""


class Shrinking(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.host = os.path.join(self.dir.name, "fake-host")
        with open(self.host, "w") as f:
            f.write(FAKE_HOST)
        os.chmod(self.host, stat.S_IRWXU)

    def tearDown(self):
        self.dir.cleanup()

    def session(self, steps):
        return {"seed": 1, "kind": "fresh", "settings": {}, "args": [], "goal": "menu", "steps": steps}

    def test_keeps_only_the_steps_the_failure_needs(self):
        filler = [["wait 0.1"], ["tapvisible 1 0.5 0.5"], ["playmove 3 0"], ["swipe 0 0 1 1 0"]]
        steps = filler * 5 + [["key back"]] + filler * 5 + [["background", "wait 0.5", "foreground"]] + filler
        s = self.session(steps)
        signature, _ = monkey.run(self.host, s, None, 30)
        self.assertEqual(signature, "exit 3: watch: the dialog eUIPause is open twice")
        kept, _ = monkey.shrink(self.host, s, signature, 30, 500)
        self.assertEqual(kept, [["key back"], ["background", "wait 0.5", "foreground"]])

    def test_another_failure_is_not_the_same_one(self):
        # Dropping "key back" would leave the crash of "today" only: a different failure, so the step stays.
        s = self.session([["today 2024-01-02"], ["key back"], ["background", "wait 0", "foreground"]])
        signature, _ = monkey.run(self.host, s, None, 30)
        self.assertEqual(signature, "signal 11")
        kept, _ = monkey.shrink(self.host, s, signature, 30, 500)
        self.assertEqual(kept, [["today 2024-01-02"]])

    def test_a_passing_session_has_no_signature(self):
        self.assertIsNone(monkey.run(self.host, self.session([["wait 1"]]), None, 30)[0])


class Sessions(unittest.TestCase):
    def test_a_seed_makes_the_same_session_every_time(self):
        self.assertEqual(monkey.script_text(monkey.session(42)), monkey.script_text(monkey.session(42)))
        self.assertNotEqual(monkey.script_text(monkey.session(42)), monkey.script_text(monkey.session(43)))

    def test_every_script_starts_watching_and_ends_with_recovery_and_check(self):
        for seed in range(1, 30):
            lines = monkey.script_text(monkey.session(seed)).splitlines()
            self.assertEqual(lines[0], "watch")
            self.assertRegex(lines[-2], r"^recover (menu|arcade|puzzle)$")
            self.assertEqual(lines[-1], "check")


@unittest.skipIf(HOST is None, "needs the host: test_monkey.py HOST")
class Watch(unittest.TestCase):
    def test_a_counter_out_of_range_fails_the_line(self):
        s = {"seed": 1, "kind": "progress", "settings": {"hint_number": -5}, "args": [], "goal": "menu",
             "steps": [["wait 2.5"]]}
        signature, detail = monkey.run(HOST, s, None, 120)
        self.assertEqual(signature, "exit 3: the saved hint_number is -N, outside N..N")
        self.assertIn("session.txt:1:", detail)

    def test_a_session_that_finds_nothing_passes(self):
        s = {"seed": 1, "kind": "tutorials", "settings": {"arcade_tutorial": 1, "arcade_tutorial_data": 3},
             "args": ["--seed", "3"], "goal": "arcade", "steps": [["wait 2.5"], ["tapvisible 0 0.5 0.5"]]}
        self.assertEqual(monkey.run(HOST, s, None, 120)[0], None)


if __name__ == "__main__":
    unittest.main(verbosity=2)
