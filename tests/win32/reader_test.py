#!/usr/bin/env python3
"""The Windows window as a screen reader gets it, in Wine.

MsaaReader in a test window (reader_window_probe.exe, fed scripted reader states), and in the
game's own window (gravenhold.exe, played with real keys and its screen decoded from
screenshots), read by the tests' own MSAA reader (msaa_client.exe, out of process as NVDA is),
all of the Windows build.

The group has a Wine prefix and an X server of its own, made as windows_test.py makes them.
Steps the probe gives at a key press are pressed with xdotool once the reader is ready, so
every wait is for something the reader or the probe has written.

Usage: reader_test.py --bin DIR --windows DIR [unittest arguments]: the native build's folder
(decode_screenshot) and the Windows build's.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import windows_test  # noqa: E402
import x_session  # noqa: E402
from expected_screens import END_MESSAGE, countdown, expected, prompt_end  # noqa: E402

WINDOWS = None
# Generous: Wine's start-up on a machine shared with other builds.
DEADLINE = 60

ROLE_SYSTEM_DOCUMENT, ROLE_SYSTEM_STATICTEXT, ROLE_SYSTEM_ALERT = 15, 41, 8
STATE_FOCUSED, STATE_READONLY, STATE_INVISIBLE, STATE_FOCUSABLE = 0x4, 0x40, 0x8000, 0x100000
UIA_OTHER = 4
UIA_IMPORTANT_ALL, UIA_IMPORTANT_MOST_RECENT, UIA_MOST_RECENT = 0, 1, 3


def setUpModule():
    windows_test.setUpModule()


def tearDownModule():
    windows_test.tearDownModule()


def reader_text(name):
    """A recorded screen as the console gives it to a reader: rows without trailing spaces,
    the countdown's row empty."""
    rows = [row.rstrip() for row in expected(name)]
    if countdown(rows) is not None:
        rows[1] = ""
    return "\n".join(rows)


def step(text, news, caret=-1, time_left="", final="", after=None, size=None):
    lines = ["step"] + ["text " + row if row else "text" for row in text.split("\n")]
    if size:
        lines.append("size %d %d" % size)
    lines += [f"caret {caret}", "news " + " ".join(news)]
    if time_left:
        lines.append("time " + time_left)
    if final:
        lines.append("final " + final)
    if after is not None:
        lines.append(f"after {after}")
    return "\n".join(lines)


def unescape(text):
    return None if text == "-" else re.sub(r"\\(.)", lambda m: "\n" if m[1] == "n" else m[1], text)


def fields(line):
    """The key=value fields of a reader's line; a name= or value= field runs to the next
    " value=" or the end, as it is last (or last but one) on its line."""
    head, _, name = line.partition(" name=")
    name, _, value = name.partition(" value=")
    found = dict(re.findall(r"(\w+)=(\S+)", head))
    if name or " name=" in line:
        found["name"] = unescape(name)
    if value or " value=" in line:
        found["value"] = unescape(value)
    return found


class Log:
    """A program's stdout, written to a file (a pipe would be held open by Wine's services)
    and read as it grows."""

    def __init__(self):
        self.file = tempfile.NamedTemporaryFile(mode="w+", suffix=".log")

    def lines(self):
        with open(self.file.name) as f:
            return [line.rstrip("\n") for line in f if line.endswith("\n")]

    def wait_for(self, predicate, what, timeout=DEADLINE):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = [line for line in self.lines() if predicate(line)]
            if found:
                return found[0]
            time.sleep(0.05)
        raise AssertionError(f"no {what} within {timeout} s; got:\n" + "\n".join(self.lines()))


