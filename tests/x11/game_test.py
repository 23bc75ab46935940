#!/usr/bin/env python3
"""End to end: the built game in a real X server, played with real key presses.

Each test starts build/gravenhold, finds its window by the title "Untitled", types with
xdotool, sends close requests as a window manager would, and reads screenshots back into 30
lines of 80 characters, compared whole with the expected screens in tests/game_screens (the
countdown on row 2 checked by its picture, since its value depends on the moment). The games
played whole are the table every host's driver plays (tests/games.json).

Usage: game_test.py --bin DIR [unittest arguments], DIR holding gravenhold, send_close and
decode_screenshot.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from x_session import (WindowedRun, game_keys, parse_arguments, run,  # noqa: E402,F401
                       screen_of, setUpModule, tearDownModule)
from ends_anywhere import (assert_ends_anywhere, at_ending, at_opening,  # noqa: E402
                           at_prompt_while_typing, on_help_screen)
from expected_screens import assert_times_out, countdown, same_screen  # noqa: E402
from games import add_tests, load, play_steps  # noqa: E402

BIN = None
GAMES = load()
GREY_ON_BLACK = {"0,0,0", "170,170,170"}




class Game(WindowedRun):
    """One run of the game. Every screenshot must be grey on black."""

    def __init__(self, prefix=(), env=None):
        super().__init__(BIN, [*prefix, os.path.join(BIN, "gravenhold")], env=env)

    def screenshot(self, placement=()):
        screen = super().screenshot(placement)
        if not screen.colours <= GREY_ON_BLACK:
            raise AssertionError(f"colours other than grey and black: {screen.colours}")
        return screen

    def shows(self, name, timeout=5, placement=()):
        return self.wait_for(lambda s: same_screen(s.text(), name), timeout, placement)

    def started(self):
        self.find_window()
        return self.shows("opening")

    def first_turn(self):
        self.started()
        self.keys("key space")
        return self.shows("location_1")

    def command(self, line, then):
        """Types `line` and Enter at the prompt, then waits for the screen `then`."""
        typing = [["type", "--delay", "20", line]] if line else []
        self.keys(*typing, "key Return")
        return self.shows(then)

    def assert_ends_cleanly(self, test, within):
        status, seconds, err = self.ended(timeout=max(2, within * 4))
        test.assertEqual((status, err), (0, ""))
        test.assertLess(seconds, within)


class WindowTests(unittest.TestCase):
    def test_untitled_640x480_showing_the_opening_story(self):
        with Game() as game:
            game.started()
            self.assertEqual(run("xdotool", "getwindowname", game.window).strip(), "Untitled")
            self.assertEqual(game.geometry(), (0, 0, 640, 480))

    def test_alt_enter_scales_to_full_screen_and_back(self):
        with Game() as game:
            game.first_turn()
            # Opened at 1 x on the smaller screen; full screen on the screen as it is now.
            self.enterContext(screen_of(1280, 1024))
            game.keys("key alt+Return")
            # 1280 x 1024 holds the screen twice over, 32 black rows above and below.
            screen = game.shows("location_1", placement=(0, 32, 2))
            self.assertEqual(game.geometry(), (0, 0, 1280, 1024))
            self.assertEqual(screen.outside, {"0,0,0"})
            game.keys("key alt+Return")
            deadline = time.monotonic() + 3
            while game.geometry() != (0, 0, 640, 480) and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertEqual(game.geometry(), (0, 0, 640, 480))
            # Alt+Enter typed nothing: the prompt is still empty and the game goes on.
            game.shows("location_1")
            game.command("w", "location_2")


def play(test, played):
    """Plays a game of the table with real key presses, every screen compared whole."""
    with Game() as game:
        game.find_window()

        def wait_for(shown, number, what):
            try:
                game.wait_for(lambda screen: shown(screen.text()))
            except AssertionError as error:
                raise AssertionError(f"{what}: {error}") from None

        play_steps(test, played, lambda keys: game.keys(*game_keys(keys)),
                   lambda: game.screenshot().text(), wait_for,
                   lambda: game.assert_ends_cleanly(test, within=1))


class FullGames(unittest.TestCase):
    """The games of the table played to the program's end."""


