#!/usr/bin/env python3
"""The built game in a terminal: build/gravenhold in a private tmux with no display.

Each test runs the game from a small shell script in a tmux pane of its own: the script
records the terminal's modes (stty -g) before and after the game and its exit status, so a
test sees both what the game left behind and how soon it ended. Keys are sent by tmux
send-keys (as a terminal sends them); the screen is read back with capture-pane and compared
whole with the expected screens in tests/game_screens (the countdown on row 2 checked by its
picture, since its value depends on the moment). The games played whole are the table every
host's driver plays (tests/games.json).

Usage: terminal_test.py --bin DIR [unittest arguments], DIR holding gravenhold.
"""

import argparse
import os
import pty
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from expected_screens import (END_MESSAGE, assert_times_out, countdown,  # noqa: E402
                              expected, same_screen)
from games import add_tests, load, play_steps  # noqa: E402

BIN = None
GAMES = load()
# The colours tmux reports for the game's grey on black, and no others.
GREY_ON_BLACK = {"38;5;248", "48;5;16"}

SCRIPT = """#!/bin/bash
# Survives the pane's end, to say how the game ended.
trap '' HUP
dir=$1; shift
# Job control, as in an interactive shell: Ctrl+Z stops the game, and "fg" brings it back.
set -m
stty -g > "$dir/before"
env -u DISPLAY "$@"
status=$?
ended=$EPOCHREALTIME  # a builtin: the moment the game was gone, to the microsecond
while [ "$status" = 148 ]; do  # stopped: note the modes it left, then wait to resume it
  stty -g > "$dir/stopped.new" && mv "$dir/stopped.new" "$dir/stopped"
  while [ ! -e "$dir/resume" ]; do sleep 0.05; done
  rm -f "$dir/resume"
  fg > /dev/null
  status=$?
  ended=$EPOCHREALTIME
done
stty -g > "$dir/after" 2>/dev/null
echo "$status $ended" > "$dir/status.new" && mv "$dir/status.new" "$dir/status"
exec sleep 600
"""



class Pane:
    """The game in a tmux pane of `width` x `height`, in a tmux server of its own."""

    def __init__(self, width=80, height=30, prefix=()):
        self.dir = tempfile.mkdtemp(prefix="gravenhold-terminal-")
        self.socket = os.path.join(self.dir, "tmux")
        self.width, self.height = width, height
        script = os.path.join(self.dir, "run.sh")
        with open(script, "w") as f:
            f.write(SCRIPT)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "TMUX")}
        self.env = env
        game = [*prefix, os.path.join(BIN, "gravenhold")]
        command = " ".join(shlex.quote(part) for part in ["bash", script, self.dir, *game])
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(width), "-y", str(height),
                  command)
        # The pane keeps the size asked for, whatever size clients would like.
        self.tmux("set-option", "-g", "window-size", "manual")

    def tmux(self, *args):
        self.sent = time.time()  # the last thing done to the pane, for timing the end
        return subprocess.run(["tmux", "-S", self.socket, *args], check=True, text=True,
                              capture_output=True, env=self.env, timeout=10).stdout

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True,
                       env=self.env)
        shutil.rmtree(self.dir, ignore_errors=True)

    # --- the screen ---
    def lines(self, colours=False):
        args = ["capture-pane", "-p"] + (["-e"] if colours else [])
        text = self.tmux(*args)
        lines = text.split("\n")[:self.height]
        return lines + [""] * (self.height - len(lines))

    def offset(self):
        return max(0, (self.height - 30) // 2), max(0, (self.width - 80) // 2)

    def rows(self):
        """The 30 rows of the game's screen, wherever it stands in the pane."""
        top, left = self.offset()
        lines = self.lines()
        return [line[left:left + 80].rstrip() for line in lines[top:top + 30]]

    def wait_for(self, test, timeout=5, what=None):
        deadline = time.monotonic() + timeout
        while True:
            rows = self.rows()
            if test(rows):
                return rows
            if time.monotonic() > deadline:
                raise AssertionError(f"no {what or 'such screen'} within {timeout} s; "
                                     "the pane shows:\n" + "\n".join(self.lines()))
            time.sleep(0.05)

    def shows(self, name, timeout=5):
        return self.wait_for(lambda rows: same_screen(rows, name), timeout, name)

    def flags(self):
        """Whether the pane is on its alternate screen, and whether its cursor shows."""
        out = self.tmux("display-message", "-p", "#{alternate_on} #{cursor_flag}").split()
        return out == ["1", "0"], out[1] == "1"

    # --- keys ---
    def type(self, text):
        self.tmux("send-keys", "-l", text)

    def keys(self, *names):
        self.tmux("send-keys", *names)

    def command(self, line, then):
        if line:
            self.type(line)
        self.keys("Enter")
        return self.shows(then)

    def started(self):
        return self.shows("opening")

    def first_turn(self):
        self.started()
        self.type(" ")
        return self.shows("location_1")

    # --- the end ---
    def ended(self, timeout=3):
        """(status, seconds from the last key or command sent to the game's end, modes
        before, modes after) once the game has ended."""
        sent = self.sent
        start = time.monotonic()
        path = os.path.join(self.dir, "status")
        while not os.path.exists(path):
            if time.monotonic() - start > timeout:
                raise AssertionError("the game did not end; the pane shows:\n" +
                                     "\n".join(self.lines()))
            time.sleep(0.01)

        def read(name):
            try:
                with open(os.path.join(self.dir, name)) as f:
                    return f.read().strip()
            except FileNotFoundError:
                return None
        status, ended = read("status").split()
        return int(status), float(ended) - sent, read("before"), read("after")

    def assert_ends_cleanly(self, test, within):
        """Ended with status 0 within `within` seconds, the terminal as it was found."""
        status, taken, before, after = self.ended(timeout=max(2, within * 4))
        test.assertEqual(status, 0)
        test.assertLess(taken, within)
        test.assertEqual(after, before)
        on_game_screen, cursor = self.flags()
        test.assertFalse(on_game_screen)
        test.assertTrue(cursor)
        test.assertNotIn(END_MESSAGE, "\n".join(self.lines()))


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
