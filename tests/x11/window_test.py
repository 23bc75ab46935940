#!/usr/bin/env python3
"""Window tests: the real console window under a private Xvfb, driven with xdotool.

Each test starts tests/x11/window_probe in a mode, finds its window, sends keys or a close
request, and checks what the player would see (the screenshot read back as text) and what the
process does (exit status, how soon, what it prints).

Usage: window_test.py --bin DIR [unittest arguments], DIR holding window_probe, send_close
and decode_screenshot.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from x_session import (WindowedRun, parse_arguments, run, setUpModule,  # noqa: E402,F401
                       tearDownModule, window_ids)
from x_session import placement_in, screen_of, screen_size, set_screen_size  # noqa: E402
from ends_anywhere import assert_held_enter_waits  # noqa: E402

BIN = None



class Probe(WindowedRun):
    """One run of window_probe in a mode."""

    def __init__(self, mode, env=None):
        super().__init__(BIN, [os.path.join(BIN, "window_probe"), mode], env=env)
        self.mode = mode

    def started(self):
        """The first screen showing the mode has begun: the probe is then running."""
        self.find_window()
        if self.mode == "print":  # scrolls row 1 away at once
            return self.wait_for(lambda s: any(r.startswith("printing line") for r in s.text()))
        return self.wait_for(lambda screen: screen.text()[0] == "PROBE " + self.mode)


def key_log(screen):
    """The key strings and key codes the keys probe showed, each in the order read."""
    rows = screen.text()[1:]
    strings = [row[2:] for row in rows if row.startswith("S ")]
    codes = [int(row[2:]) for row in rows if row.startswith("C ")]
    return strings, codes


SHIFT_L, SHIFT_R, CTRL_L, ALT_L, CAPS, NUM = 100304, 100303, 100306, 100308, 100301, 100300


class WindowTests(unittest.TestCase):
    def test_untitled_640x480_at_top_left_grey_on_black(self):
        with Probe("keys") as probe:
            screen = probe.started()
            self.assertEqual(run("xdotool", "getwindowname", probe.window).strip(), "Untitled")
            self.assertEqual(probe.geometry(), (0, 0, 640, 480))
            self.assertEqual(screen.colours, {"0,0,0", "170,170,170"})
            self.assertEqual(screen.text()[1:], [""] * 29)

    def test_alt_enter_steps_into_full_screen_and_back(self):
        with Probe("keys") as probe:
            probe.started()
            # Opened at 1 x on the smaller screen; full screen on the screen as it is now.
            self.enterContext(screen_of(1280, 1024))
            probe.keys("key alt+Return")
            # 1280 x 1024 holds the screen twice over, 32 black rows above and below; the
            # decoder also checks that every screen pixel became one 2 x 2 block.
            screen = probe.wait_for(lambda s: s.text()[0] == "PROBE keys", placement=(0, 32, 2))
            self.assertEqual(probe.geometry(), (0, 0, 1280, 1024))
            self.assertEqual(screen.colours, {"0,0,0", "170,170,170"})
            self.assertEqual(screen.outside, {"0,0,0"})
            probe.keys("key a")  # a change drawn at the larger scale
            screen = probe.wait_for(lambda s: "S 61" in s.text(), placement=(0, 32, 2))
            self.assertEqual(screen.outside, {"0,0,0"})
            probe.keys("key alt+Return")
            deadline = time.monotonic() + 2
            while probe.geometry() != (0, 0, 640, 480) and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertEqual(probe.geometry(), (0, 0, 640, 480))
            screen = probe.wait_for(lambda s: len(key_log(s)[1]) >= 6)
            # Alt reaches the game; Enter, reserved with Alt, does not.
            self.assertEqual(key_log(screen), (["61"], [ALT_L, -ALT_L, 97, -97, ALT_L, -ALT_L]))


class KeyTests(unittest.TestCase):
    """Keys as the game reads them: the key strings and the key codes (releases negative)."""

    CASES = [
        # xdotool words, key strings shown, key codes shown
        (["key a"], ["61"], [97, -97]),
        # xdotool lets go of the modifiers before the key.
        (["key shift+a"], ["41"], [SHIFT_L, 65, -SHIFT_L, -65]),
        # Keycode 62 is Shift_R; named, xdotool would press Shift_L with it.
        (["key 62"], [], [SHIFT_R, -SHIFT_R]),
        (["key F1"], ["00 3b"], [15104, -15104]),
        (["key F12"], ["00 58"], [22528, -22528]),
        (["key Left"], ["00 4b"], [19200, -19200]),
        (["key Delete"], ["00 53"], [21248, -21248]),
        # The keypad by keycode (79 is 7 / Home, 77 Num Lock): named, xdotool would toggle
        # Num Lock by itself. Num Lock off, 7 is Home; on, it types 7.
        (["key 79"], ["00 47"], [18176, -18176]),
        (["key 77 79 77"], ["37"], [NUM, -NUM, 55, -55, NUM, -NUM]),
        (["key Return"], ["0d"], [13, -13]),
        (["key KP_Enter"], ["0d"], [13, -13]),
        (["key BackSpace Tab Escape"], ["08", "09", "1b"], [8, -8, 9, -9, 27, -27]),
        (["key ctrl+a"], ["01"], [CTRL_L, 1, -CTRL_L, -1]),
        # Caps Lock gives capitals, and Shift under Caps Lock small letters again.
        (["key Caps_Lock a shift+b Caps_Lock"], ["41", "62"],
         [CAPS, -CAPS, 65, -65, SHIFT_L, 98, -SHIFT_L, -98, CAPS, -CAPS]),
        # A release gives what its press gave, whatever was let go of first: Ctrl+A comes up
        # as 1, not as 97.
        (["keydown ctrl", "keydown a", "keyup ctrl", "keyup a"], ["01"],
         [CTRL_L, 1, -CTRL_L, -1]),
        # Pause holds the game; the next press only ends the hold and is not seen.
        (["key Pause", "key x", "key y"], ["79"], [121, -121]),
    ]

    def test_keys(self):
        for words, strings, codes in self.CASES:
            with self.subTest(keys=words), Probe("keys") as probe:
                probe.started()
                probe.keys(*words)
                screen = probe.wait_for(lambda s: len(key_log(s)[1]) >= len(codes))
                time.sleep(0.1)  # anything more would show by now
                self.assertEqual(key_log(probe.screenshot()), (strings, codes))

    def test_held_key_repeats_its_press_with_one_release(self):
        with Probe("keys") as probe:
            probe.started()
            probe.keys("keydown a", "sleep 1.2", "keyup a")
            screen = probe.wait_for(lambda s: -97 in key_log(s)[1])
            strings, codes = key_log(screen)
            self.assertGreater(codes.count(97), 2)
            self.assertEqual(codes, [97] * codes.count(97) + [-97])
            self.assertEqual(strings, ["61"] * codes.count(97))


class FocusTests(unittest.TestCase):
    def test_keys_held_when_focus_leaves_get_their_releases(self):
        with Probe("keys") as probe:
            probe.started()
            # A and Shift held; focus then goes to another window while they stay down.
            probe.keys("keydown a", "keydown shift")
            probe.wait_for(lambda s: SHIFT_L in key_log(s)[1])
            other = Probe("wait")
            try:
                deadline = time.monotonic() + 5
                while not other.window and time.monotonic() < deadline:
                    other.window = next((w for w in window_ids() if w != probe.window), None)
                    time.sleep(0.02)
                # Both stand at (0, 0): the other moves beside the probe, to leave it in view,
                # on a screen wide enough for both.
                with screen_of(1280, 1024):
                    run("xdotool", "windowmove", "--sync", other.window, "640", "0")
                    other.wait_for(lambda s: s.text()[0] == "PROBE wait")
                    run("xdotool", "windowfocus", "--sync", other.window)
                    screen = probe.wait_for(lambda s: -SHIFT_L in key_log(s)[1])
                    time.sleep(0.3)  # the keys are still down: nothing more may come
                    self.assertEqual(key_log(probe.screenshot()), key_log(screen))
            finally:
                run("xdotool", "keyup", "shift", "keyup", "a")
                other.process.kill()
                other.process.communicate()
            _, codes = key_log(screen)
            # A repeats while Shift is down (its first presses may have scrolled away); then
            # each key held gets one release, in no set order, and nothing comes after.
            self.assertEqual(sorted(codes[-2:]), [-SHIFT_L, -97])
            self.assertLessEqual(set(codes[:-2]), {97, SHIFT_L})
            self.assertIn(97, codes[:-2])


def close_request(probe):
    probe.close_request()


def ctrl_break(probe):
    probe.keys("key ctrl+Pause")


class EndingTests(unittest.TestCase):
    """However the game is ended, the process goes at once with status 0 and says nothing."""

    def assertEndsCleanly(self, probe):
        status, seconds, err = probe.ended()
        self.assertEqual((status, err), (0, ""))
        self.assertLess(seconds, 2)

    def test_close_request_and_ctrl_break_end_the_game_whatever_it_is_doing(self):
        for mode in ["print", "pace", "wait", "end", "keys"]:
            for ask in [close_request, ctrl_break]:
                with self.subTest(mode=mode, ask=ask.__name__), Probe(mode) as probe:
                    probe.started()
                    ask(probe)
                    self.assertEndsCleanly(probe)

    def test_end_program_shows_its_line_and_ends_at_a_key(self):
        with Probe("end") as probe:
            screen = probe.started()
            self.assertEqual(screen.text()[29], "Press any key to continue")
            probe.keys("key x")
            self.assertEndsCleanly(probe)

    def test_a_key_held_into_the_end_message_waits_to_be_pressed_again(self):
        with Probe("end_at_key") as probe:
            probe.started()
            assert_held_enter_waits(self, probe, lambda: self.assertEndsCleanly(probe))

    def test_game_returning_ends_the_program(self):
        with Probe("return") as probe:
            # Timed from the start of the process, so its start-up counts too: a sanitizer
            # build may take seconds to get there. What matters is that it ends, cleanly.
            status, _, err = probe.ended(timeout=20)
            self.assertEqual((status, err), (0, ""))

    def test_lost_display_ends_with_one_line_and_a_failure_status(self):
        with Probe("pace") as probe:
            probe.started()
            run("xdotool", "windowkill", probe.window)  # the server drops the connection
            status, _, err = probe.ended()
            self.assertEqual(status, 1)
            self.assertEqual(err, "gravenhold: lost the connection to the X display\n")

    def test_without_a_display_one_line_and_a_failure_status(self):
        for display in [None, ":999"]:
            env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
            if display:
                env["DISPLAY"] = display
            with self.subTest(display=display), Probe("keys", env=env) as probe:
                status, _, err = probe.ended()
                self.assertNotEqual(status, 0)
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertIn("display", err)


class ResizeTests(unittest.TestCase):
    """Without a window manager: the opening scale on a larger screen; full screen on a screen
    whose size has changed since the game started, and while the window covers it."""

    def test_a_screen_that_holds_it_twice_opens_the_window_at_2x(self):
        with screen_of(1920, 1080), Probe("keys") as probe:
            probe.find_window()
            # The decoder checks that every screen pixel became one 2 x 2 block.
            screen = probe.wait_for(lambda s: s.text()[0] == "PROBE keys", placement=(0, 0, 2))
            self.assertEqual(probe.geometry(), (0, 0, 1280, 960))
            self.assertEqual(screen.colours, {"0,0,0", "170,170,170"})

    def test_full_screen_covers_the_screen_as_it_is_now(self):
        start = screen_size()
        try:
            with Probe("keys") as probe:
                probe.started()
                set_screen_size(1000, 800)
                probe.keys("key alt+Return")
                # 1000 x 800 holds the screen once, centred.
                screen = probe.wait_for(lambda s: s.text()[0] == "PROBE keys",
                                        placement=(180, 160, 1))
                self.assertEqual(probe.geometry(), (0, 0, 1000, 800))
                self.assertEqual(screen.outside, {"0,0,0"})
                # The screen changes size again while the window covers it: it follows.
                set_screen_size(*start)
                self.wait_for_geometry(probe, (0, 0, *start))
                probe.wait_for(lambda s: s.text()[0] == "PROBE keys",
                               placement=placement_in(*start))
                probe.keys("key alt+Return")
                self.wait_for_geometry(probe, (0, 0, 640, 480))
                screen = probe.wait_for(lambda s: len(key_log(s)[1]) >= 4)
                # Alt reached the game, twice; Enter, reserved with Alt, did not.
                self.assertEqual(key_log(screen), ([], [ALT_L, -ALT_L, ALT_L, -ALT_L]))
        finally:
            set_screen_size(*start)

    def wait_for_geometry(self, probe, geometry):
        deadline = time.monotonic() + 3
        while probe.geometry() != geometry and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(probe.geometry(), geometry)


def main():
    global BIN
    BIN, argv = parse_arguments(["xrandr", "xwininfo"])
    unittest.main(argv=argv, verbosity=2)


if __name__ == "__main__":
    main()