class TextScreens(unittest.TestCase):
    """The games of the table that visit the text screens and stop there."""


add_tests(FullGames, [g for g in GAMES if g.ends], play)
add_tests(TextScreens, [g for g in GAMES if not g.ends], play)


class Time(unittest.TestCase):
    def test_countdown_runs_down_on_row_2(self):
        with Game() as game:
            game.first_turn()
            first = countdown(game.screenshot().text())
            start = time.monotonic()
            time.sleep(1.5)
            second = countdown(game.screenshot().text())
            elapsed = time.monotonic() - start
            self.assertLessEqual(first, 600)
            self.assertGreater(first, 590)
            self.assertAlmostEqual(first - second, elapsed, delta=0.4)

    def time_out(self, faketime, speed):
        limit = 600 / speed
        # libfaketime speeds up the game's clocks and sleeps alike (monotonic too).
        with Game(prefix=["faketime", "-f", faketime]) as game:
            game.started()
            game.keys("key space")
            assert_times_out(self, lambda: game.screenshot().text(), limit, give_up=limit * 2,
                             delta=max(3, limit * 0.2))
            game.keys("key x")
            game.assert_ends_cleanly(self, within=1)

    def test_time_out_after_ten_minutes(self):
        self.time_out("+0 x40", 40)

    def test_time_out_on_time_across_midnight(self):
        self.time_out("@2026-12-16 23:58:00 x40", 40)


def close_request(game):
    game.close_request()


def ctrl_break(game):
    game.keys("key ctrl+Pause")


def destroyed(game):
    """The window destroyed by another program (XDestroyWindow), with no close request."""
    run("xdotool", "windowclose", game.window)


class Faults(unittest.TestCase):
    """However the player ends the game, the process goes at once, with status 0."""

    def test_close_request_ctrl_break_or_destroyed_window_anywhere(self):
        assert_ends_anywhere(self, Game,
                             [at_opening, at_prompt_while_typing, on_help_screen, at_ending],
                             [close_request, ctrl_break, destroyed], within=0.5)

    def test_window_destroyed_while_it_changes_size(self):
        # In one xdotool run, so that the window goes while the game is still at the change.
        for change in [["key", "alt+Return"],
                       ["windowsize", "{w}", "800", "600", "sleep", "0.02",
                        "windowsize", "{w}", "700", "500"]]:
            with self.subTest(change=change[0]), Game() as game:
                game.first_turn()
                game.keys([*[word.format(w=game.window) for word in change],
                           "windowclose", game.window])
                game.assert_ends_cleanly(self, within=0.5)

    def test_flood_of_keys_at_the_prompt(self):
        def echoed(screen):
            """The letters after the prompt; a long echo has moved on to the rows below."""
            rows = screen.text()
            self.assertTrue(rows[23].startswith(">"), rows[23])
            letters = "".join(rows[23:])[1:].replace(" ", "")
            self.assertEqual(letters, "A" * len(letters))
            return len(letters)

        with Game() as game:
            game.first_turn()
            # 5,000 presses and as many releases, more than the key queue holds.
            for _ in range(5):
                game.keys("key --delay 0 " + " ".join(["a"] * 1000))
            # The editor works them off one a pass, a letter every other pass, while the
            # countdown keeps time.
            before = game.screenshot()
            start = time.monotonic()
            time.sleep(2)
            after = game.screenshot()
            elapsed = time.monotonic() - start
            self.assertAlmostEqual(countdown(before.text()) - countdown(after.text()), elapsed,
                                   delta=0.4)
            self.assertAlmostEqual(echoed(after) - echoed(before), elapsed * 15, delta=8)
            close_request(game)
            game.assert_ends_cleanly(self, within=0.5)


class NoDisplay(unittest.TestCase):
    def test_without_a_display_one_line_and_a_failure_status(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        with Game(env=env) as game:
            status, _, err = game.ended()
            self.assertNotEqual(status, 0)
            self.assertEqual(len(err.splitlines()), 1, err)
            self.assertIn("display", err)


def main():
    global BIN
    BIN, argv = parse_arguments(['faketime'])
    unittest.main(argv=argv, verbosity=2)


if __name__ == "__main__":
    main()
