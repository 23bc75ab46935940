#!/usr/bin/env python3
"""The built game in a terminal: build/gravenhold in a private tmux with no display.

Each test runs the game in a tmux pane of its own (tmux_pane.py: a small shell script there
records the terminal's modes before and after the game and its exit status). Keys are sent
by tmux send-keys (as a terminal sends them); the screen is read back with capture-pane and
compared whole with the expected screens in tests/game_screens (the countdown on row 2 checked
by its picture, since its value depends on the moment). The games played whole are the table
every host's driver plays (tests/games.json).

Usage: terminal_test.py --bin DIR [unittest arguments], DIR holding gravenhold.
"""

import argparse
import os
import pty
import random
import re
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from expected_screens import assert_times_out, countdown, expected  # noqa: E402
from games import add_tests, load, play_steps  # noqa: E402
import tmux_pane  # noqa: E402

BIN = None
GAMES = load()
# The colours tmux reports for the game's grey on black, and no others.
GREY_ON_BLACK = {"38;5;248", "48;5;16"}


class Pane(tmux_pane.Pane):
    """The game in a tmux pane of `width` x `height`, in a tmux server of its own."""

    def __init__(self, width=80, height=30, prefix=()):
        super().__init__(BIN, width, height, prefix)


# How tmux sends each named key of the games.
TMUX_KEYS = {"Enter": "Enter", "Backspace": "BSpace", "Space": "Space", "Escape": "Escape",
             "Tab": "Tab", "Up": "Up", "Down": "Down", "Left": "Left", "Right": "Right"}


def play(test, played):
    """Plays a game of the table with keys as a terminal sends them, every screen compared
    whole."""
    with Pane() as pane:
        def press(keys):
            for kind, value in keys:
                if kind == "text":
                    pane.type(value)
                else:
                    pane.keys(TMUX_KEYS[value])

        play_steps(test, played, press, pane.rows,
                   lambda shown, number, what: pane.wait_for(shown, what=what),
                   lambda: pane.assert_ends_cleanly(test, within=1))


class FullGames(unittest.TestCase):
    """The games of the table played to the program's end."""


class TextScreens(unittest.TestCase):
    """The games of the table that visit the text screens and stop there, and the keys a
    terminal sends that type nothing."""

    def test_keys_without_a_character_type_nothing_and_backspace_erases(self):
        with Pane() as pane:
            pane.first_turn()
            pane.keys("Up", "F1", "Home", "Delete", "Tab", "PageDown")
            pane.type("go nor")
            pane.keys("BSpace", "BSpace", "BSpace", "BSpace")
            pane.wait_for(lambda r: r[23] == "> GO", what="echo")
            pane.keys("BSpace", "BSpace")
            pane.command("enter car", "car_ending")
            # A function key is a key too: it ends the end message.
            pane.keys("F5")
            pane.assert_ends_cleanly(self, within=1)


add_tests(FullGames, [g for g in GAMES if g.ends], play)
add_tests(TextScreens, [g for g in GAMES if not g.ends], play)


class Cursor(unittest.TestCase):
    """The hidden cursor, which terminal screen readers follow, rests where the next key
    acts: after the typed text at the prompt, else at the console's cursor."""

    def cursor(self, pane):
        """The cursor's cell on the game's screen (column, row from 0), sampled a few times
        between frames: every frame must leave it at the same place."""
        top, left = pane.offset()
        samples = set()
        for _ in range(5):
            x, y = pane.tmux("display-message", "-p", "#{cursor_x} #{cursor_y}").split()
            samples.add((int(x) - left, int(y) - top))
            time.sleep(0.037)
        self.assertEqual(len(samples), 1, f"the cursor moves between frames: {samples}")
        return samples.pop()

    def test_after_the_typed_text_and_on_the_help_screen(self):
        with Pane(100, 34) as pane:  # centred: the place is the screen's, not the pane's
            rows = pane.first_turn()
            prompt = rows.index(">")
            self.assertEqual(self.cursor(pane), (1, prompt))  # after ">"
            pane.type("wes")
            pane.wait_for(lambda rows: rows[prompt] == "> WES", what="the typed letters")
            self.assertEqual(self.cursor(pane), (5, prompt))
            pane.keys("BSpace")
            pane.wait_for(lambda rows: rows[prompt] == "> WE", what="a letter rubbed out")
            self.assertEqual(self.cursor(pane), (4, prompt))
            pane.keys("BSpace", "BSpace")
            rows = pane.command("help", then="help")
            # The row below the help text, where the console's cursor ends it.
            last = max(i for i, row in enumerate(rows) if row)
            self.assertEqual(self.cursor(pane), (0, last + 1))


