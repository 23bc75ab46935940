#!/usr/bin/python3
"""Screen-reader tests: what AT-SPI readers get of the X window, against tests/x11/atk_probe.

Each test starts the probe (the window's screen-reader objects, fed scripted reader states) in a
private desktop session (tests/a11y_session.py) and reads it back as a reader does: the tree
and text through pyatspi, the events a reader is sent, and in the Orca group what Orca 43 says,
captured from speech-dispatcher.

Usage (under Debian's /usr/bin/python3, for pyatspi): atk_test.py --bin DIR GROUP, DIR holding
atk_probe.
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import a11y_session  # noqa: E402
from a11y_session import A11ySession, Events, application_of, wait_until  # noqa: E402

BIN = None

STREET = ("You stand in the street. The car is dead.\nA hotel looms to the north.\n\n> "
          + "\n" * 26)
LOBBY = "The hotel lobby is dark.\n\nDust covers the desk.\n\n> \n\n"


def shown(screen):
    """The screen's text as a reader gets it: the empty rows after the last one left off."""
    return screen.rstrip("\n")


class Probe:
    """One run of atk_probe; `send` hands it commands one by one."""

    def __init__(self, env):
        self.folder = tempfile.TemporaryDirectory(prefix="atk-probe-")
        self.screens = 0
        self.process = subprocess.Popen([os.path.join(BIN, "atk_probe")], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True, env=env)
        self.pid = self.process.pid

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            stream.close()
        self.folder.cleanup()

    def send(self, *commands):
        for command in commands:
            self.process.stdin.write(command + "\n")
            self.process.stdin.flush()
            answer = self.process.stdout.readline()
            if answer != "ok\n":
                raise AssertionError(f"the probe answered {answer!r} to {command!r}: "
                                     + self.process.stderr.read())

    def screen(self, text, caret=None):
        """A new screen; the caret after the prompt (the end of the shown text) unless told."""
        self.screens += 1
        path = os.path.join(self.folder.name, f"screen{self.screens}.txt")
        with open(path, "w") as out:
            out.write(text)
        self.send(f"screen {path} {len(shown(text)) if caret is None else caret}")

    def end(self):
        """Its exit status once its input ends, within 5 s; what it wrote on stderr in the
        failure message when that is not 0."""
        self.process.stdin.close()
        try:
            status = self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            raise AssertionError("the probe was still running 5 s after its input ended")
        if status != 0:
            raise AssertionError(f"the probe ended with status {status}: "
                                 + self.process.stderr.read())
        return status

    def application(self, timeout=10):
        return wait_until(lambda: application_of(self.pid), timeout,
                          "the probe's application on the desktop")

    def child(self, role, timeout=10):
        frame = self.application(timeout)[0]
        for child in frame:
            if child.getRole() == role:
                return child
        raise AssertionError(f"no {role} in the frame")

    def terminal(self):
        import pyatspi
        return self.child(pyatspi.ROLE_TERMINAL)

    def text_is(self, expected, caret, timeout=5):
        """Waits until the terminal holds `expected` with its caret at `caret`."""
        text = self.terminal().queryText()
        try:
            wait_until(lambda: (text.getText(0, -1), text.caretOffset) == (expected, caret),
                       timeout, "the text")
        except AssertionError:
            raise AssertionError(f"the terminal holds {text.getText(0, -1)!r} with its caret "
                                 f"at {text.caretOffset}, not {expected!r} at {caret}")


