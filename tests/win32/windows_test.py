#!/usr/bin/env python3
"""The Windows program in Wine: the cross-built gravenhold.exe under Debian's wine64 on a
private Xvfb, played with real key presses and read back from screenshots.

Each test group runs in one Wine prefix of its own, made at its start (the costly part) and
reused by all its tests. Wine maps the program's client area as an X window titled
"Untitled", so the X tests' tools apply as they are: xdotool for keys, send_close for a close
request, decode_screenshot for the screen.

Usage: windows_test.py --bin DIR --windows DIR [unittest arguments]: the native build's
folder (send_close, decode_screenshot) and the Windows build's (gravenhold.exe, package/).
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import x_session  # noqa: E402
from x_session import WindowedRun, game_keys, run  # noqa: E402
from ends_anywhere import (assert_ends_anywhere, assert_held_enter_waits,  # noqa: E402
                           at_end_message, at_opening, at_prompt_while_typing)
from expected_screens import assert_times_out, countdown, same_screen  # noqa: E402
from games import add_tests, load, play_steps  # noqa: E402

BIN = WINDOWS = None
WINE = shutil.which("wine64") or "/usr/lib/wine/wine64"
WINESERVER = shutil.which("wineserver") or "/usr/lib/wine/wineserver"
GREY_ON_BLACK = {"0,0,0", "170,170,170"}
GAMES = load()
# Wine's start-up, before the window: a few seconds, more on a loaded machine.
START_TIMEOUT = 60
# How soon the process must be gone once asked to end, Wine's own teardown included.
ENDS_WITHIN = 1.5

PREFIX = None


def wine_env(**extra):
    env = dict(os.environ, WINEPREFIX=PREFIX, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.update(extra)
    return env


def wineserver(option):
    subprocess.run([WINESERVER, option], env=wine_env(), timeout=60)


def setUpModule():
    """The group's X server and Wine prefix."""
    global PREFIX
    # The screen the window's placement and full screen are checked on, where the framed
    # window holds the picture at 1 x only.
    x_session.setUpModule(size="1280x1024", largest="1280x1024")
    PREFIX = tempfile.mkdtemp(prefix="gravenhold-wine-")
    subprocess.run([WINE, "wineboot", "-i"], env=wine_env(), check=True, timeout=300,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    start_wineserver()


def start_wineserver(prefix=()):
    """A wineserver for the prefix that stays between the group's runs: each run then starts
    in about a second rather than bringing the prefix's services up again."""
    subprocess.Popen([*prefix, WINESERVER, "-f", "-p"], env=wine_env(),
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Up once it answers: a program started before that would start a server of its own.
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if subprocess.run([WINESERVER, "-k0"], env=wine_env(), capture_output=True,
                          timeout=30).returncode == 0:
            break
        time.sleep(0.1)


def tearDownModule():
    if PREFIX:
        wineserver("-k")
        shutil.rmtree(PREFIX, ignore_errors=True)
    x_session.tearDownModule()


class Game(WindowedRun):
    """One run of a Windows program (the game unless told otherwise) in the group's prefix.
    Every screenshot must be grey on black."""

    def __init__(self, exe=None, prefix=()):
        # The output goes to a file, not a pipe: a wineserver or Wine service this run starts
        # would hold a pipe open long after the program has gone.
        self.bin_dir = BIN
        self.window = None
        self.errors = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen(
            [*prefix, WINE, exe or os.path.join(WINDOWS, "gravenhold.exe")],
            stdout=subprocess.DEVNULL, stderr=self.errors, env=wine_env())

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.errors.close()
        deadline = time.monotonic() + 5
        while self.window and time.monotonic() < deadline and x_session.window_ids():
            time.sleep(0.02)

    def ended(self, timeout=2):
        """Exit status, seconds taken and what it wrote on stderr, for a program asked to end
        just now."""
        start = time.monotonic()
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program was still running {timeout} s later")
        taken = time.monotonic() - start
        self.errors.seek(0)
        return self.process.returncode, taken, self.errors.read()

    def screenshot(self, placement=()):
        screen = super().screenshot(placement)
        if not screen.colours <= GREY_ON_BLACK:
            raise AssertionError(f"colours other than grey and black: {screen.colours}")
        return screen

    def shows(self, name, timeout=10, placement=()):
        return self.wait_for(lambda s: same_screen(s.text(), name), timeout, placement)

    def started(self):
        self.find_window(timeout=START_TIMEOUT)
        return self.shows("opening", timeout=20)

    def first_turn(self):
        self.started()
        self.keys("key space")
        return self.shows("location_1")

    def command(self, line, then):
        self.keys(["type", "--delay", "20", line], "key Return")
        return self.shows(then)

    def assert_ends_cleanly(self, test, within=ENDS_WITHIN):
        status, seconds, err = self.ended(timeout=max(5, within * 4))
        test.assertEqual(status, 0, err)
        test.assertLess(seconds, within)


def play(test, played):
    """Plays a game of the table with real key presses, every screen compared whole; a game
    that stops short of the end is then closed."""
    with Game() as game:
        game.find_window(timeout=START_TIMEOUT)

        def press(keys):
            if keys:
                game.keys(*game_keys(keys))

        def wait_for(shown, number, what):
            # The first screen comes after Wine's start-up.
            try:
                game.wait_for(lambda s: shown(s.text()), timeout=20 if number == 1 else 10)
            except AssertionError as error:
                raise AssertionError(f"{what}: {error}") from None

        play_steps(test, played, press, lambda: game.screenshot().text(), wait_for,
                   lambda: game.assert_ends_cleanly(test))
        if game.process.poll() is None:
            game.close_request()
            game.assert_ends_cleanly(test)


class Games(unittest.TestCase):
    """The games every host plays (tests/games.json), every screen compared whole."""


add_tests(Games, GAMES, play)


def close_request(game):
    game.close_request()


def alt_f4(game):
    game.keys("key alt+F4")


def ctrl_break(game):
    game.keys("key ctrl+Pause")


class Ends(unittest.TestCase):
    """The close button, Alt+F4 and Ctrl+Break end the game at once with status 0; the end
    message ends at a key pressed for it."""

    def test_close_alt_f4_or_ctrl_break_anywhere(self):
        assert_ends_anywhere(self, Game, [at_opening, at_prompt_while_typing, at_end_message],
                             [close_request, alt_f4, ctrl_break])

    def test_enter_held_from_quit_leaves_the_end_message_up(self):
        # Windows repeats a held key with WM_KEYDOWN, its previous-state bit set.
        with Game() as game:
            game.first_turn()
            assert_held_enter_waits(self, game, lambda: game.assert_ends_cleanly(self),
                                    before=[["type", "--delay", "20", "quit"]])


class Time(unittest.TestCase):
    """The ten minutes, run 60 times faster: the program's clocks under faketime.

    Only the program runs under faketime; the prefix's wineserver keeps real time. With the
    wineserver under faketime too, Wine 8 here gives a GUI program no desktop: its first
    window fails (error 1400) or never comes. The program's clocks are its own (the steady
    clock and the local time are read in the process), so the countdown and the time-out run
    60 times faster all the same; its sleeps, which the wineserver times, keep real time, so
    the game still makes 30 passes a real second."""

    def time_out(self, faketime, speed=60):
        limit = 600 / speed
        with Game(prefix=["faketime", "-f", faketime]) as game:
            game.started()
            game.keys("key space")
            assert_times_out(self, lambda: game.screenshot().text(), limit, give_up=limit * 3,
                             delta=max(3, limit * 0.3))
            game.keys("key x")
            # Status 0; how soon is checked by the Ends group, on real time. Under faketime,
            # after the ten fake minutes, the end was seen to come up to some 4 s after the
            # key, for a reason not found yet (at the start it comes at once).
            game.assert_ends_cleanly(self, within=10)

    def test_time_out_after_ten_minutes(self):
        self.time_out("+0 x60")

    def test_time_out_on_time_across_midnight(self):
        self.time_out("@2026-12-16 23:58:00 x60")

    def test_countdown_runs_down_in_real_time(self):
        with Game() as game:
            game.first_turn()
            first = countdown(game.screenshot().text())
            start = time.monotonic()
            time.sleep(2)
            second = countdown(game.screenshot().text())
            elapsed = time.monotonic() - start
            self.assertGreater(first, 580)
            self.assertAlmostEqual(first - second, elapsed, delta=0.5)
            close_request(game)
            game.assert_ends_cleanly(self)


class Window(unittest.TestCase):
    def test_untitled_640x480_at_1x_on_a_96_dpi_screen(self):
        with Game() as game:
            game.started()
            self.assertEqual(game.geometry()[2:], (640, 480))
            close_request(game)
            game.assert_ends_cleanly(self)

    def test_alt_enter_to_full_screen_and_back(self):
        with Game() as game:
            game.first_turn()
            game.keys("key alt+Return")
            # The 1280 x 1024 screen holds the picture at 2 x, with bars above and below.
            screen = game.wait_for(lambda s: same_screen(s.text(), "location_1"),
                                   placement=(0, 32, 2), timeout=10)
            self.assertEqual(game.geometry()[2:], (1280, 1024))
            self.assertEqual(screen.outside, {"0,0,0"})
            game.keys("key alt+Return")
            deadline = time.monotonic() + 10
            while game.geometry()[2:] != (640, 480) and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertEqual(game.geometry()[2:], (640, 480))
            game.shows("location_1")
            game.command("w", "location_2")
            close_request(game)
            game.assert_ends_cleanly(self)

    def test_imports_only_windows_own_dlls(self):
        dump = run("x86_64-w64-mingw32-objdump", "-p", os.path.join(WINDOWS, "gravenhold.exe"))
        dlls = {line.split(":", 1)[1].strip().lower() for line in dump.splitlines()
                if "DLL Name:" in line}
        self.assertTrue(dlls)
        # Windows' own: no C++ runtime, libgcc or winpthread DLL to ship beside the program.
        # oleacc, ole32 and oleaut32: what screen readers are given (MSAA over COM).
        self.assertLessEqual(dlls, {"kernel32.dll", "user32.dll", "gdi32.dll", "winmm.dll",
                                    "msvcrt.dll", "oleacc.dll", "ole32.dll", "oleaut32.dll"})
        # A GUI program (subsystem 2): no console window opens with it.
        self.assertRegex(dump, r"Subsystem\s+0*2\s")


def key_log(screen):
    """The key strings and key codes the key probe showed, each in the order read."""
    rows = screen.text()
    strings = [row[2:] for row in rows if row.startswith("S ")]
    codes = [int(row[2:]) for row in rows if row.startswith("C ")]
    return strings, codes


SHIFT_L, CTRL_L, CAPS, NUM = 100304, 100306, 100301, 100300


class Probe(Game):
    """The key probe (key_probe.exe, of the Windows build), at its first screen."""

    def __init__(self):
        super().__init__(exe=os.path.join(WINDOWS, "key_probe.exe"))

    def screenshot(self, placement=()):
        return WindowedRun.screenshot(self, placement)

    def started(self):
        self.find_window(timeout=START_TIMEOUT)
        return self.wait_for(lambda s: s.text()[0] == "PROBE keys", timeout=20)


class Keys(unittest.TestCase):
    """The same key strings and codes as the X window, from the key and what it types."""

    def test_key_strings_and_codes(self):
        cases = [
            # keys pressed, the key strings, the key codes
            (["key a"], ["61"], [97, -97]),
            (["key shift+a"], ["41"], [SHIFT_L, 65, -65, -SHIFT_L]),
            (["key ctrl+a"], ["01"], [CTRL_L, 1, -1, -CTRL_L]),
            (["key Return", "key KP_Enter", "key BackSpace"], ["0d", "0d", "08"],
             [13, -13, 13, -13, 8, -8]),
            (["key Up", "key F1", "key F12", "key Delete"], ["00 48", "00 3b", "00 58", "00 53"],
             [18432, -18432, 15104, -15104, 22528, -22528, 21248, -21248]),
            # Caps Lock types capitals without Shift, and nothing of its own.
            (["key Caps_Lock", "key b", "key Caps_Lock"], ["42"], [CAPS, -CAPS, 66, -66, CAPS,
                                                                 -CAPS]),
            # The keypad with Num Lock off (Xvfb's start): the keys its digits stand for.
            (["key KP_Home", "key KP_Up"], ["00 47", "00 48"], [18176, -18176, 18432, -18432]),
        ]
        for keys, strings, codes in cases:
            with self.subTest(keys=keys), Probe() as probe:
                probe.started()
                probe.keys(*keys)
                screen = probe.wait_for(lambda s: len(key_log(s)[1]) >= len(codes))
                time.sleep(0.2)  # nothing more may come
                shown_strings, shown_codes = key_log(probe.screenshot())
                self.assertEqual(shown_strings, strings)
                # Presses in order; xdotool may let a modifier go before the key it modified.
                self.assertEqual([c for c in shown_codes if c > 0], [c for c in codes if c > 0])
                self.assertEqual(sorted(shown_codes), sorted(codes))

    def test_keys_held_when_focus_leaves_get_their_releases(self):
        with Probe() as probe:
            probe.started()
            probe.keys("keydown shift", "keydown a")
            probe.wait_for(lambda s: 65 in key_log(s)[1])
            try:
                with Probe() as other:
                    deadline = time.monotonic() + START_TIMEOUT
                    while not other.window and time.monotonic() < deadline:
                        other.window = next(
                            (w for w in x_session.window_ids() if w != probe.window), None)
                        time.sleep(0.05)
                    # Both open at the same place: side by side, the probe stays in view.
                    run("xdotool", "windowmove", "--sync", probe.window, "0", "0")
                    run("xdotool", "windowmove", "--sync", other.window, "640", "500")
                    other.wait_for(lambda s: s.text()[0] == "PROBE keys", timeout=20)
                    run("xdotool", "windowfocus", "--sync", other.window)
                    screen = probe.wait_for(lambda s: -SHIFT_L in key_log(s)[1])
                    time.sleep(0.3)
                    self.assertEqual(key_log(probe.screenshot()), key_log(screen))
            finally:
                run("xdotool", "keyup", "a", "keyup", "shift")
            _, codes = key_log(screen)
            # A may repeat while held; then each key held gets one release, and no more.
            self.assertEqual(sorted(codes[-2:]), [-SHIFT_L, -65])
            self.assertLessEqual(set(codes[:-2]), {65, SHIFT_L})


def registry(hive="system.reg"):
    """The prefix's registry as Wine keeps it on disk, once the wineserver has written it."""
    wineserver("-w")
    with open(os.path.join(PREFIX, hive), encoding="utf-8", errors="replace") as f:
        return f.read()


def uninstall_entries():
    """Add/Remove Programs' entries of the game: {key: text of its values}."""
    found = {}
    for section in registry().split("\n\n"):
        header = section.split("\n", 1)[0]
        if ("CurrentVersion\\\\Uninstall\\\\" in header
                and "Gravenhold" in section):
            found[header] = section
    return found


def game_files():
    """Every file or folder in the prefix's drive C: named for the game."""
    drive = os.path.join(PREFIX, "drive_c")
    return sorted(os.path.relpath(os.path.join(root, name), drive)
                  for root, dirs, files in os.walk(drive) for name in dirs + files
                  if "gravenhold" in name.lower())


def product_code(msi):
    """The product code an installer was built with."""
    properties = run("msiinfo", "export", msi, "Property")
    return re.search(r"^ProductCode\t(\{[0-9A-F-]+\})", properties, re.M)[1]


def built_msi():
    msis = glob.glob(os.path.join(WINDOWS, "package", "gravenhold-*-windows-x64.msi"))
    if len(msis) != 1:
        raise AssertionError("build the package target first")
    return msis[0]


class Installer(unittest.TestCase):
    """The MSI, as a player would use it: installed silently, played, replaced by a newer
    version or by another build of its own, and uninstalled with nothing left."""

    def msiexec(self, *arguments):
        done = subprocess.run([WINE, "msiexec", *arguments, "/qn"], env=wine_env(),
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr[-2000:])

    def newer_msi(self, folder):
        """The same installer with the next version number, as the next release makes it."""
        source = os.path.join(WINDOWS, "app", "windows")
        with open(os.path.join(source, "gravenhold.wxs")) as f:
            wxs = f.read()
        version = re.search(r'<Product [^>]*Version="([\d.]+)"', wxs, re.S)[1]
        major, minor, patch = map(int, version.split("."))
        newer = f"{major}.{minor}.{patch + 1}"
        with open(os.path.join(source, "newer.wxs"), "w") as f:
            f.write(wxs.replace(f'Version="{version}"', f'Version="{newer}"'))
        msi = os.path.join(folder, "newer.msi")
        run("wixl", "-a", "x64", "-o", msi, "newer.wxs", cwd=source, timeout=120)
        os.remove(os.path.join(source, "newer.wxs"))
        return msi, newer

    def test_install_play_upgrade_and_uninstall(self):
        msi = built_msi()
        version = re.search(r"gravenhold-([\d.]+)-windows", msi)[1]
        self.assertEqual(game_files(), [])

        self.msiexec("/i", msi)
        files = game_files()
        self.assertIn(os.path.join("Program Files", "Gravenhold", "gravenhold.exe"), files)
        folder = os.path.join(PREFIX, "drive_c", "Program Files", "Gravenhold")
        self.assertEqual(sorted(os.listdir(folder)), ["How to play.txt", "gravenhold.exe"])
        shortcuts = [f for f in files if f.endswith(os.path.join("Programs", "Gravenhold.lnk"))]
        self.assertEqual(len(shortcuts), 1, files)
        entries = list(uninstall_entries().values())
        self.assertEqual(len(entries), 1)
        self.assertIn(f'"DisplayVersion"="{version}"', entries[0])
        self.assertIn('"Publisher"="Gravenhold developers"', entries[0])
        # The icon: Windows Installer keeps the product's icon and Add/Remove shows it.
        self.assertRegex(registry(), r'"(DisplayIcon|ProductIcon)"="[^"]*gravenhold\.ico"')
        self.assertRegex(entries[0], r'"DisplayName"="Gravenhold')

        # The installed program, as the Start menu starts it.
        with Game(exe=r"C:\Program Files\Gravenhold\gravenhold.exe") as game:
            game.started()
            close_request(game)
            game.assert_ends_cleanly(self)

        with tempfile.TemporaryDirectory() as folder:
            newer, newer_version = self.newer_msi(folder)
            self.msiexec("/i", newer)
            entries = list(uninstall_entries().values())
            self.assertEqual(len(entries), 1, "the newer version must replace the older")
            self.assertIn(f'"DisplayVersion"="{newer_version}"', entries[0])
            # The same files in their places (the installer's own icon copy is kept under the
            # new product's code).
            def installed(names):
                return [n for n in names if not n.startswith("windows")]
            self.assertEqual(installed(game_files()), installed(files))
            self.msiexec("/x", newer)
        self.assertEqual(game_files(), [])
        self.assertFalse(os.path.exists(folder))
        self.assertEqual(uninstall_entries(), {})

    def test_a_second_build_of_the_same_version_replaces_the_first(self):
        msi = built_msi()
        with tempfile.TemporaryDirectory() as folder:
            first = os.path.join(folder, "first.msi")
            shutil.copy(msi, first)
            # The package built again, as a re-built release is: the same version under a
            # product code of its own.
            os.remove(msi)
            run("cmake", "--build", WINDOWS, "--target", "package", timeout=600)
            self.assertNotEqual(product_code(first), product_code(msi))
            self.msiexec("/i", first)
            self.msiexec("/i", msi)
            entries = uninstall_entries()
            self.assertEqual(len(entries), 1, f"one game, entries {list(entries)}")
            self.assertIn(product_code(msi), next(iter(entries)))
            self.msiexec("/x", msi)
        self.assertEqual(game_files(), [])
        self.assertEqual(uninstall_entries(), {})


def main():
    global BIN, WINDOWS
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--windows", required=True)
    args, rest = parser.parse_known_args()
    for tool in ["Xvfb", "xdotool", "import", "faketime", WINE, WINESERVER]:
        if not shutil.which(tool):
            sys.exit(f"windows_test.py: {tool} is missing")
    BIN, WINDOWS = os.path.abspath(args.bin), os.path.abspath(args.windows)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
