"""A private X server and a program's window in it: screenshots read back as text, real keys.

Shared by the window tests and the end-to-end game tests. Keys go through xdotool (XTest, as a
keyboard would send them); a close request is the WM_DELETE_WINDOW message a window manager
sends (tools/send_close); screenshots are read back by tools/decode_screenshot.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time


def run(*command, timeout=10, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, timeout=timeout,
                          **kwargs).stdout


# How xdotool presses each named key of the games (tests/games.json).
XDOTOOL_KEYS = {"Enter": "Return", "Backspace": "BackSpace", "Space": "space",
                "Escape": "Escape", "Tab": "Tab", "Up": "Up", "Down": "Down", "Left": "Left",
                "Right": "Right"}


def game_keys(keys):
    """A games.json step's keys as xdotool commands: text typed 20 ms a character, named keys
    by their keysyms."""
    return [["type", "--delay", "20", value] if kind == "text" else ["key", XDOTOOL_KEYS[value]]
            for kind, value in keys]


def window_ids(viewable=False):
    """The windows titled "Untitled"; only those mapped and viewable, if asked."""
    only = ["--onlyvisible"] if viewable else []
    return subprocess.run(["xdotool", "search", *only, "--name", "^Untitled$"],
                          capture_output=True, text=True).stdout.split()


def screen_size():
    """The screen's size now, on the display of DISPLAY."""
    out = run("xwininfo", "-root")
    return int(re.search(r"Width: (\d+)", out)[1]), int(re.search(r"Height: (\d+)", out)[1])


def set_screen_size(width, height):
    """The screen made that size, as a player's display settings would (RandR). Xvfb's one
    output keeps its one mode, and xrandr reports that it could not shrink the output with the
    screen; the screen itself changes size all the same, and that is checked instead. It grows
    up to the size the server was started with (Xvfb's `largest`), no further."""
    size = f"{width}x{height}"
    subprocess.run(["xrandr", "--fb", size], capture_output=True, timeout=10)
    if screen_size() != (width, height):
        raise AssertionError(f"the screen did not become {size}")


class screen_of:
    """The screen made that size for a `with` block, and given back its size after."""

    def __init__(self, width, height):
        self.size = (width, height)

    def __enter__(self):
        self.before = screen_size()
        set_screen_size(*self.size)

    def __exit__(self, *exc):
        set_screen_size(*self.before)


class Xvfb:
    """A private X server on a display number of its own choosing (-displayfd).

    Its screen starts at `size`: 1024 x 768 by default, where the game's window opens at 1 x
    as on most screens a window manager's panels leave under 1280 x 1024. RandR can make it
    any size up to `largest` later (set_screen_size): the server is started at that size, its
    most, and its screen made smaller at once."""

    def __init__(self, size="1024x768", largest="1920x1200"):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", largest + "x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        if size != largest:
            here = {**os.environ, "DISPLAY": self.display}
            subprocess.run(["xrandr", "--fb", size], capture_output=True, timeout=10, env=here)
            root = run("xwininfo", "-root", env=here)
            if "Width: %s\n" % size.split("x")[0] not in root or \
                    "Height: %s\n" % size.split("x")[1] not in root:
                self.stop()
                raise RuntimeError(f"Xvfb's screen did not become {size}")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


_XVFB = None


def use_display(display):
    """Makes `display` the one the programs started from here use, with no D-Bus session bus:
    with a display and no bus address, GLib (the window's screen-reader side) would have
    dbus-launch start a bus that outlives the test. An address that cannot be reached is what a
    session without a bus gives the program."""
    os.environ["DISPLAY"] = display
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"


def setUpModule(**screen):
    """A test module's set-up (import it by this name): its own X server for all its tests,
    with the screen as Xvfb's `size` and `largest` say."""
    global _XVFB
    _XVFB = Xvfb(**screen)
    use_display(_XVFB.display)


def tearDownModule():
    if _XVFB:
        _XVFB.stop()