class X11Tree(unittest.TestCase):
    """The objects a reader finds, and what it reads back of them."""

    @classmethod
    def setUpClass(cls):
        cls.session = A11ySession(enabled=True)

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def test_application_frame_and_its_objects(self):
        import pyatspi
        with Probe(self.session.env()) as probe:
            app = probe.application()
            self.assertEqual(app.getRole(), pyatspi.ROLE_APPLICATION)
            self.assertEqual(app.name, "atk_probe")
            self.assertEqual(app.childCount, 1)
            frame = app[0]
            self.assertEqual((frame.getRole(), frame.name), (pyatspi.ROLE_FRAME, "Untitled"))
            self.assertTrue(frame.getState().contains(pyatspi.STATE_ACTIVE))
            roles = [child.getRole() for child in frame]
            self.assertIn(pyatspi.ROLE_TERMINAL, roles)
            self.assertIn(pyatspi.ROLE_STATUS_BAR, roles)
            terminal = probe.terminal()
            self.assertTrue(terminal.getState().contains(pyatspi.STATE_FOCUSED))
            self.assertEqual(terminal.getIndexInParent(), roles.index(pyatspi.ROLE_TERMINAL))
            self.assertEqual(probe.end(), 0)

    def test_text_caret_and_time_left(self):
        import pyatspi
        with Probe(self.session.env()) as probe:
            probe.application()
            probe.screen(STREET)
            street = shown(STREET)
            probe.text_is(street, len(street))
            probe.send("type go")
            probe.text_is(street + "go", len(street) + 2)
            probe.send("erase 1")
            probe.text_is(street + "g", len(street) + 1)
            # With no place for a key, the caret stands at the end.
            probe.screen(LOBBY, caret=-1)
            probe.text_is(shown(LOBBY), len(shown(LOBBY)))
            probe.send("time quiet 9 minutes 5 seconds left")
            status = probe.child(pyatspi.ROLE_STATUS_BAR)
            wait_until(lambda: status.name == "9 minutes 5 seconds left", 5, "the time left")
            self.assertEqual(probe.end(), 0)

    def test_reading_by_character_word_sentence_and_line(self):
        import pyatspi
        with Probe(self.session.env()) as probe:
            probe.application()
            probe.screen(LOBBY)
            lobby = shown(LOBBY)
            probe.text_is(lobby, len(lobby))
            text = probe.terminal().queryText()
            dust = lobby.index("Dust")
            cases = [
                (0, pyatspi.TEXT_BOUNDARY_CHAR, ("T", 0, 1)),
                (6, pyatspi.TEXT_BOUNDARY_WORD_START, ("hotel ", 4, 10)),
                (dust + 2, pyatspi.TEXT_BOUNDARY_LINE_START,
                 ("Dust covers the desk.\n", dust, dust + 22)),
                # The empty row between two others, and the last row, with no newline after.
                (25, pyatspi.TEXT_BOUNDARY_LINE_START, ("\n", 25, 26)),
                (len(lobby), pyatspi.TEXT_BOUNDARY_LINE_START, ("> ", len(lobby) - 2,
                                                                len(lobby))),
                (3, pyatspi.TEXT_BOUNDARY_SENTENCE_START,
                 ("The hotel lobby is dark.\n\n", 0, dust)),
            ]
            for offset, boundary, expected in cases:
                with self.subTest(offset=offset, boundary=boundary):
                    self.assertEqual(tuple(text.getTextAtOffset(offset, boundary)), expected)


def of(probe, events, start=0):
    return [event for event in events.after(start) if event[3] == probe.pid]


