#!/usr/bin/env python3
"""End to end on a desktop: the built game under a real window manager (Debian's openbox).

The game in a private Xvfb with openbox managing it: the window's title, class and icon as task
bars read them, where it is placed and at what scale, the window manager's close button, full
screen through the window manager on a screen of 1920 x 1200, and a window resized by the user
there. Each game starts on a screen of 1024 x 768, where the window opens at 1 x, but one on
1920 x 1080, where it opens at 2 x. The class and icon are compared with what the build made
for the desktop: the desktop entry's StartupWMClass and the icon theme's PNGs.

Usage: desktop_test.py --bin DIR --entry FILE [unittest arguments]: DIR holds gravenhold,
send_close and decode_screenshot; FILE is the build's desktop entry, with the icon theme's
folders in icons/ beside it.
"""

import argparse
import os
import random
import re
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import x_session  # noqa: E402
from x_session import (WindowedRun, parse_arguments, placement_in, resize_storm,  # noqa: E402
                       run)
from expected_screens import expected, same_screen  # noqa: E402

BIN = None
ENTRY = None
SCREEN = (1920, 1200)
_SESSION = []


def setUpModule():
    xvfb = x_session.Xvfb(largest="%dx%d" % SCREEN)
    _SESSION.append(xvfb)
    x_session.use_display(xvfb.display)
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _SESSION.append(wm)
    # Running once it has put its check window on the root, and through its start once it
    # has said what the work area is: a change of the screen's size before that goes unseen.
    def started():
        root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"],
                              capture_output=True, text=True).stdout
        return "window id" in root and "_NET_WORKAREA(CARDINAL)" in root
    deadline = time.monotonic() + 10
    while not started():
        if time.monotonic() > deadline or wm.poll() is not None:
            tearDownModule()
            raise RuntimeError("openbox did not start")
        time.sleep(0.05)


def tearDownModule():
    for part in reversed(_SESSION):
        if isinstance(part, subprocess.Popen):
            part.terminate()
            part.wait(timeout=5)
        else:
            part.stop()
    _SESSION.clear()


class desktop_of(x_session.screen_of):
    """The screen made that size for a `with` block, once the window manager has taken the
    new size on as its work area; and given back its size after, likewise."""

    def __enter__(self):
        super().__enter__()
        self.taken_on(self.size)

    def __exit__(self, *exc):
        super().__exit__(*exc)
        self.taken_on(self.before)

    @staticmethod
    def taken_on(size):
        wanted = "= 0, 0, %d, %d" % size
        deadline = time.monotonic() + 5
        while wanted not in run("xprop", "-root", "_NET_WORKAREA"):
            if time.monotonic() > deadline:
                raise AssertionError("the window manager did not take the new size on")
            time.sleep(0.05)


def opening():
    return expected("opening")


def desktop_entry():
    """The build's desktop entry, as a dict of its keys."""
    with open(ENTRY, encoding="utf-8") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


def png_pixels(path):
    """A PNG's pixels as 0xAARRGGBB words, row by row (ImageMagick reads it)."""
    rgba = subprocess.run(["convert", "png:" + path, "-depth", "8", "rgba:-"],
                          capture_output=True, check=True).stdout
    return [rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]
            for i in range(0, len(rgba), 4)]


class Game(WindowedRun):
    def __init__(self):
        super().__init__(BIN, [os.path.join(BIN, "gravenhold")])

    def started(self):
        self.find_window()
        return self.shows_opening()

    def shows_opening(self, placement=()):
        return self.wait_for(lambda s: s.text() == opening(), placement=placement)

    def place(self):
        """The window's inside on the screen: x, y, width, height. (xdotool's position adds the
        frame's edges under a window manager; xwininfo's does not.)"""
        out = run("xwininfo", "-id", self.window)
        value = lambda name: int(re.search(name + r":\s+(-?\d+)", out)[1])  # noqa: E731
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                value("Height"))

    def prop(self, name, format_=None):
        extra = ["-f", name, format_] if format_ else []
        return run("xprop", "-id", self.window, "-notype", *extra, name).strip()

    def wait_until(self, condition, what, timeout=3):
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError(what)
            time.sleep(0.05)

    def ended_cleanly(self, test, within):
        status, seconds, err = self.ended(timeout=max(2, within * 4))
        test.assertEqual((status, err), (0, ""))
        test.assertLess(seconds, within)