class ReaderRun:
    """The probe window fed `steps` (or, without steps, the game itself), and the tests' reader
    reading it."""

    def __init__(self, steps=None, fake_uia=False):
        self.script = tempfile.NamedTemporaryFile(mode="w", suffix=".txt")
        self.probe_log, self.reader_log = Log(), Log()
        self.processes = []
        self.window = None
        self.steps = steps
        if steps is None:
            self.start("gravenhold.exe", [], self.probe_log)
            return
        self.script.write("\n".join(steps) + "\n")
        self.script.flush()
        arguments = ["Z:" + self.script.name.replace("/", "\\")]
        if fake_uia:
            arguments.append("--fake-uia")
        self.start("reader_window_probe.exe", arguments, self.probe_log)

    def start(self, exe, arguments, log):
        self.processes.append(subprocess.Popen(
            [windows_test.WINE, os.path.join(WINDOWS, exe), *arguments],
            stdout=log.file, stderr=subprocess.DEVNULL, env=windows_test.wine_env()))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
            process.wait()
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and x_session.window_ids():
            time.sleep(0.02)
        self.script.close()

    def read(self):
        """Starts the reader once the probe has given its first step; its reading of the
        object, as {"self": fields, 1: fields, 2: fields, "more": fields, "navigate": fields}."""
        if self.steps is not None:
            self.probe_log.wait_for(lambda line: line == "step 0", "first step")
        deadline = time.monotonic() + DEADLINE
        while not self.window and time.monotonic() < deadline:
            found = x_session.window_ids()
            self.window = found[0] if found else None
            time.sleep(0.05)
        self.start("msaa_client.exe", ["600"], self.reader_log)
        self.reader_log.wait_for(lambda line: line == "ready", "ready reader")
        read = {}
        for line in self.reader_log.lines():
            if line.startswith("read self "):
                read["self"] = fields(line)
            elif line.startswith("read child="):
                read[int(fields(line)["child"])] = fields(line)
            elif line.startswith("read focus="):
                read["more"] = fields(line)
            elif line.startswith("read navigate "):
                read["navigate"] = fields(line)
        return read

    def press_for(self, number):
        """A key press, which has the probe give its step `number`."""
        x_session.run("xdotool", "windowfocus", "--sync", self.window)
        x_session.run("xdotool", "key", "space")
        self.probe_log.wait_for(lambda line: line == f"step {number}", f"step {number}")

    def events(self):
        return [fields(line) | {"event": line.split()[1]} for line in self.reader_log.lines()
                if line.startswith("event ")]

    def wait_for_event(self, event, child, name=None):
        def match(line):
            if not line.startswith(f"event {event} "):
                return False
            got = fields(line)
            return (got["object"] == "-4" and got["child"] == str(child)
                    and (name is None or got["name"] == name))
        return self.reader_log.wait_for(match, f"{event} of child {child} named {name!r}")


def as_read(rows):
    """A decoded screen as a reader should get it: rows without trailing spaces, the
    countdown's row empty, down to the last row with text."""
    rows = [row.rstrip() for row in rows]
    if countdown(rows) is not None:
        rows[1] = ""
    return "\n".join(rows).rstrip("\n")


def seconds_in(words):
    """The seconds of a time left in words ("9 minutes 56 seconds left")."""
    match = re.fullmatch(r"(?:(\d+) minutes?)? ?(?:(\d+) seconds?)? left", words)
    if not match:
        raise AssertionError(f"not a time left in words: {words!r}")
    return int(match[1] or 0) * 60 + int(match[2] or 0)


class GameReading:
    """The game in its window, played with real keys, and the tests' reader reading it again
    after each of its events."""

    def __init__(self):
        self.game = windows_test.Game()
        self.log = Log()
        self.reader = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.reader and self.reader.poll() is None:
            self.reader.kill()
        if self.reader:
            self.reader.wait()
        self.game.__exit__(*exc)

    def start_reader(self):
        self.reader = subprocess.Popen(
            [windows_test.WINE, os.path.join(WINDOWS, "msaa_client.exe"), "600", "reread"],
            stdout=self.log.file, stderr=subprocess.DEVNULL, env=windows_test.wine_env())
        self.log.wait_for(lambda line: line == "ready", "ready reader")

    def readings(self):
        """Every reading of the object so far, oldest first: {"self", 1, 2, "more"} each, and
        the events logged before it began."""
        found, current, events = [], {}, []
        for line in self.log.lines():
            if line.startswith("read self "):
                current = {"self": fields(line), "events": list(events)}
            elif line.startswith("read child="):
                current[int(fields(line)["child"])] = fields(line)
            elif line.startswith("read focus="):
                current["more"] = fields(line)
            elif line.startswith("event "):
                events.append(fields(line) | {"event": line.split()[1]})
            elif line in ("ready", "read end") and current:
                found.append(current)
        return found

    def events(self):
        return [fields(line) | {"event": line.split()[1]} for line in self.log.lines()
                if line.startswith("event ")]

    def wait_for_reading(self, condition, what):
        """The first reading meeting `condition`."""
        deadline = time.monotonic() + DEADLINE
        while time.monotonic() < deadline:
            for reading in self.readings():
                if condition(reading):
                    return reading
            time.sleep(0.05)
        last = self.readings()[-1] if self.readings() else None
        raise AssertionError(f"no reading with {what} within {DEADLINE} s; the last: {last}")