class X11Events(unittest.TestCase):
    """What a reader is told, and when: the news of each state as events."""

    @classmethod
    def setUpClass(cls):
        cls.session = A11ySession(enabled=True)
        # Listened for before any probe starts: a bridge sends only what someone listens for.
        cls.events = Events("object:text-changed", "object:text-caret-moved",
                            "object:announcement", "object:property-change:accessible-name",
                            "object:state-changed:showing", "window:activate")

    @classmethod
    def tearDownClass(cls):
        cls.events.close()
        cls.session.stop()

    def started(self, probe):
        """Waits for the probe's window to be activated for readers."""
        probe.application()
        self.events.wait_for(lambda e: e[0] == "window:activate" and e[3] == probe.pid, 10,
                             "window:activate")

    def test_new_screen_is_one_change_of_the_whole_text(self):
        with Probe(self.session.env()) as probe:
            self.started(probe)
            probe.screen(STREET)
            self.events.wait_for(lambda e: e[0].startswith("object:text-changed:insert")
                                 and e[3] == probe.pid and e[1] == shown(STREET), 5,
                                 "the first screen inserted")
            start = len(self.events.seen)
            probe.screen(LOBBY)
            self.events.wait_for(lambda e: e[0] == "object:text-caret-moved"
                                 and e[3] == probe.pid and e[2] == len(shown(LOBBY)), 5,
                                 "the caret after the next screen")
            changes = [(kind.split(":")[2], data, offset)
                       for kind, data, offset, _ in of(probe, self.events, start)
                       if kind.startswith("object:text-changed")]
            self.assertEqual(changes, [("delete", shown(STREET), 0),
                                       ("insert", shown(LOBBY), 0)])

    def test_typing_is_the_letter_alone(self):
        with Probe(self.session.env()) as probe:
            self.started(probe)
            probe.screen(STREET)
            prompt = len(shown(STREET))
            self.events.wait_for(lambda e: e[0] == "object:text-caret-moved"
                                 and e[3] == probe.pid and e[2] == prompt, 5, "the caret")
            start = len(self.events.seen)
            probe.send("type g")
            self.events.wait_for(lambda e: e[0] == "object:text-caret-moved"
                                 and e[3] == probe.pid and e[2] == prompt + 1, 5,
                                 "the caret after g")
            probe.send("erase 1")
            self.events.wait_for(lambda e: e[0] == "object:text-caret-moved"
                                 and e[3] == probe.pid and e[2] == prompt, 5,
                                 "the caret after rubbing g out")
            self.assertEqual([(kind, data, offset)
                              for kind, data, offset, _ in of(probe, self.events, start)],
                             [("object:text-changed:insert", "g", prompt),
                              ("object:text-caret-moved", 0, prompt + 1),
                              ("object:text-changed:delete", "g", prompt),
                              ("object:text-caret-moved", 0, prompt)])

    def test_quiet_seconds_bring_nearly_nothing(self):
        # The probe hands the unchanged state over 30 times a second, as the game's frames do.
        with Probe(self.session.env()) as probe:
            self.started(probe)
            probe.screen(LOBBY)
            self.events.wait_for(lambda e: e[0] == "object:text-caret-moved"
                                 and e[3] == probe.pid, 5, "the screen's caret")
            start = len(self.events.seen)
            self.events.pump(3)
            self.assertLessEqual(len(of(probe, self.events, start)), 2,
                                 of(probe, self.events, start))

    def test_time_left_and_final_message(self):
        with Probe(self.session.env()) as probe:
            self.started(probe)
            start = len(self.events.seen)
            probe.send("time quiet 9 minutes 5 seconds left")
            self.events.wait_for(lambda e: e[3] == probe.pid and e[1] == "9 minutes 5 seconds left",
                                 5, "the time left kept current")
            probe.send("time announce 9 minutes left")
            self.events.wait_for(lambda e: e[0] == "object:announcement" and e[3] == probe.pid
                                 and e[1] == "9 minutes left", 5, "the time left announced")
            probe.send("final Press any key to continue")
            self.events.wait_for(lambda e: e[0] == "object:announcement" and e[3] == probe.pid
                                 and e[1] == "Press any key to continue", 5,
                                 "the final message announced")
            # The notification Orca 43 speaks, shown anew for each.
            self.events.wait_for(lambda e: e[0] == "object:state-changed:showing"
                                 and e[3] == probe.pid and e[2] == 1, 5,
                                 "the notification shown")
            announced = [data for kind, data, _, _ in of(probe, self.events, start)
                         if kind == "object:announcement"]
            self.assertEqual(announced, ["9 minutes left", "Press any key to continue"])
            self.assertEqual(probe.end(), 0)


def threads(pid):
    names = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/comm") as comm:
            names.append(comm.read().strip())
    return names