class Identity(unittest.TestCase):
    def test_title_class_icon_and_placement(self):
        with Game() as game:
            game.started()
            self.assertEqual(game.prop("WM_NAME"), 'WM_NAME = "Untitled"')
            wm_class = game.prop("WM_CLASS")
            self.assertEqual(wm_class, 'WM_CLASS = "gravenhold", "Gravenhold"')
            self.assertEqual(desktop_entry()["StartupWMClass"], "Gravenhold")
            # The window manager took the class on: its own record of the window has it.
            self.assertEqual(game.prop("_OB_APP_CLASS"), '_OB_APP_CLASS = "Gravenhold"')

            # The icon: each size it carries is the installed icon of that size, pixel for pixel.
            words = [int(w) for w in game.prop("_NET_WM_ICON", "32c").split("=")[1].split(",")]
            sizes = []
            while words:
                width, height = words[0], words[1]
                pixels, words = words[2:2 + width * height], words[2 + width * height:]
                # The icon the desktop entry names, as the build made it for the icon theme.
                png = os.path.join(os.path.dirname(ENTRY), "icons", f"{width}x{height}", "apps",
                                   desktop_entry()["Icon"] + ".png")
                with self.subTest(size=width):
                    self.assertEqual(pixels, png_pixels(png))
                sizes.append(width)
            self.assertEqual(sizes, [16, 32, 48, 64])

            # Placed by the window manager: no position asked for, so not pinned to the corner.
            hints = game.prop("WM_NORMAL_HINTS")
            self.assertNotIn("location", hints)
            self.assertIn("specified size: 640 by 480", hints)
            x, y, width, height = game.place()
            self.assertEqual((width, height), (640, 480))
            self.assertGreater(x, 0)
            self.assertGreater(y, 20)

    def test_a_work_area_that_holds_it_twice_framed_opens_the_window_at_2x(self):
        with desktop_of(1920, 1080), Game() as game:
            game.find_window()
            # The decoder checks that every screen pixel became one 2 x 2 block.
            screen = game.shows_opening(placement=(0, 0, 2))
            self.assertEqual(screen.colours, {"0,0,0", "170,170,170"})
            self.assertEqual(game.place()[2:], (1280, 960))
            self.assertIn("specified size: 1280 by 960", game.prop("WM_NORMAL_HINTS"))


def close_button(game):
    # openbox's default theme: the close button is the last in the title bar, 20 pixels high
    # above the window's inside.
    x, y, width, _ = game.place()
    run("xdotool", "mousemove", str(x + width - 10), str(y - 11), "click", "1")


def wmctrl_close(game):
    # Asks the window manager (_NET_CLOSE_WINDOW), which sends the window WM_DELETE_WINDOW.
    run("wmctrl", "-i", "-c", game.window)


class Closing(unittest.TestCase):
    """The window manager's close ends the game at once with status 0, whatever it does."""

    def at_opening(self, game):
        game.started()

    def while_typing(self, game):
        game.started()
        game.keys("key space")
        game.wait_for(lambda s: s.text()[23] == ">")
        game.keys(["type", "--delay", "20", "go nor"])
        game.wait_for(lambda s: s.text()[23] == "> GO NOR")

    def at_end_message(self, game):
        game.started()
        game.keys("key space")
        game.wait_for(lambda s: s.text()[23] == ">")
        game.keys("type quit", "key Return")
        game.wait_for(lambda s: s.text()[29] == "Press any key to continue")

    def test_close_anywhere(self):
        for place in [self.at_opening, self.while_typing, self.at_end_message]:
            for close in [close_button, wmctrl_close]:
                with self.subTest(place=place.__name__, close=close.__name__), Game() as game:
                    place(game)
                    close(game)
                    game.ended_cleanly(self, within=0.5)


