#!/usr/bin/env python3
"""The built game in a terminal, ended every way, on terminals of every kind, with any input.

Most tests run build/gravenhold on a pseudo-terminal the test holds both ends of: it records
every byte the game writes, sends the game signals, can stop reading, and reads the
terminal's modes back from its own end afterwards. The tests that need the screen as the
player sees it run the game in a private tmux and read the pane back.

Usage: terminal_exit_test.py --bin DIR [unittest arguments], DIR holding gravenhold.
"""

import argparse
import fcntl
import os
import pty
import resource
import select
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from expected_screens import END_MESSAGE, same_screen  # noqa: E402
import tmux_pane  # noqa: E402

BIN = None
ENTER = b"\x1b[?1049h"
# What the game writes last on every way out: the colours reset, the screen cleared and the
# cursor home (for terminals without an alternate screen), the cursor shown, the alternate
# screen left.
LEAVE = b"\x1b[0m\x1b[2J\x1b[H\x1b[?25h\x1b[?1049l"
SYNC_END = b"\x1b[?2026l"
# The terminal's answer that it offers synchronized output.
SYNC_OFFERED = b"\x1b[?2026;2$y"
# Text of the opening screen, to know the game has drawn.
OPENING_TEXT = b"Hours have passed"
NO_DISPLAY = "gravenhold: cannot open the X display (DISPLAY is not set)"
TOO_SMALL = b"The terminal must be at least 80 x 30; it is 60 x 20."


def set_size(fd, columns, rows):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


