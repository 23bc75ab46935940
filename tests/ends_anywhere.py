"""The places a windowed host's tests end the game from, and the run that ends it from each.

Each place takes a driver's game (its started, first_turn, command, keys and wait_for) to that
point with real keys; each driver brings its own game, its own ways to ask for the end and how
soon the end must come.
"""
import time

from expected_screens import END_MESSAGE
from x_session import run


def at_opening(game):
    game.started()


def at_prompt_while_typing(game):
    game.first_turn()
    game.keys(["type", "--delay", "20", "go nor"])
    game.wait_for(lambda s: s.text()[23] == "> GO NOR")


def on_help_screen(game):
    game.first_turn()
    game.command("help", "help")


def at_ending(game):
    game.first_turn()
    game.command("enter car", "car_ending")


def at_end_message(game):
    game.first_turn()
    game.keys(["type", "--delay", "20", "quit"], "key Return")
    game.wait_for(lambda s: s.text()[29] == END_MESSAGE)


def assert_ends_anywhere(test, start, places, asks, **within):
    """For every place and every way to ask, a game from start() taken there and asked to end
    must end cleanly (its assert_ends_cleanly, given `within`)."""
    for place in places:
        for ask in asks:
            with test.subTest(place=place.__name__, ask=ask.__name__), start() as game:
                place(game)
                ask(game)
                game.assert_ends_cleanly(test, **within)


def assert_held_enter_waits(test, program, ends_cleanly, before=()):
    """Enter pressed (after the keys `before`) and held down into the end message, its
    auto-repeat running on, then let go: the message stays up until a new press ends the
    program, as `ends_cleanly` checks."""
    program.keys(*before, "keydown Return")
    try:
        program.wait_for(lambda s: s.text()[29] == END_MESSAGE)
        time.sleep(1.5)  # well past the first repeats (after 660 ms, 25 a second)
        test.assertIsNone(program.process.poll(), "ended by the held key's repeats")
    finally:
        run("xdotool", "keyup", "Return")  # not to the window, which may be gone
    time.sleep(0.3)
    test.assertIsNone(program.process.poll(), "ended by the key's release")
    program.keys("key Return")
    ends_cleanly()