class Screen(unittest.TestCase):
    def test_alt_enter_goes_full_screen_and_back_through_the_window_manager(self):
        with Game() as game:
            game.started()
            self.enterContext(desktop_of(*SCREEN))
            placed = game.place()
            game.keys("key alt+Return")
            game.wait_until(lambda: "FULLSCREEN" in game.prop("_NET_WM_STATE"),
                            "not full screen in the window manager's eyes")
            game.wait_until(lambda: game.place() == (0, 0, *SCREEN), "not the whole screen")
            # 1920 x 1200 holds the screen twice (1280 x 960), centred.
            screen = game.shows_opening(placement=(320, 120, 2))
            self.assertEqual(screen.outside, {"0,0,0"})
            game.keys("key alt+Return")
            game.wait_until(lambda: "FULLSCREEN" not in game.prop("_NET_WM_STATE"),
                            "still full screen")
            game.wait_until(lambda: game.place() == placed, "not back where it was")
            game.shows_opening()
            # Alt+Enter reached the window manager, not the game: the story still waits for
            # a key, and the window's close still ends the game.
            wmctrl_close(game)
            game.ended_cleanly(self, within=0.5)

    def test_resized_window_keeps_the_picture_crisp_centred_with_black_bars(self):
        for size, placement in [((1400, 1000), (60, 20, 2)), ((1000, 700), (180, 110, 1)),
                                ((1301, 961), (10, 0, 2))]:
            with self.subTest(size=size), Game() as game:
                game.started()
                with desktop_of(*SCREEN):
                    run("xdotool", "windowsize", "--sync", game.window, *map(str, size))
                    game.wait_until(lambda: game.place()[2:] == size, "not resized")
                    # The decoder checks that every screen pixel is one scale x scale block.
                    screen = game.shows_opening(placement=placement)
                    self.assertEqual(screen.colours, {"0,0,0", "170,170,170"})
                    self.assertEqual(screen.outside, {"0,0,0"})


def drag_corner(game, moves):
    """Drags the frame's bottom right corner with the mouse through `moves` (offsets from where
    it started), as a player would: button down, moves, button up."""
    x, y, width, height = game.place()
    # openbox's default theme: the frame's bottom edge, with its corner grips, is 5 pixels high
    # below the window's inside.
    corner_x, corner_y = x + width, y + height + 3
    words = ["mousemove", str(corner_x), str(corner_y), "mousedown", "1"]
    for dx, dy in moves:
        words += ["sleep", "0.03", "mousemove", str(corner_x + dx), str(corner_y + dy)]
    run("xdotool", *words, "sleep", "0.03", "mouseup", "1")


class Resizing(unittest.TestCase):
    """The window resized over and over while the game draws: the game lives on, and once the
    size settles its picture is crisp and centred."""

    def assertAlive(self, game):
        if game.process.poll() is not None:
            self.fail("the game ended: " + game.process.stderr.read())

    def test_storm_of_resizes_while_typing_and_corner_drags(self):
        rng = random.Random(20)
        with Game() as game:
            game.started()
            self.enterContext(desktop_of(*SCREEN))
            game.keys("key space")
            game.wait_for(lambda s: s.text()[23] == ">")
            # Letters typed and rubbed out all along, each a frame of its own besides the
            # countdown's 30 a second.
            def type_and_rub_out():
                for _ in range(20):
                    run("xdotool", "type", "--delay", "30", "north")
                    run("xdotool", "key", "--delay", "30", *["BackSpace"] * 5)
            typing = threading.Thread(target=type_and_rub_out)
            typing.start()
            resizes = 0
            try:
                while typing.is_alive() or resizes < 300:
                    sizes = [(rng.randint(200, 1500), rng.randint(150, 1100)) for _ in range(60)]
                    try:
                        resize_storm(game.window, sizes)
                    except subprocess.CalledProcessError:
                        self.assertAlive(game)  # the window's end is the fault to report
                        raise
                    resizes += len(sizes)
            finally:
                typing.join()
            self.assertAlive(game)
            # Not while typing: openbox holds the keyboard while the mouse resizes. From a size
            # that leaves the corner on the screen.
            run("xdotool", "windowsize", "--sync", game.window, "800", "600")
            for _ in range(3):
                before = game.place()[2:]
                drag_corner(game, [(rng.randint(-150, 300), rng.randint(-100, 200))
                                   for _ in range(8)])
                self.assertNotEqual(game.place()[2:], before, "the drag did not resize")
            self.assertAlive(game)
            size = (1400, 1000)
            run("xdotool", "windowsize", "--sync", game.window, *map(str, size))
            game.wait_until(lambda: game.place()[2:] == size, "not resized")
            # The decoder checks that every screen pixel is one scale x scale block.
            screen = game.wait_for(lambda s: same_screen(s.text(), "location_1"),
                                   placement=placement_in(*size))
            self.assertEqual(screen.colours, {"0,0,0", "170,170,170"})
            self.assertEqual(screen.outside, {"0,0,0"})
            close_button(game)
            game.ended_cleanly(self, within=0.5)


def main():
    global BIN, ENTRY
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--entry", required=True)
    args, rest = parser.parse_known_args()
    ENTRY = os.path.abspath(args.entry)
    sys.argv = [sys.argv[0], *rest]
    BIN, argv = parse_arguments(["openbox", "wmctrl", "xprop", "xwininfo", "convert"])
    unittest.main(argv=argv, verbosity=2)


if __name__ == "__main__":
    main()