class Game:
    """The game on a pseudo-terminal of 80 x 30; `shell` runs it under bash, after those
    commands (e.g. ulimit)."""

    def __init__(self, env=None, shell=None):
        self.master, self.slave = pty.openpty()
        set_size(self.slave, 80, 30)
        self.before = termios.tcgetattr(self.slave)
        if env is None:
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "TMUX")}
            env["TERM"] = "xterm-256color"
        game = os.path.join(BIN, "gravenhold")
        command = ["bash", "-c", f"{shell}; exec {shlex.quote(game)}"] if shell else [game]

        def no_core():
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

        self.process = subprocess.Popen(command, stdin=self.slave, stdout=self.slave,
                                        stderr=self.slave, env=env, start_new_session=True,
                                        preexec_fn=no_core)
        self.out = bytearray()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        os.close(self.slave)

    def read(self, seconds):
        """What the game writes within `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                return
            try:
                self.out += os.read(self.master, 65536)
            except OSError:
                return

    def read_until(self, wanted, timeout=5):
        deadline = time.monotonic() + timeout
        while wanted not in self.out:
            if time.monotonic() > deadline:
                raise AssertionError(f"no {wanted!r} within {timeout} s; the game wrote "
                                     f"{bytes(self.out[-300:])!r}")
            self.read(0.05)

    def started(self):
        self.read_until(OPENING_TEXT)

    def send(self, data):
        os.write(self.master, data)

    def resize(self, columns, rows):
        set_size(self.master, columns, rows)
        self.process.send_signal(signal.SIGWINCH)

    def ended(self, timeout=2):
        """(exit status, seconds to the end) once the game is gone; its last bytes read."""
        start = time.monotonic()
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the game did not end within {timeout} s") from None
        taken = time.monotonic() - start
        self.read(0.1)
        return status, taken

    def modes(self):
        return termios.tcgetattr(self.slave)


class Signals(unittest.TestCase):
    """Every signal that ends the process leaves the terminal as it was found."""

    def test_signals_that_end_quietly_leave_as_sigterm_does(self):
        for name in ["SIGTERM", "SIGHUP", "SIGINT", "SIGQUIT", "SIGUSR1", "SIGUSR2", "SIGALRM",
                     "SIGVTALRM", "SIGPROF", "SIGXCPU", "SIGXFSZ", "SIGPIPE", "SIGRTMIN"]:
            with self.subTest(name), Game() as game:
                game.started()
                game.process.send_signal(getattr(signal, name))
                status, taken = game.ended()
                self.assertEqual(status, 0)
                self.assertLess(taken, 0.5)
                self.assertEqual(game.modes(), game.before)
                self.assertTrue(game.out.endswith(LEAVE), bytes(game.out[-80:]))

    def test_crashes_restore_the_terminal_and_still_end_as_crashes(self):
        for name in ["SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL", "SIGABRT"]:
            with self.subTest(name), Game() as game:
                game.started()
                game.process.send_signal(getattr(signal, name))
                status, _ = game.ended()
                self.assertEqual(status, -getattr(signal, name))
                self.assertEqual(game.modes(), game.before)
                self.assertTrue(game.out.endswith(LEAVE), bytes(game.out[-80:]))

    def test_no_thread_for_the_game_one_line_and_status_1(self):
        # A thread's stack is as large as the stack limit: a huge one with a modest cap on
        # memory leaves the program room to start but none for the game's thread.
        with Game(shell="ulimit -s 4000000 && ulimit -v 2000000") as game:
            status, _ = game.ended(timeout=5)
            if ENTER not in game.out:
                self.skipTest("the program cannot start under these limits (a sanitizer's "
                              "build): " + game.out.decode(errors="replace"))
            self.assertEqual(status, 1)
            self.assertEqual(game.modes(), game.before)
            after = game.out[game.out.rindex(LEAVE) + len(LEAVE):].decode()
            self.assertRegex(after, r"^gravenhold: [^\n]+\r?\n$")


class StoppedReading(unittest.TestCase):
    def test_output_stopped_as_the_game_ends_is_resumed_for_the_way_out(self):
        for end in ["SIGTERM", "Ctrl+C"]:
            with self.subTest(end), Game() as game:
                game.started()
                game.send(b" ")
                game.read(0.3)
                # The terminal takes no more output (Ctrl+S, Scroll Lock on the Linux console,
                # another program's tcflow): the countdown's next frame waits.
                termios.tcflow(game.slave, termios.TCOOFF)
                time.sleep(0.3)
                game.out.clear()
                start = time.monotonic()
                if end == "Ctrl+C":
                    game.send(b"\x03")
                else:
                    game.process.send_signal(signal.SIGTERM)
                    time.sleep(0.1)
                    game.process.send_signal(signal.SIGTERM)
                try:
                    status = game.process.wait(2)
                    taken = time.monotonic() - start
                    game.read(0.1)  # before this test resumes the output itself
                finally:
                    termios.tcflow(game.slave, termios.TCOON)
                self.assertLess(taken, 0.5)
                self.assertEqual(status, 0)
                self.assertEqual(game.modes(), game.before)
                # The game resumed the output for its way out: back on the shell's screen,
                # with the cursor shown.
                self.assertTrue(game.out.endswith(LEAVE), bytes(game.out[-80:]))

    def test_a_terminal_that_stopped_reading_never_keeps_the_game_from_ending(self):
        with Game() as game:
            game.started()
            game.send(b" ")
            game.read(0.3)
            # Frozen: the terminal reads nothing more, and the redraws of its resizes fill the
            # pseudo-terminal's buffer until a write would wait.
            for step in range(100):
                game.resize(*((100, 40) if step % 2 else (80, 30)))
                time.sleep(0.01)
            start = time.monotonic()
            game.process.send_signal(signal.SIGTERM)
            status = game.process.wait(2)
            self.assertLess(time.monotonic() - start, 0.5)
            self.assertEqual(status, 0)
            self.assertEqual(game.modes(), game.before)


class LastBytes(unittest.TestCase):
    """Nothing follows the leave sequence, however the end meets the frames being drawn."""

    def test_ending_while_frames_are_drawn(self):
        for sync in [False, True]:
            for end in ["Ctrl+C", "SIGTERM"]:
                with self.subTest(synchronized_output=sync, end=end), Game() as game:
                    if sync:
                        game.send(SYNC_OFFERED)
                    game.started()
                    game.send(b" ")
                    game.read(0.3)
                    for _ in range(3):  # typing fast: a frame for every key
                        game.send(b"go north " * 4)
                        game.read(0.02)
                    if end == "Ctrl+C":
                        game.send(b"look around" * 20 + b"\x03")
                    else:
                        game.send(b"look around" * 20)
                        game.process.send_signal(signal.SIGTERM)
                    status, _ = game.ended()
                    self.assertEqual(status, 0)
                    self.assertEqual(game.modes(), game.before)
                    if sync:
                        self.assertIn(b"\x1b[?2026h", game.out)  # frames were wrapped
                    last = (SYNC_END if sync else b"") + LEAVE
                    self.assertTrue(game.out.endswith(last), bytes(game.out[-80:]))
                    if not sync:
                        self.assertNotIn(SYNC_END, game.out)


class Input(unittest.TestCase):
    def test_a_read_never_waits_for_the_next_key(self):
        # A keystroke and an outside SIGTSTP reach the game together, while it waits on a
        # terminal that stopped taking output (the redraw of a resize): the suspension then
        # flushes the key that poll reported. Resizes must still be followed without a key.
        with Game() as game:
            game.started()
            game.send(b" ")
            game.read(0.3)
            termios.tcflow(game.slave, termios.TCOOFF)
            try:
                game.resize(100, 40)
                time.sleep(0.2)
                game.send(b"x")
                time.sleep(0.1)
                game.process.send_signal(signal.SIGTSTP)
                time.sleep(0.1)
            finally:
                termios.tcflow(game.slave, termios.TCOON)
            game.read(0.5)
            game.out.clear()
            game.resize(60, 20)
            game.read_until(TOO_SMALL, timeout=2)
            game.process.send_signal(signal.SIGTERM)
            status, _ = game.ended()
            self.assertEqual((status, game.modes()), (0, game.before))

    def test_answers_in_pieces_are_no_keys(self):
        with Pane() as pane:
            pane.shows("opening")
            # The answer to the question about synchronized output, as a slow line brings it.
            for piece in ["1b 5b 3f 32", "30 32 36 3b", "32 24 79"]:
                pane.tmux("send-keys", "-H", *piece.split())
                time.sleep(0.3)
            self.assertTrue(same_screen(pane.rows(), "opening"), "\n".join(pane.rows()))
            pane.tmux("send-keys", "-l", " ")
            pane.shows("location_1")

    def test_mouse_reports_type_nothing(self):
        with Pane() as pane:
            pane.shows("opening")
            pane.tmux("send-keys", "-l", " ")
            pane.shows("location_1")
            # Two clicks, as X10 mouse reporting left on by another program reports them.
            for report in ["1b 5b 4d 20 54 48", "1b 5b 4d 23 54 48"] * 2:
                pane.tmux("send-keys", "-H", *report.split())
            pane.tmux("send-keys", "-l", "go")
            pane.wait_for(lambda rows: rows[23] == "> GO", what="the echo")
            time.sleep(0.2)
            self.assertEqual(pane.rows()[23:29], ["> GO"] + [""] * 5)


class NoAlternateScreen(unittest.TestCase):
    """A terminal without a second screen gets a clean one back; one with it, the shell's."""

    def test_the_shell_goes_on_at_a_clean_screen(self):
        for way in ["Ctrl+C", "an ending"]:
            with self.subTest(way), Pane(alternate_screen=False) as pane:
                pane.shows("opening")
                pane.tmux("send-keys", "-l", " ")
                pane.shows("location_1")
                if way == "Ctrl+C":
                    pane.tmux("send-keys", "C-c")
                else:
                    pane.tmux("send-keys", "-l", "enter car")
                    pane.tmux("send-keys", "Enter")
                    pane.wait_for(lambda rows: END_MESSAGE in rows, what="the end message")
                    pane.tmux("send-keys", "-l", "x")
                self.assertEqual(pane.ended(), 0)
                self.assertEqual(pane.lines(), [""] * 30)
                self.assertEqual(pane.tmux("display-message", "-p", "#{cursor_x},#{cursor_y}"),
                                 "0,0\n")

    def test_the_shells_screen_comes_back_as_it_was(self):
        with Pane(alternate_screen=True) as pane:
            pane.shows("opening")
            pane.tmux("send-keys", "C-c")
            self.assertEqual(pane.ended(), 0)
            self.assertEqual(pane.lines(), [Pane.SHELL_LINE] + [""] * 29)


