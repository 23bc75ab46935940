"""The web page with Orca 43 running, in Chromium on a private desktop: keys typed reach the game.

A player with a screen reader opens the site, clicks the page once and types: Orca must leave
its browse mode on the game by itself (otherwise it takes letters as its own navigation keys,
"No more check boxes"), and read each new screen and the end message from the live region,
never a countdown figure. Run under Debian's /usr/bin/python3 (pyatspi): python3 orca_test.py
SITE.
"""

import functools
import http.server
import os
import re
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import a11y_session  # noqa: E402
import orca_session  # noqa: E402

SITE = None
CHROMIUM = "/usr/bin/chromium"


class Site:
    """The built site served on loopback, as a static host serves it."""

    def __init__(self, root):
        handler = functools.partial(QuietHandler, directory=root)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def xdotool(session, *arguments):
    subprocess.run(["xdotool", *arguments], env=session.env(), check=True, timeout=30,
                   capture_output=True)


class Orca(unittest.TestCase):
    def test_keys_reach_the_game_and_orca_reads_each_screen(self):
        session = orca_session.OrcaSession(enabled=False)
        site = Site(SITE)
        profile = tempfile.TemporaryDirectory(prefix="gravenhold-chromium-")
        log = open(os.path.join(session.folder.name, "chromium.log"), "w")
        try:
            # A reader already running when the page opens, as its users have it.
            session.start_orca()
            sandbox = ["--no-sandbox"] if os.geteuid() == 0 else []
            session.spawn([CHROMIUM, *sandbox, "--disable-gpu", "--disable-background-networking",
                           "--disable-component-update", "--disable-sync", "--no-first-run",
                           "--no-default-browser-check", "--password-store=basic",
                           "--force-renderer-accessibility", f"--user-data-dir={profile.name}",
                           "--window-position=0,0", "--window-size=800,600",
                           f"--app={site.url}"], stdout=log, stderr=log)
            window = subprocess.run(
                ["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Untitled"],
                env=session.env(), capture_output=True, text=True, timeout=60).stdout.split()[0]
            # With no window manager the focus follows the pointer: one click on the page.
            xdotool(session, "mousemove", "--window", window, "400", "300")
            xdotool(session, "click", "1")
            session.wait_for_speech(lambda line: "Hours have passed" in line, 60, "the opening")
            steps = [
                (["key", "space"], "The night seems to be stretching", "the first turn"),
                (["type", "--delay", "60", "w"], None, None),
                (["key", "Return"], "The silence is almost deafening", "the street light"),
                (["type", "--delay", "60", "quit"], None, None),
                (["key", "Return"], "Press any key to continue", "the end message"),
            ]
            for keys, said, what in steps:
                start = len(session.spoken())
                xdotool(session, *keys)
                if said:
                    session.wait_for_speech(lambda line: said in line, 30, what, start=start)
            spoken = session.spoken()
            self.assertFalse([line for line in spoken if "No more" in line], spoken)
            self.assertFalse([line for line in spoken if re.search(r"\d:\d\d", line)], spoken)
            # Each screen once, not again as the focused field's description.
            for said in ["Hours have passed", "The night seems to be stretching"]:
                self.assertEqual(sum(said in line for line in spoken), 1, spoken)
            print("\n".join(spoken))
        except BaseException:
            print("Orca said:\n" + "\n".join(session.spoken()), file=sys.stderr)
            raise
        finally:
            session.stop()
            log.close()
            site.close()
            profile.cleanup()


def main():
    global SITE
    if len(sys.argv) < 2:
        sys.exit("usage: orca_test.py SITE [unittest options]")
    SITE = os.path.abspath(sys.argv[1])
    for tool in ["Xvfb", "dbus-daemon", "gdbus", "orca", "xdotool", CHROMIUM,
                 a11y_session.LAUNCHER]:
        if not (os.path.exists(tool) or any(os.access(os.path.join(d, tool), os.X_OK)
                                            for d in os.environ.get("PATH", "").split(":"))):
            sys.exit(f"orca_test.py: {tool} is missing")
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]], verbosity=2)


if __name__ == "__main__":
    main()
