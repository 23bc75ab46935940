"""The measurements of one run: start-up, CPU in the game's still and running states, and
key-to-screen latency with frame pacing while typing. Each returns plain numbers (seconds)."""

import hashlib
import random
import time

from programs import Program, cpu_over, peak_rss_mb

ROW_HEIGHT = 16
ECHO_ROW = 23       # index of the first turn's prompt row; the bare window's row read back
STARTUP_WATCH = 2.0    # seconds after the start by which the screen has settled
SETTLE = 1.0           # seconds left after a screen appears before its CPU use is measured


def startup(watcher, bin_dir, name):
    """Seconds from starting the program to the first frame showing what its screen settles
    on: the opening story for the game, the grey texture for the bare window. Every frame is
    read back and fingerprinted; the answer is the first whose fingerprint is the last one's.
    """
    watcher.drain(0.05)
    seen = []  # (time, fingerprint) of each frame
    with Program(bin_dir, name) as program:
        start = program.started_at
        deadline = start + STARTUP_WATCH
        while time.monotonic() < deadline:
            frame = watcher.next_frame(0.05)
            if frame is None:
                continue
            pixels, newer = watcher.grab()
            seen.append((newer or frame[0], hashlib.sha1(pixels).digest()))
        # What the screen settled on: the game's opening story stands still by now, and the
        # bare window draws the same texture every time.
        final = hashlib.sha1(watcher.grab()[0]).digest()
        program.find_window()  # so that leaving waits until the window is gone
        if not program.alive():
            raise RuntimeError(f"{name} ended during start-up")
    for when, fingerprint in seen:
        if fingerprint == final:
            return when - start
    raise RuntimeError(f"{name}: none of its {len(seen)} frames showed its settled screen")


def game_states(watcher, bin_dir, server_pid, seconds):
    """CPU seconds over `seconds` at the prompt (the countdown running), on the help screen
    and at the end message, the X server's over the same stretches, and the game's peak RSS
    in MiB."""
    cpu = {}
    with Program(bin_dir, "gravenhold") as game:
        game.find_window()
        game.wait_for(lambda s: any(s.text()))
        steps = [("prompt", game.to_prompt), ("help", game.to_help),
                 ("end", lambda: (game.to_prompt(), game.to_end_message()))]
        for state, reach in steps:
            reach()
            time.sleep(SETTLE)
            cpu[state] = cpu_over(game.pid, seconds, server_pid)
        if not game.alive():
            raise RuntimeError("the game ended while it was measured")
        return cpu, peak_rss_mb(game.pid)


def bare_still(bin_dir, server_pid, seconds):
    """The bare window's CPU seconds and the X server's over `seconds`, and its peak RSS."""
    with Program(bin_dir, "bare_window") as bare:
        bare.find_window()
        time.sleep(SETTLE)
        cpu = cpu_over(bare.pid, seconds, server_pid)
        if not bare.alive():
            raise RuntimeError("the bare window ended while it was measured")
        return cpu, peak_rss_mb(bare.pid)


def typing(watcher, bin_dir, name, keys, rng):
    """Key-to-screen latencies (seconds, one per key) and the times of every frame presented
    while typing. Letters and Backspace alternate, so the echo is one letter, then none; keys
    come at random gaps so they fall at every point of the frame cycle.

    For the game a key counts as shown at the first frame whose pixels on the prompt's row
    differ from those before the key. The row is read from the screen (decoded as text) before
    typing begins, so that during the measured stretch the benchmark reads back only that one
    row: reading and comparing the whole screen keeps this process from taking in damage
    events for several milliseconds, which would stamp frames late. The bare window shows
    nothing of a key: its figure is the time to its next frame, the floor for any window that
    draws 30 frames a second. Its same row is read back before each key and at every frame
    up to the one that counts, as for the game, so that both share the machine with the same
    work of the benchmark and the X server.
    """
    latencies = []
    with Program(bin_dir, name) as program:
        program.find_window()
        row = (ECHO_ROW * ROW_HEIGHT, ROW_HEIGHT)  # pixel rows (y, height) of the echo
        if program.is_game:
            program.wait_for(lambda s: any(s.text()))
            screen = program.to_prompt()
            row = (program.prompt_row(screen) * ROW_HEIGHT, ROW_HEIGHT)
        program.keys()  # focus, so XTest's keys reach the window
        # Take in and forget the frames drawn while xdotool ran: left in the connection they
        # would enter the stretch with their old times.
        watcher.idle(0.1)
        watcher.queued.clear()
        first_frame = len(watcher.log)
        for index in range(keys):
            key = "BackSpace" if index % 2 else "a"
            before = watcher.grab(0, row[0], 640, row[1])[0]
            sent = watcher.tap(key)
            while True:
                frame = watcher.next_frame(1.0)
                if frame is None:
                    raise RuntimeError(f"{name}: no frame within 1 s of a key")
                if frame[0] < sent:
                    continue
                pixels, newer = watcher.grab(0, row[0], 640, row[1])
                if not program.is_game:
                    latencies.append(frame[0] - sent)
                    break
                if pixels != before:
                    latencies.append((newer or frame[0]) - sent)
                    break
            watcher.idle(rng.uniform(0.1, 0.25))
        frames = watcher.log[first_frame:]
        if not program.alive():
            raise RuntimeError(f"{name} ended while typing")
        return latencies, frames, peak_rss_mb(program.pid)


def new_rng(seed):
    return random.Random(seed)
