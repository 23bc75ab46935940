#!/usr/bin/python3
"""The game in its X window as screen readers get it: the real program, read through AT-SPI.

Each group runs build/gravenhold in a private desktop session (tests/a11y_session.py: a session
bus, the accessibility bus, an Xvfb), plays it with xdotool keys and compares what a reader gets
(the tree and text through pyatspi, the events a reader is sent, and in the Orca group what
Orca 43 says, captured from speech-dispatcher) with the screen as the window shows it (its
screenshots decoded into text, tests/x_session.py).

Usage (under Debian's /usr/bin/python3, for pyatspi): game_reader_test.py --bin DIR GROUP, DIR
holding gravenhold and decode_screenshot.
"""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import a11y_session  # noqa: E402
from a11y_session import A11ySession, Events, application_of, wait_until  # noqa: E402
from expected_screens import END_MESSAGE, countdown, prompt_end, same_screen  # noqa: E402
from x_session import WindowedRun  # noqa: E402

BIN = None
# Generous: the program, the bridge and Orca start on a machine shared with other builds.
DEADLINE = 20
# A countdown's figures as the screen shows them ("9:59.500"), or as a reader might say them.
FIGURES = re.compile(r"\d:\d\d")


def picture_text(screen):
    """A decoded screenshot as the console gives it to a reader: rows without trailing
    spaces, the countdown's row empty, the empty rows after the last one left off."""
    rows = screen.text()
    if countdown(rows) is not None:
        rows[1] = ""
    return "\n".join(rows).rstrip("\n")


def seconds_in_words(words):
    """The seconds of "9 minutes 56 seconds left", "1 minute left", "10 seconds left"."""
    minutes = re.search(r"(\d+) minutes?", words)
    seconds = re.search(r"(\d+) seconds?", words)
    if not (minutes or seconds) or not words.endswith(" left"):
        raise AssertionError(f"no time left in {words!r}")
    return (int(minutes[1]) if minutes else 0) * 60 + (int(seconds[1]) if seconds else 0)


def everything_said(node):
    """Every name, description and text in the tree under `node`."""
    found = [node.name or "", node.description or ""]
    try:
        text = node.queryText()
        found.append(text.getText(0, -1))
    except NotImplementedError:
        pass
    for child in node:
        found += everything_said(child)
    return found


class Game(WindowedRun):
    """One run of the game in the session, found by readers by its process."""

    def __init__(self, session):
        # A sanitizer's settings pass through, for a sanitizer build's run of these tests.
        passed = {name: os.environ[name] for name in ("TSAN_OPTIONS", "ASAN_OPTIONS",
                                                       "UBSAN_OPTIONS", "LP_NUM_THREADS")
                  if name in os.environ}
        super().__init__(BIN, [os.path.join(BIN, "gravenhold")], env=session.env(**passed))
        self.pid = self.process.pid

    def application(self):
        return wait_until(lambda: application_of(self.pid), DEADLINE,
                          "the game's application on the desktop")

    def child(self, role):
        for child in self.application()[0]:
            if child.getRole() == role:
                return child
        raise AssertionError(f"no {role} in the frame")

    def terminal(self):
        import pyatspi
        return self.child(pyatspi.ROLE_TERMINAL).queryText()

    def shows(self, name):
        return self.wait_for(lambda s: same_screen(s.text(), name), DEADLINE)

    def reads(self, want, what):
        """Waits until the terminal's text is `want(text)`-true; the text."""
        text = self.terminal()
        try:
            return wait_until(lambda: want(text.getText(0, -1)) and text.getText(0, -1),
                              DEADLINE, what)
        except AssertionError:
            raise AssertionError(f"{what}: the terminal holds {text.getText(0, -1)!r}")

    def reads_screen(self, screen):
        """Waits until the terminal holds the decoded screenshot's text."""
        want = picture_text(screen)
        self.reads(lambda text: text == want, "the screen's text")
        return want

    def first_turn(self):
        self.find_window()
        self.shows("opening")
        self.keys("key space")
        return self.shows("location_1")

    def ends(self, test):
        status, _, err = self.ended(timeout=DEADLINE)
        test.assertEqual((status, err), (0, ""))


class GameTree(unittest.TestCase):
    """What a reader finds of the game and reads back: the screen as the window shows it."""

    @classmethod
    def setUpClass(cls):
        cls.session = A11ySession(enabled=True)

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def test_screens_caret_and_time_left_as_shown(self):
        import pyatspi
        with Game(self.session) as game:
            app = game.application()
            self.assertEqual(app.name, "gravenhold")
            self.assertEqual((app[0].getRole(), app[0].name), (pyatspi.ROLE_FRAME, "Untitled"))
            game.find_window()
            game.reads_screen(game.shows("opening"))
            game.keys("key space")
            turn = game.reads_screen(game.shows("location_1"))
            self.assertEqual(turn.split("\n")[1], "", "the countdown's row is read")
            game.keys(["type", "--delay", "20", "wes"])
            typed = game.reads(lambda text: "\n> WES" in text, "the letters typed")
            self.assertEqual(game.terminal().caretOffset, prompt_end(typed))
            screen = game.wait_for(lambda s: "> WES" in s.text(), DEADLINE)
            self.assertEqual(typed, picture_text(screen))
            # The time left is in words only, within a minute of the countdown shown.
            status = game.child(pyatspi.ROLE_STATUS_BAR)
            self.assertAlmostEqual(seconds_in_words(status.name), countdown(screen.text()),
                                   delta=60)
            said = everything_said(app)
            self.assertEqual([words for words in said if FIGURES.search(words)], [])
            game.keys("key ctrl+Break")
            game.ends(self)