class Time(unittest.TestCase):
    def test_countdown_runs_down_and_times_out_under_a_fast_clock(self):
        speed = 60
        with Pane(prefix=["faketime", "-f", f"+0 x{speed}"]) as pane:
            pane.started()
            pane.type(" ")
            shown = assert_times_out(self, pane.rows, 600 / speed, give_up=600 / speed * 2,
                                     delta=3)
            self.assertGreater(len(shown), 5)
            pane.type("x")
            pane.assert_ends_cleanly(self, within=1)


class Ends(unittest.TestCase):
    """However the player ends the game, the process goes at once, with status 0."""

    def test_ctrl_c_at_the_prompt_and_while_the_end_message_waits(self):
        for place in ["prompt", "end message"]:
            with self.subTest(place=place), Pane() as pane:
                pane.first_turn()
                if place == "prompt":
                    pane.type("go nor")
                    pane.wait_for(lambda r: r[23] == "> GO NOR", what="echo")
                else:
                    pane.command("enter car", "car_ending")
                pane.keys("C-c")
                pane.assert_ends_cleanly(self, within=0.5)

    def test_the_pane_killed_under_the_game(self):
        with Pane() as pane:
            pane.first_turn()
            pane.tmux("kill-pane")
            status, taken, _, _ = pane.ended()
            self.assertEqual(status, 0)
            self.assertLess(taken, 0.5)

    def test_suspended_with_the_terminal_restored_and_redrawn_when_resumed(self):
        with Pane() as pane:
            pane.first_turn()
            pane.type("go")
            pane.wait_for(lambda r: r[23] == "> GO", what="echo")
            pane.keys("C-z")
            stopped = os.path.join(pane.dir, "stopped")
            deadline = time.monotonic() + 3
            while not os.path.exists(stopped):
                self.assertLess(time.monotonic(), deadline, "the game did not stop")
                time.sleep(0.02)
            with open(stopped) as f, open(os.path.join(pane.dir, "before")) as g:
                self.assertEqual(f.read(), g.read())
            self.assertEqual(pane.flags(), (False, True))
            os.remove(stopped)
            open(os.path.join(pane.dir, "resume"), "w").close()
            rows = pane.wait_for(lambda r: r[23] == "> GO", what="the screen again")
            self.assertEqual(rows[2:23], expected("location_1")[2:23])
            # The keys work as before: the line typed goes on.
            pane.keys("BSpace", "BSpace")
            pane.type("w")
            pane.keys("Enter")
            pane.shows("location_2")
            pane.keys("C-c")
            pane.assert_ends_cleanly(self, within=0.5)


class Sizes(unittest.TestCase):
    def test_exactly_80_by_30_grey_on_black(self):
        with Pane(80, 30) as pane:
            pane.first_turn()
            colours = set(re.findall(r"\x1b\[([0-9;]*)m", "\n".join(pane.lines(colours=True))))
            colours = {c for c in colours if c not in ("", "0", "39", "49")}
            self.assertLessEqual(colours, GREY_ON_BLACK)
            self.assertTrue(pane.flags()[0])
            pane.keys("C-c")
            pane.assert_ends_cleanly(self, within=0.5)

    def test_centred_in_a_larger_terminal(self):
        with Pane(100, 40) as pane:
            pane.first_turn()
            lines = pane.lines()
            top, left = pane.offset()
            self.assertEqual((top, left), (5, 10))
            outside = lines[:top] + lines[top + 30:] + [line[:left] for line in lines]
            self.assertEqual("".join(outside).strip(), "")
            pane.command("w", "location_2")
            pane.keys("C-c")
            pane.assert_ends_cleanly(self, within=0.5)

    def test_smaller_shows_the_sizes_then_the_game_once_large_enough(self):
        with Pane(60, 20) as pane:
            message = "The terminal must be at least 80 x 30; it is 60 x 20."
            deadline = time.monotonic() + 5
            while pane.lines()[9].strip() != message:
                self.assertLess(time.monotonic(), deadline, "\n".join(pane.lines()))
                time.sleep(0.05)
            self.assertEqual(sum(1 for line in pane.lines() if line.strip()), 1)
            # The game goes on underneath: a key leaves the opening story.
            pane.type(" ")
            time.sleep(0.3)
            pane.tmux("resize-window", "-x", "90", "-y", "32")
            pane.width, pane.height = 90, 32
            pane.shows("location_1")
            pane.tmux("resize-window", "-x", "79", "-y", "32")
            pane.width = 79
            deadline = time.monotonic() + 5
            while "it is 79 x 32" not in "".join(pane.lines()):
                self.assertLess(time.monotonic(), deadline, "\n".join(pane.lines()))
                time.sleep(0.05)
            pane.keys("C-c")
            pane.assert_ends_cleanly(self, within=0.5)


