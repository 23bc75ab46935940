"""The game's expected screens (tests/game_screens/*.txt), as every host's tests compare them."""
import os
import re
import time

SCREENS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "game_screens")
# Row 2 while a command is typed: " ###:##.###" from column 32.
COUNTDOWN = re.compile(r"^ {32}([ \d]{2}\d):([ \d]\d\.\d{3})$")
END_MESSAGE = "Press any key to continue"


def expected(name):
    """The 30 rows of the screen `name`."""
    with open(os.path.join(SCREENS, name + ".txt")) as f:
        rows = f.read().split("\n")[:30]
    return rows + [""] * (30 - len(rows))


def countdown(rows):
    """Seconds left shown on row 2, or None when row 2 holds no countdown."""
    match = COUNTDOWN.match(rows[1])
    return int(match[1]) * 60 + float(match[2]) if match else None


def same_screen(rows, name):
    """The screen `name`, with any countdown standing in for the one it was recorded with."""
    return same_rows(rows, expected(name))


def same_rows(rows, want):
    """The 30 rows `want`, with any countdown standing in for the one they were recorded with."""
    rows, want = list(rows), list(want)
    if countdown(want) is not None:
        return countdown(rows) is not None and rows[2:] == want[2:] and rows[0] == want[0]
    return rows == want


def assert_times_out(test, rows, limit, give_up, delta):
    """From the first turn on (the key that left the opening story sent just now), reads the
    screen with rows() every 0.2 s until the time-out ending shows: it must come `limit`
    seconds after the call, give or take `delta`, and `give_up` seconds without it fail the
    test. Every countdown shown before it lies in the ten minutes and none goes up. Returns
    the countdowns seen, in order."""
    start = time.monotonic()
    shown = []
    while True:
        now = rows()
        if same_screen(now, "time_out"):
            break
        left = countdown(now)
        if left is not None:
            shown.append(left)
        if time.monotonic() - start > give_up:
            test.fail("no time-out:\n" + "\n".join(now))
        time.sleep(0.2)
    taken = time.monotonic() - start
    test.assertAlmostEqual(taken, limit, delta=delta)
    test.assertTrue(shown)
    test.assertTrue(all(0 <= left <= 600 for left in shown), shown)
    test.assertEqual(shown, sorted(shown, reverse=True))
    return shown


def prompt_end(text):
    """The offset in a reader's text just after the prompt's row ("> ..."): where the caret
    stands while a command is typed."""
    offset = 0
    for row in text.split("\n"):
        if row.startswith(">"):
            return offset + len(row)
        offset += len(row) + 1
    raise AssertionError(f"no prompt in {text!r}")