def parse_arguments(tools):
    """The --bin folder of a test script's command line, and the arguments left for unittest.
    Ends the script at once if a tool it needs is missing."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    args, rest = parser.parse_known_args()
    name = os.path.basename(sys.argv[0])
    for tool in ["Xvfb", "xrandr", "xwininfo", "xdotool", "import", *tools]:
        if not shutil.which(tool):
            sys.exit(f"{name}: {tool} is missing")
    return os.path.abspath(args.bin), [sys.argv[0], *rest]


class Screen:
    """A screenshot read back: the 30 text lines and the colours seen."""

    def __init__(self, output):
        lines = output.split("\n")
        self.rows = lines[:30]
        self.colours = set(lines[30].split()[1:])
        self.outside = set(lines[31].split()[1:]) if lines[31].startswith("outside") else None

    def text(self):
        return [row.rstrip() for row in self.rows]


class WindowedRun:
    """One run of a program that opens a window titled "Untitled"."""

    def __init__(self, bin_dir, command, env=None):
        self.bin_dir = bin_dir
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True, env=env)
        self.window = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
        self.process.communicate()
        # The server drops the window a moment after the process; the next run must not
        # find this one.
        deadline = time.monotonic() + 5
        while self.window and time.monotonic() < deadline and window_ids():
            time.sleep(0.02)

    def find_window(self, timeout=5):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = window_ids()
            if found:
                self.window = found[0]
                return self.window
            if self.process.poll() is not None:
                raise AssertionError("the program ended before its window appeared")
            time.sleep(0.02)
        raise AssertionError("no window titled Untitled")

    def screenshot(self, placement=()):
        try:
            taken = subprocess.run(["import", "-window", self.window, "-depth", "8", "ppm:-"],
                                   capture_output=True, timeout=10)
        except subprocess.TimeoutExpired:
            raise AssertionError("no screenshot within 10 s")
        if taken.returncode != 0:
            # A window not mapped yet, or already gone.
            raise AssertionError("no screenshot: " + taken.stderr.decode().strip())
        shot = taken.stdout
        decoded = subprocess.run([os.path.join(self.bin_dir, "decode_screenshot"),
                                  *map(str, placement)],
                                 input=shot, capture_output=True, timeout=10)
        if decoded.returncode != 0:
            raise AssertionError(decoded.stderr.decode())
        return Screen(decoded.stdout.decode())

    def wait_for(self, condition, timeout=5, placement=()):
        """The first screenshot meeting `condition`; fails with the last one seen."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                screen = self.screenshot(placement)
            except AssertionError:
                # Caught mid-change (a resize not yet redrawn): look again until the deadline.
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
                continue
            if condition(screen):
                return screen
            if time.monotonic() > deadline:
                raise AssertionError("screen never matched:\n" + "\n".join(screen.text()))
            time.sleep(0.05)

    def wait_viewable(self, timeout=10):
        """Waits until the window is mapped and viewable. It has its title a moment before
        that (it is found by it then), and the server refuses the focus to a window not yet
        viewable: `windowfocus` would fail."""
        deadline = time.monotonic() + timeout
        while self.window not in window_ids(viewable=True):
            if self.process.poll() is not None:
                raise AssertionError("the program ended before its window was viewable")
            if time.monotonic() > deadline:
                raise AssertionError(f"the window was not viewable within {timeout} s")
            time.sleep(0.02)

    def keys(self, *commands):
        """xdotool commands sent with the window focused: each a string split at spaces
        ("key a", "keydown ctrl") or a list of arguments (["type", "enter car"])."""
        self.wait_viewable()
        run("xdotool", "windowfocus", "--sync", self.window)
        for command in commands:
            run("xdotool", *(command.split() if isinstance(command, str) else command),
                timeout=60)

    def close_request(self):
        run(os.path.join(self.bin_dir, "send_close"), self.window)

    def geometry(self):
        out = run("xdotool", "getwindowgeometry", self.window)
        x, y = re.search(r"Position: (-?\d+),(-?\d+)", out).groups()
        w, h = re.search(r"Geometry: (\d+)x(\d+)", out).groups()
        return int(x), int(y), int(w), int(h)

    def ended(self, timeout=2):
        """Exit status, seconds taken and stderr, for a program asked to end just now."""
        start = time.monotonic()
        try:
            _, err = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program was still running {timeout} s later")
        return self.process.returncode, time.monotonic() - start, err


def resize_storm(window, sizes):
    """Resizes `window` to each of `sizes` in turn, in one xdotool run. 20 ms apart: time for the
    program to draw a frame or two between resizes, which is when a picture sized for the
    previous size can meet a window of the next (resizes much closer together are merged)."""
    words = []
    for width, height in sizes:
        words += ["windowsize", window, str(width), str(height), "sleep", "0.02"]
    run("xdotool", *words, timeout=120)


def placement_in(width, height):
    """Where the game's picture must stand in a window of that size: the largest whole scale
    that fits, centred; as decode_screenshot takes it (x, y, scale)."""
    scale = min(width // 640, height // 480)
    return (width - 640 * scale) // 2, (height - 480 * scale) // 2, scale