def of(game, events, start=0):
    return [event for event in events.after(start) if event[3] == game.pid]


# What a reader speaks of: the time left's status bar kept current once a second is not.
SPOKEN = ("object:text-changed", "object:text-caret-moved", "object:announcement",
          "object:state-changed:showing")


class GameEvents(unittest.TestCase):
    """What a reader is told as the game is played."""

    @classmethod
    def setUpClass(cls):
        cls.session = A11ySession(enabled=True)
        # Listened for before the game starts: a bridge sends only what someone listens for.
        cls.events = Events(*SPOKEN, "object:property-change:accessible-name", "window:activate")

    @classmethod
    def tearDownClass(cls):
        cls.events.close()
        cls.session.stop()

    def test_a_move_quiet_seconds_and_quit(self):
        with Game(self.session) as game:
            game.application()
            self.events.wait_for(lambda e: e[0] == "window:activate" and e[3] == game.pid,
                                 DEADLINE, "window:activate")
            turn = picture_text(game.first_turn())
            self.events.wait_for(lambda e: e[0].startswith("object:text-changed:insert")
                                 and e[3] == game.pid and e[1] == turn, DEADLINE,
                                 "the first turn's screen inserted")
            start = len(self.events.seen)
            game.keys(["type", "w"], "key Return")
            moved = self.events.wait_for(lambda e: e[0].startswith("object:text-changed:insert")
                                         and e[3] == game.pid and len(e[1]) > 100, DEADLINE,
                                         "the next screen inserted")
            self.assertEqual(moved[1], picture_text(game.shows("location_2")))
            # Quiet seconds at the prompt: the time left kept current, nothing to speak.
            self.events.wait_for(lambda e: e[0] == "object:text-caret-moved"
                                 and e[3] == game.pid, DEADLINE, "the caret at the prompt")
            quiet = len(self.events.seen)
            self.events.pump(5)
            heard = of(game, self.events, quiet)
            spoken = [e for e in heard if e[0].startswith(SPOKEN)]
            self.assertLessEqual(len(spoken), 2, spoken)
            self.assertLessEqual(len(heard), 2 + 6, heard)
            game.keys(["type", "--delay", "20", "quit"], "key Return")
            self.events.wait_for(lambda e: e[0] == "object:announcement" and e[3] == game.pid
                                 and e[1] == END_MESSAGE, DEADLINE, "the end message announced")
            announced = [e[1] for e in of(game, self.events, start)
                         if e[0] == "object:announcement"]
            self.assertEqual(announced, [END_MESSAGE])
            game.keys("key Return")
            game.ends(self)


class GameOrca(unittest.TestCase):
    """What Orca 43 says of the game, started before it as a blind player's desktop does."""

    def test_orca_plays_along(self):
        import orca_session
        session = orca_session.OrcaSession(enabled=True)
        try:
            session.start_orca()
            with Game(session) as game:
                game.find_window()
                game.shows("opening")
                # The whole story, to its last sentence.
                session.wait_for_speech(lambda line: "Hours have passed" in line, DEADLINE,
                                        "the opening")
                story = len(session.spoken()) - 1
                session.wait_for_speech(lambda line: "So now it begins" in line, DEADLINE,
                                        "the opening's end", start=story)
                turn = len(session.spoken())
                game.keys("key space")
                game.shows("location_1")
                session.wait_for_speech(lambda line: "Behind you is your car" in line, DEADLINE,
                                        "the first turn", start=turn)
                self.assertTrue(any("If you are stuck just type HELP" in line
                                    for line in session.spoken()[turn:]))
                typed = len(session.spoken())
                game.keys("key w")
                session.wait_for_speech(lambda line: line.strip().lower() == "w", DEADLINE,
                                        "the letter typed", start=typed)
                moved = len(session.spoken())
                game.keys("key Return")
                game.shows("location_2")
                # Known only from the key's own event, which the window passes on.
                session.wait_for_speech(lambda line: line.strip() == "return", DEADLINE,
                                        "the Return key echoed", start=moved)
                session.wait_for_speech(lambda line: "A lone street light" in line, DEADLINE,
                                        "the next screen", start=moved)
                # Ten quiet seconds at the prompt, once the screen has been read to its prompt.
                halo = session.spoken().index(session.wait_for_speech(
                    lambda line: "off a halo of safety" in line, DEADLINE, "the screen's end",
                    start=moved), moved)
                session.wait_for_speech(lambda line: line.strip() == ">", DEADLINE,
                                        "the prompt", start=halo)
                quiet = len(session.spoken())
                time.sleep(10)
                said = [line for line in session.spoken()[quiet:] if line.strip()]
                self.assertLessEqual(len(said), 1, said)
                ending = len(session.spoken())
                game.keys(["type", "--delay", "20", "quit"], "key Return")
                session.wait_for_speech(lambda line: END_MESSAGE in line, DEADLINE,
                                        "the end message", start=ending)
                spoken = session.spoken()
                self.assertEqual([line for line in spoken if FIGURES.search(line)], [])
                game.keys("key Return")
                game.ends(self)
        finally:
            # All it said, to read when the test fails or the run is looked into.
            print("Orca said:", *session.spoken(), sep="\n  ", file=sys.stderr)
            session.stop()


def set_bin(folder):
    global BIN
    BIN = folder


def main():
    a11y_session.main(sys.argv[0], ["xdotool", "import"], set_bin)


if __name__ == "__main__":
    main()