def countdown_free(test, reading):
    for part in ("self", 1, 2):
        for key in ("name", "value"):
            if reading[part].get(key):
                test.assertNotRegex(reading[part][key], r"\d:\d\d")


class GameReader(unittest.TestCase):
    """The real game's window as an out-of-process MSAA reader gets it."""

    def test_a_game_read_screen_by_screen(self):
        with GameReading() as run:
            game = run.game
            opening = game.started()
            run.start_reader()
            first = run.readings()[0]
            screen = first["self"]
            self.assertEqual(int(screen["role"]), ROLE_SYSTEM_DOCUMENT)
            self.assertTrue(int(screen["state"]) & STATE_FOCUSABLE)
            self.assertEqual(screen["name"], as_read(opening.text()))
            self.assertEqual(screen["value"], screen["name"])
            self.assertEqual(int(screen["children"]), 2)
            self.assertIsNone(first[1]["name"])  # no countdown yet, so no time left
            countdown_free(self, first)

            # A turn: its whole screen announced once, as the new name.
            game.keys("key space")
            turn = game.shows("location_1")
            said = run.wait_for_reading(
                lambda r: any(e == {"event": "namechange", "object": "-4", "child": "0",
                                    "name": as_read(turn.text())} for e in r["events"]),
                "the first turn's screen announced")
            self.assertEqual(said["self"]["name"], as_read(turn.text()))
            countdown_free(self, said)
            self.assertLess(abs(seconds_in(said[1]["name"])
                                - countdown(game.screenshot().text())), 60)

            # Several quiet seconds at the prompt: at most a couple of events.
            before = len(run.events())
            time.sleep(4)
            quiet = run.events()[before:]
            self.assertLessEqual(len(quiet), 2, quiet)
            # The screen was said once, the countdown running on meanwhile.
            self.assertEqual([e["name"] for e in run.events()
                              if e["event"] in ("namechange", "valuechange")
                              and e["child"] == "0"].count(as_read(turn.text())), 1)

            # A typed letter moves the caret after it on the prompt's row, and says nothing.
            before = len(run.events())
            game.keys("key w")
            typed = game.wait_for(lambda s: any(re.fullmatch("> ?[wW]", row) for row in s.text()))
            prompt_row, prompt = next((number, row) for number, row in enumerate(typed.text())
                                      if re.fullmatch("> ?[wW]", row))
            want = (len(prompt) * 8, prompt_row * 16)
            moved = run.wait_for_reading(
                lambda r: numbers(r["more"]["caret"])[:2] == want, f"the caret at {want}")
            self.assertEqual(numbers(moved["more"]["caret"])[3], 16)
            self.assertFalse([e for e in run.events()[before:]
                              if e["event"] in ("namechange", "valuechange")])
            # Full screen (1280 x 1024): the caret follows the picture at 2 x, 32 px down.
            game.keys("key alt+Return")
            want_full = (len(prompt) * 16, 32 + prompt_row * 32, 4, 32)
            run.wait_for_reading(lambda r: numbers(r["more"]["caret"]) == want_full,
                                 f"the caret at {want_full} in full screen")
            game.keys("key alt+Return")
            run.wait_for_reading(lambda r: numbers(r["more"]["caret"]) == (*want, 2, 16),
                                 f"the caret back at {want}")

            # The move's screen, announced.
            game.keys("key Return")
            moved_to = game.shows("location_2")
            run.wait_for_reading(
                lambda r: any(e["event"] in ("namechange", "valuechange") and e["child"] == "0"
                              and e["name"] == as_read(moved_to.text()) for e in r["events"]),
                "the next screen announced")

            # QUIT: the end message, at once.
            game.keys(["type", "--delay", "20", "quit"], "key Return")
            game.wait_for(lambda s: s.text()[29] == END_MESSAGE)
            ended = run.wait_for_reading(
                lambda r: any(e == {"event": "alert", "object": "-4", "child": "2",
                                    "name": END_MESSAGE} for e in r["events"]),
                "the end message announced")
            self.assertEqual(ended[2]["name"], END_MESSAGE)
            self.assertFalse(int(ended[2]["state"]) & STATE_INVISIBLE)
            countdown_free(self, ended)
            for event in run.events():
                if event.get("name"):
                    self.assertNotRegex(event["name"], r"\d:\d\d")
            game.keys("key x")
            game.assert_ends_cleanly(self)