class Garbage(unittest.TestCase):
    def test_random_bytes_never_crash_the_game_nor_type_anything_but_letters(self):
        rng = random.Random(20261216)
        # Everything but the bytes and sequences that end, suspend or pause the game or are
        # Enter: Ctrl+C, Ctrl+Z, CR, 'u' (which ends the keyboard enhancement's sequences,
        # Ctrl+C among them) and 'M' (SS3 M is the keypad's Enter).
        alphabet = ([c for c in range(0x100) if c not in (0x03, 0x1a, 0x0d, ord("u"), ord("M"))]
                    + [0x1b] * 40 + [ord(c) for c in "[O;~$^?:0123456789"] * 6)
        data = bytes(rng.choice(alphabet) for _ in range(3000)).replace(b"27;", b"2;")
        want = expected("location_1")
        with Pane() as pane:
            pane.first_turn()
            for i in range(0, len(data), 250):
                pane.tmux("send-keys", "-H", *[f"{b:02x}" for b in data[i:i + 250]])
            deadline = time.monotonic() + 2
            echoes = set()
            while time.monotonic() < deadline:
                rows = pane.rows()
                # The turn's screen stands, the countdown running above it.
                self.assertIsNotNone(countdown(rows))
                self.assertEqual([rows[0]] + rows[2:23], [want[0]] + want[2:23])
                # Rows come right-trimmed: an empty line reads as ">" alone.
                echo = "".join(rows[23:29])
                self.assertRegex(echo, r"^>( [A-Z ]*)?$")
                echoes.add(echo)
                time.sleep(0.1)
            self.assertGreater(len(echoes), 3)  # the keys were still being worked off
            self.assertFalse(os.path.exists(os.path.join(pane.dir, "status")))
            pane.keys("C-c")
            pane.assert_ends_cleanly(self, within=0.5)


class NoTerminal(unittest.TestCase):
    def test_without_a_display_and_a_terminal_on_both_sides_one_line_and_a_failure(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        for side, reason in [("input", "standard output is not a terminal"),
                             ("output", "standard input is not a terminal")]:
            with self.subTest(terminal_only_on=side):
                leader, follower = pty.openpty()
                try:
                    ends = {"stdin": follower if side == "input" else subprocess.DEVNULL,
                            "stdout": follower if side == "output" else subprocess.PIPE}
                    run = subprocess.run([os.path.join(BIN, "gravenhold")], env=env, timeout=5,
                                         stderr=subprocess.PIPE, text=True, **ends)
                finally:
                    os.close(follower)
                    os.close(leader)
                self.assertEqual(run.returncode, 1)
                # Why there is no window, and why the terminal cannot serve instead.
                self.assertEqual(run.stderr, "gravenhold: cannot open the X display (DISPLAY is "
                                 f"not set), and cannot play in this terminal ({reason})\n")


def main():
    global BIN
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    args, rest = parser.parse_known_args()
    for tool in ["tmux", "faketime"]:
        if not shutil.which(tool):
            sys.exit(f"terminal_test.py: {tool} is missing")
    BIN = os.path.abspath(args.bin)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
