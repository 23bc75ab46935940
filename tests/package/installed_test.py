#!/usr/bin/env python3
"""The game as installed from its .deb: unpacked into a temporary folder, started from there in
a private Xvfb, and its opening story on screen; its desktop entry names what it installed.

Usage: installed_test.py --bin DIR --deb FILE [unittest arguments], DIR holding send_close and
decode_screenshot.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from x_session import (WindowedRun, parse_arguments, run, setUpModule,  # noqa: E402,F401
                       tearDownModule)
from expected_screens import expected  # noqa: E402

BIN = None
DEB = None
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def opening():
    return expected("opening")


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.root = cls.temp.name
        subprocess.run(["dpkg-deb", "-x", DEB, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def entry(self):
        folder = os.path.join(self.root, "usr/share/applications")
        [name] = os.listdir(folder)
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)

    def test_starts_from_the_unpacked_package_and_shows_the_opening_story(self):
        program = os.path.join(self.root, "usr/games/gravenhold")
        with WindowedRun(BIN, [program]) as game:
            game.find_window()
            game.wait_for(lambda screen: screen.text() == opening())
            # Its class is the one the desktop entry names.
            wm_class = run("xprop", "-id", game.window, "-notype", "WM_CLASS")
            self.assertEqual(wm_class.split("=")[1].split(",")[1].strip(),
                             '"%s"' % self.entry()["StartupWMClass"])
            game.close_request()
            status, _, err = game.ended()
            self.assertEqual((status, err), (0, ""))

    def test_desktop_entry_names_the_installed_program_and_icons(self):
        entry = self.entry()
        self.assertTrue(os.access(os.path.join(self.root, "usr/games", entry["Exec"]), os.X_OK))
        for size in ICON_SIZES:
            with self.subTest(size=size):
                icon = os.path.join(self.root, "usr/share/icons/hicolor",
                                    f"{size}x{size}/apps/{entry['Icon']}.png")
                self.assertEqual(run("identify", "-format", "%w %h", icon), f"{size} {size}")
        metainfo = os.path.join(self.root, "usr/share/metainfo", entry["Icon"] + ".metainfo.xml")
        self.assertTrue(os.path.exists(metainfo))
        self.assertTrue(os.path.exists(os.path.join(self.root, "usr/share/man/man6/gravenhold.6.gz")))


def main():
    global BIN, DEB
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--deb", required=True)
    args, rest = parser.parse_known_args()
    DEB = os.path.abspath(args.deb)
    sys.argv = [sys.argv[0], *rest]
    BIN, argv = parse_arguments(["dpkg-deb", "xprop", "identify"])
    unittest.main(argv=argv, verbosity=2)


if __name__ == "__main__":
    main()
