"""The games every host's end-to-end tests play, read from tests/games.json, and how a driver
plays them."""
import json
import os
import time
from dataclasses import dataclass

from expected_screens import SCREENS, expected, same_rows

GAMES_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "games.json")
# The named keys a step may press; each driver says how its host sends them.
KEY_NAMES = {"Enter", "Backspace", "Space", "Escape", "Tab", "Up", "Down", "Left", "Right"}


@dataclass(frozen=True)
class Step:
    """Keys to send, in order, as ("text", characters) or ("key", name); then what must follow:
    the screen `want` (30 rows, `still` seconds later too when given), or the program's end."""
    keys: tuple
    screen: str = None
    want: tuple = None
    still: float = None
    ends: bool = False

    def shown(self, rows):
        """Whether `rows` are this step's screen, any countdown standing in for the recorded
        one."""
        return same_rows(rows, self.want)


@dataclass(frozen=True)
class Game:
    name: str
    steps: tuple

    @property
    def ends(self):
        """Played to the program's end: a full game; otherwise a visit to its text screens."""
        return self.steps[-1].ends


def _key(entry, where):
    if isinstance(entry, dict) and entry.keys() == {"text"} and isinstance(entry["text"], str):
        return ("text", entry["text"])
    if isinstance(entry, dict) and entry.keys() == {"key"} and entry["key"] in KEY_NAMES:
        return ("key", entry["key"])
    raise ValueError(f"{where}: a key is {{\"text\": ...}} or {{\"key\": one of "
                     f"{sorted(KEY_NAMES)}}}, not {entry!r}")


def _step(entry, where):
    """A step checked whole: a misspelt field must fail the run, not drop a check."""
    unknown = set(entry) - {"keys", "screen", "rows", "still", "ends"}
    if unknown:
        raise ValueError(f"{where}: unknown fields {sorted(unknown)}")
    keys = tuple(_key(k, where) for k in entry.get("keys", ()))
    if "ends" in entry:
        if entry["ends"] is not True or set(entry) != {"keys", "ends"}:
            raise ValueError(f"{where}: \"ends\": true stands alone after the keys")
        return Step(keys, ends=True)
    name = entry.get("screen")
    if not isinstance(name, str) or not os.path.exists(os.path.join(SCREENS, name + ".txt")):
        raise ValueError(f"{where}: no expected screen {name!r} in {SCREENS}")
    want = expected(name)
    for row, text in entry.get("rows", {}).items():
        if not row.isdigit() or not 1 <= int(row) <= 30 or not isinstance(text, str):
            raise ValueError(f"{where}: rows maps \"1\" to \"30\" to the row's text")
        want[int(row) - 1] = text
    still = entry.get("still")
    if still is not None and (not isinstance(still, (int, float)) or still <= 0):
        raise ValueError(f"{where}: still is a number of seconds")
    return Step(keys, name, tuple(want), still)


def load(path=GAMES_FILE):
    with open(path) as f:
        table = json.load(f)
    if not table.get("games"):
        raise ValueError(f"{path}: no games")
    games = []
    for entry in table["games"]:
        name = entry["name"]
        steps = tuple(_step(s, f"{path}: {name}, step {n + 1}")
                      for n, s in enumerate(entry["steps"]))
        if not steps or any(s.ends for s in steps[:-1]):
            raise ValueError(f"{path}: {name}: only the last step may end the program")
        if any(g.name == name for g in games):
            raise ValueError(f"{path}: two games named {name}")
        games.append(Game(name, steps))
    return games


def play_steps(test, game, press, rows, wait_for, ends):
    """Plays the steps of `game` on a host already started, every screen compared whole. The
    driver says how on its host: press(keys) sends a step's keys; rows() reads the 30 rows
    shown now; wait_for(shown, number, what) waits until shown(rows) holds, failing with
    `what` and the screen once its host's time for step `number` is up; ends() checks that the
    program has ended cleanly."""
    for number, step in enumerate(game.steps, 1):
        press(step.keys)
        if step.ends:
            ends()
        elif step.still:
            time.sleep(step.still)
            shown = rows()
            test.assertTrue(step.shown(shown), f"step {number}: not still {step.screen}:\n"
                            + "\n".join(shown))
        else:
            wait_for(step.shown, number, f"step {number}, {step.screen}")


def add_tests(case, games, play):
    """One test method of the unittest class `case` for each game, named for it: play(test,
    game) plays it."""
    for game in games:
        def test(self, game=game):
            play(self, game)
        test.__name__ = f"test_{game.name}"
        setattr(case, test.__name__, test)
    return case