def numbers(text):
    return tuple(int(n) for n in text.split(","))


class Reader(unittest.TestCase):
    def test_reads_the_screen_whole_its_time_left_and_its_caret(self):
        text = reader_text("location_1")
        caret = prompt_end(text)
        with ReaderRun([step(text, ["newScreen"], caret=caret,
                             time_left="9 minutes 56 seconds left")]) as run:
            read = run.read()
        screen = read["self"]
        self.assertEqual(int(screen["role"]), ROLE_SYSTEM_DOCUMENT)
        self.assertEqual(int(screen["state"]),
                         STATE_FOCUSABLE | STATE_FOCUSED | STATE_READONLY)
        # Exactly the text given: every row, nothing of the countdown.
        self.assertEqual(screen["name"], text)
        self.assertEqual(screen["value"], text)
        self.assertIn("The night seems to be stretching out for eternity.", screen["name"])
        self.assertNotRegex(screen["name"], r"\d:\d\d")
        self.assertEqual(int(screen["children"]), 2)
        self.assertEqual(read[1]["name"], "9 minutes 56 seconds left")
        self.assertEqual(int(read[1]["role"]), ROLE_SYSTEM_STATICTEXT)
        # No final message yet: its child is there, unnamed and invisible.
        self.assertEqual(int(read[2]["role"]), ROLE_SYSTEM_ALERT)
        self.assertIsNone(read[2]["name"])
        self.assertTrue(int(read[2]["state"]) & STATE_INVISIBLE)
        self.assertEqual(read["navigate"], {"first": "1", "next": "2", "after": "-"})
        more = read["more"]
        self.assertEqual(more["focus"], "0")
        self.assertEqual(more["location"], more["client"])
        # The caret after the prompt's ">": row 24, column 2, in 8 x 16 cells at 1 x.
        self.assertEqual(numbers(more["caret"]), (1 * 8, 23 * 16, 2, 16))

    def test_the_caret_follows_the_pictures_scale_and_bars(self):
        text = reader_text("location_1")
        caret = prompt_end(text)  # row 24, column 2
        cases = [
            # client area, the caret (x, y, width, height) in client pixels
            ((1280, 960), (2 * 8, 2 * 23 * 16, 4, 32)),
            ((1000, 600), (180 + 8, 60 + 23 * 16, 2, 16)),  # 1 x, black bars all round
            ((320, 240), (4, 23 * 8, 1, 8)),  # smaller than the screen: half size
        ]
        for size, want in cases:
            with self.subTest(size=size), ReaderRun([step(text, ["newScreen"], caret=caret,
                                                          size=size)]) as run:
                more = run.read()["more"]
                self.assertEqual(numbers(more["client"])[2:], size)
                self.assertEqual(numbers(more["caret"]), want)

    def test_the_game_window_answers_with_its_screen_object(self):
        with ReaderRun() as run:
            read = run.read()
        self.assertEqual(int(read["self"]["role"]), ROLE_SYSTEM_DOCUMENT)
        self.assertTrue(int(read["self"]["state"]) & STATE_READONLY)
        self.assertEqual(int(read["self"]["children"]), 2)
        self.assertEqual(read["more"]["location"], read["more"]["client"])

    def test_new_screens_the_time_left_when_due_and_the_final_message_are_announced(self):
        first, second = reader_text("location_1"), reader_text("location_2")
        ending = reader_text("car_ending")
        # Five seconds in which only the time left changes, then a whole minute, said aloud.
        quiet = [step(second, ["timeLeftChanged"], caret=prompt_end(second),
                      time_left=f"9 minutes {s} seconds left", after=800)
                 for s in range(5, 0, -1)]
        steps = [
            step(first, ["newScreen"], caret=prompt_end(first),
                 time_left="9 minutes 6 seconds left"),
            step(second, ["newScreen", "caretMoved"], caret=prompt_end(second),
                 time_left="9 minutes 6 seconds left"),
            *quiet,
            step(second, ["timeLeftChanged", "announceTimeLeft"], caret=prompt_end(second),
                 time_left="9 minutes left", after=800),
            step(ending, ["newScreen", "finalMessage"], final=END_MESSAGE),
        ]
        with ReaderRun(steps) as run:
            run.read()
            run.press_for(1)
            run.wait_for_event("namechange", 0, second)
            # The caret moved to the new screen's prompt: magnifiers and readers follow it.
            run.reader_log.wait_for(lambda line: line.startswith("event locationchange object=-8"),
                                    "the caret's move")
            run.wait_for_event("namechange", 1, "9 minutes left")
            events = run.events()
            screen = events.index({"event": "namechange", "object": "-4", "child": "0",
                                   "name": second})
            announced = events.index({"event": "namechange", "object": "-4", "child": "1",
                                      "name": "9 minutes left"})
            between = events[screen + 1:announced]
            # The caret's move with the new screen may land here; nothing for the quiet seconds.
            self.assertLessEqual(len(between), 2, between)
            self.assertFalse([e for e in between if e["event"] in ("namechange", "valuechange")],
                             between)
            run.press_for(len(steps) - 1)
            run.wait_for_event("alert", 2, END_MESSAGE)
            run.wait_for_event("namechange", 0, ending)
            for event in run.events():
                if event.get("name"):
                    self.assertNotRegex(event["name"], r"\d:\d\d")

    def test_ui_automation_notifications_replace_the_events_where_they_exist(self):
        """With UiaRaiseNotificationEvent (a fake here: Wine has none), each piece of news is
        one notification, and no MSAA event says it a second time."""
        first, ending = reader_text("location_1"), reader_text("time_out")
        steps = [
            step(first, ["newScreen"], caret=prompt_end(first)),
            step(first, ["newScreen", "timeLeftChanged", "announceTimeLeft"],
                 caret=prompt_end(first), time_left="10 minutes left"),
            step(first, ["timeLeftChanged"], time_left="9 minutes 59 seconds left"),
            step(ending, ["newScreen", "finalMessage"], final=END_MESSAGE),
        ]
        with ReaderRun(steps, fake_uia=True) as run:
            run.read()
            for number in range(1, len(steps)):
                run.press_for(number)
            time.sleep(1)  # for any MSAA event that should not come
            events = run.events()
        said = [line.split(" ", 4)[1:] for line in run.probe_log.lines()
                if line.startswith("uia ")]
        escaped = first.replace("\n", "\\n")
        # Nothing for the first step, given before any reader asked or ran.
        self.assertEqual(said, [
            [str(UIA_OTHER), str(UIA_IMPORTANT_MOST_RECENT), "Console.Screen", escaped],
            [str(UIA_OTHER), str(UIA_MOST_RECENT), "Console.TimeLeft", "10 minutes left"],
            [str(UIA_OTHER), str(UIA_IMPORTANT_MOST_RECENT), "Console.Screen",
             ending.replace("\n", "\\n")],
            [str(UIA_OTHER), str(UIA_IMPORTANT_ALL), "Console.FinalMessage", END_MESSAGE],
        ])
        self.assertFalse([e for e in events if e["event"] in ("namechange", "alert")], events)


def main():
    global WINDOWS
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--windows", required=True)
    args, rest = parser.parse_known_args()
    for tool in ["Xvfb", "xdotool", "import", windows_test.WINE, windows_test.WINESERVER]:
        if not shutil.which(tool):
            sys.exit(f"reader_test.py: {tool} is missing")
    WINDOWS = os.path.abspath(args.windows)
    windows_test.BIN, windows_test.WINDOWS = os.path.abspath(args.bin), WINDOWS
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