class DumbTerminal(unittest.TestCase):
    def test_a_terminal_that_cannot_show_the_screen_gets_one_line_and_status_1(self):
        base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "TMUX", "TERM")}
        for term, reason in [("dumb", "TERM is dumb"), (None, "TERM is not set")]:
            with self.subTest(TERM=term):
                env = dict(base, **({"TERM": term} if term else {}))
                with Game(env=env) as game:
                    status, _ = game.ended(timeout=5)
                    self.assertEqual(status, 1)
                    self.assertEqual(game.modes(), game.before)
                    self.assertNotIn(b"\x1b", game.out)
                    lines = game.out.decode().splitlines()
                    # Why there is no window, and why this terminal cannot serve instead.
                    self.assertEqual(lines, [NO_DISPLAY + f", and cannot play in this terminal "
                                             f"({reason})"])


class Pane(tmux_pane.Pane):
    """The game in a tmux pane of 80 x 30 below a line the shell wrote, in a tmux server of
    its own; with or without the terminal's alternate screen."""

    SHELL_LINE = "the shell's screen before the game"

    def __init__(self, alternate_screen=True):
        super().__init__(BIN, alternate_screen=alternate_screen, shell_line=self.SHELL_LINE)

    def ended(self, timeout=2):
        """The exit status, once the game has ended and the pane has taken all it wrote."""
        status = super().ended(timeout)[0]
        time.sleep(0.1)
        return status


def main():
    global BIN
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    args, rest = parser.parse_known_args()
    if not shutil.which("tmux"):
        sys.exit("terminal_exit_test.py: tmux is missing")
    BIN = os.path.abspath(args.bin)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
