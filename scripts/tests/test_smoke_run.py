#!/usr/bin/env python3
"""The start check of scripts/smoke-run, against stand-in programs of a few lines each: a program
that shows its window and closes on SIGTERM passes; each way a start can go wrong fails with its
one line, and leaves nothing running."""

import os
import stat
import subprocess
import tempfile
import textwrap
import time
import unittest
import uuid

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "smoke-run")

# A window titled as the check waits for, on the display smoke-run gives the program.
WINDOW = 'xmessage -title "$SMOKE_TITLE" "stand-in" &\nchild=$!\n'
CLOSES_ON_TERM = WINDOW + "trap 'kill $child; exit 0' TERM\nwait $child\n"
HOST = 'echo "Invalid command line arguments"; exit 1\n'


class SmokeRunTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.tree = self.dir.name
        self.title = "SmokeStandIn-" + uuid.uuid4().hex[:8]

    def tearDown(self):
        self.dir.cleanup()

    def program(self, name, body):
        path = os.path.join(self.tree, name)
        with open(path, "w") as f:
            f.write("#!/bin/bash\n" + textwrap.dedent(body))
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        return path

    def run_check(self, program, host=None, **env):
        environment = dict(os.environ)
        environment.pop("SMOKE_RUN_DISPLAY", None)
        environment.update(SMOKE_PROGRAM=program, SMOKE_TITLE=self.title, SMOKE_WAIT="5",
                           SMOKE_EXIT_WAIT="2",
                           SMOKE_HOST=host or self.program("host", HOST))
        environment.update(env)
        result = subprocess.run([SCRIPT, self.tree], env=environment, capture_output=True,
                                text=True, timeout=60)
        # A stand-in's window ends with the display, a moment after the script.
        for _ in range(40):
            leftovers = subprocess.run(["pgrep", "-f", self.title], capture_output=True, text=True)
            if not leftovers.stdout:
                break
            time.sleep(0.05)
        self.assertEqual(leftovers.stdout, "", "a stand-in is still running")
        return result

    def assertFailsWith(self, result, text):
        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stderr.strip().splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertIn(text, lines[0])

    def test_a_program_that_shows_its_window_and_closes_on_term_passes(self):
        result = self.run_check(self.program("good", CLOSES_ON_TERM))
        self.assertEqual(result.returncode, 0, result.stderr)
        shot = os.path.join(self.tree, "screenshots", "smoke-start.png")
        with open(shot, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    def test_each_failed_start_is_one_line(self):
        cases = [
            ("missing program", os.path.join(self.tree, "nowhere"), None, "no program at"),
            ("abort at start", self.program("abort", "kill -ABRT $$\n"), None,
             "ended during start-up with signal ABRT"),
            ("exit at start", self.program("exit", "echo 'error: no display' >&2; exit 3\n"), None,
             "ended during start-up with status 3: error: no display"),
            ("no window", self.program("nowindow", "sleep 30\n"), None,
             "showed no window named"),
            ("ignores SIGTERM", self.program("stays", "trap '' TERM\n" + WINDOW + "wait\n"), None,
             "did not exit within 2 s of SIGTERM"),
            ("dies on SIGTERM", self.program("dies", WINDOW + "trap 'kill $child; exit 9' TERM\nwait\n"),
             None, "ended with status 9 after SIGTERM"),
            ("prints an error", self.program("noisy", "echo 'Gtk-CRITICAL: bad' >&2\n" + CLOSES_ON_TERM),
             None, "printed an error: Gtk-CRITICAL: bad"),
            ("host missing", self.program("good2", CLOSES_ON_TERM), os.path.join(self.tree, "nohost"),
             "no host program at"),
            ("host crashes", self.program("good3", CLOSES_ON_TERM), self.program("crash", "kill -SEGV $$\n"),
             "did not start: signal SEGV"),
            ("host silent", self.program("good4", CLOSES_ON_TERM), self.program("mute", "exit 0\n"),
             "printed no usage line"),
        ]
        for name, program, host, text in cases:
            with self.subTest(name):
                self.assertFailsWith(self.run_check(program, host), text)


if __name__ == "__main__":
    unittest.main()