class X11Switching(unittest.TestCase):
    """Off while the desktop has assistive technology off, on as soon as it turns it on."""

    @classmethod
    def setUpClass(cls):
        cls.session = A11ySession(enabled=False)
        cls.events = Events("object", "window")

    @classmethod
    def tearDownClass(cls):
        cls.events.close()
        cls.session.stop()

    def test_switched_on_when_the_desktop_turns_it_on(self):
        for status in ["IsEnabled", "ScreenReaderEnabled"]:
            with self.subTest(status=status), Probe(self.session.env()) as probe:
                probe.screen(STREET)
                # Nothing to wait for: no object may appear in this time.
                start = len(self.events.seen)
                self.events.pump(2)
                self.assertIsNone(application_of(probe.pid))
                # Only watching the desktop's setting, from a thread of its own.
                self.assertIn("screen-reader", threads(probe.pid))
                self.assertEqual(of(probe, self.events, start), [])
                self.session.set_status(status, True)
                # The state handed over while off is there at once.
                probe.text_is(shown(STREET), len(shown(STREET)), timeout=10)
                self.assertEqual(probe.end(), 0)
            for name in ["IsEnabled", "ScreenReaderEnabled"]:
                self.session.set_status(name, False)

    def test_no_session_bus(self):
        folder = tempfile.TemporaryDirectory(prefix="atk-nobus-")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": folder.name,
               "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(folder.name, "none")}
        with Probe(env) as probe:
            probe.send("type g")  # the probe is up, its threads started
            wait_until(lambda: "screen-reader" not in threads(probe.pid), 5,
                       "the reader's thread ended")
            probe.screen(STREET)
            probe.send("type go", "time announce 9 minutes left", "final Press any key")
            self.assertEqual(probe.end(), 0)
        folder.cleanup()


class Orca(unittest.TestCase):
    """What Orca 43 says, started after the game as players often do."""

    def test_orca_reads_the_window(self):
        import orca_session
        session = orca_session.OrcaSession(enabled=False)
        try:
            with Probe(session.env()) as probe:
                probe.screen(STREET)
                session.start_orca()
                session.wait_for_speech(lambda line: "Untitled" in line, 15, "the window's name")
                # A command's Return, the next screen, the key's release: as the window passes
                # keys on and the game answers.
                probe.send("press Return")
                probe.screen(LOBBY)
                probe.send("release Return")
                session.wait_for_speech(lambda line: "Dust covers the desk" in line, 10,
                                        "the new screen")
                self.assertIn("The hotel lobby is dark.", session.spoken())
                typed = len(session.spoken())
                probe.send("press g g", "type g", "release g g")
                session.wait_for_speech(lambda line: line.strip() == "g", 10, "the letter typed",
                                        start=typed)
                echo = len(session.spoken()) - 1
                # Quiet seconds: the time left kept current each second, but not due.
                for seconds in range(5, 0, -1):
                    probe.send(f"time quiet 9 minutes {seconds} seconds left")
                    time.sleep(1)
                probe.send("time announce 9 minutes left")
                session.wait_for_speech(lambda line: "9 minutes left" in line, 10,
                                        "the time left announced", start=echo)
                spoken = session.spoken()
                between = [line for line in spoken[echo + 1:spoken.index(next(
                    line for line in spoken[echo:] if "9 minutes left" in line))] if line.strip()]
                self.assertLessEqual(len(between), 1, between)
                self.assertEqual(sum("hotel lobby" in line for line in spoken), 1, spoken)
                probe.send("final Press any key to continue")
                session.wait_for_speech(lambda line: "Press any key to continue" in line, 10,
                                        "the final message", start=echo)
                self.assertEqual(probe.end(), 0)
        finally:
            session.stop()


def set_bin(folder):
    global BIN
    BIN = folder


def main():
    a11y_session.main(sys.argv[0], [], set_bin)


if __name__ == "__main__":
    main()
