#!/usr/bin/env python3
"""The game in a terminal, measured: bytes written, CPU and key-to-screen latency, as a table.

Usage: bench/terminal_run.py --bin BUILD_DIR [--runs 5] [--seconds 10] [--keys 100]
                             [--window-cpu 0.240] [--json FILE.json]

Runs build/gravenhold, with no display, in a pseudo-terminal of 80 x 30 of its own (Python's
pty module), --runs times, and prints every figure as the median over the runs:
  - bytes written to the terminal per second at the prompt of the first turn (the countdown
    running), on the help screen and at the end message;
  - CPU (utime + stime of every thread, /proc) per --seconds in the same three states;
  - key-to-screen latency p50 / p99: a key's byte written to the terminal, to the first
    output that changes the prompt's row. Letters and Backspace alternate, --keys a run, at
    random gaps of 0.1-0.25 s, so keys fall at every point of the 30-a-second cycle.
The terminal is emulated just far enough to read the screen back (cursor moves, characters,
clearing) and answers the questions a modern terminal answers: the device attributes and
synchronized output (offered). The CPU target is 0.2 x the window's figure at the prompt,
--window-cpu, whose default is the one bench/run.py measured (docs/performance.md).

Python 3 standard library only; about a minute a run with the defaults.
"""

import argparse
import fcntl
import json
import os
import pty
import random
import re
import select
import statistics
import struct
import sys
import termios
import time

COLUMNS, ROWS = 80, 30
PROMPT_ROW = 23  # index of the first turn's prompt row
SETTLE = 1.0     # seconds after a screen appears before it is measured
TWO_PASSES = 2 / 30
SEQUENCE = re.compile(rb"\x1b\[([0-9;?$>=<]*)([A-Za-z@`~])|\x1b.")


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


class Terminal:
    """The game in a pseudo-terminal: its output read back into 30 rows of 80 characters."""

    def __init__(self, program):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(program, [program], env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        self.grid = [[" "] * COLUMNS for _ in range(ROWS)]
        self.row = self.column = 0
        self.pending = b""
        self.bytes = 0

    def close(self):
        try:
            os.kill(self.pid, 15)
            os.waitpid(self.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
        os.close(self.fd)

    def text(self):
        return ["".join(row).rstrip() for row in self.grid]

    def cpu(self, task=None):
        """utime + stime so far, in seconds, of the whole process or of one of its threads."""
        path = f"/proc/{self.pid}/stat" if task is None else f"/proc/{self.pid}/task/{task}/stat"
        with open(path) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def threads(self):
        """CPU so far of the main thread and of the others together (the game's thread)."""
        tasks = os.listdir(f"/proc/{self.pid}/task")
        main = self.cpu(str(self.pid))
        return main, sum(self.cpu(task) for task in tasks if task != str(self.pid))

    def send(self, data):
        os.write(self.fd, data)

    def pump(self, timeout):
        """Reads what the game wrote within `timeout` s; returns when it came, or None."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return None
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            raise RuntimeError("the game ended")
        when = time.monotonic()
        self.bytes += len(data)
        self.feed(data)
        return when

    def feed(self, data):
        data = self.pending + data
        self.pending = b""
        position = 0
        while position < len(data):
            byte = data[position]
            if byte == 0x1b:
                match = SEQUENCE.match(data, position)
                if match is None:
                    self.pending = data[position:]
                    return
                self.sequence(match)
                position = match.end()
                continue
            # One UTF-8 character.
            length = 1 if byte < 0x80 else 2 if byte < 0xE0 else 3 if byte < 0xF0 else 4
            if position + length > len(data):
                self.pending = data[position:]
                return
            character = data[position:position + length].decode("utf-8", errors="replace")
            if 0 <= self.row < ROWS and 0 <= self.column < COLUMNS:
                self.grid[self.row][self.column] = character
            self.column += 1
            position += length

    def sequence(self, match):
        parameters, final = match.group(1), match.group(2)
        if final is None:
            return
        if final == b"H":
            numbers = [int(n) if n else 1 for n in parameters.split(b";")] + [1, 1]
            self.row, self.column = numbers[0] - 1, numbers[1] - 1
        elif final == b"J" and parameters == b"2":
            self.grid = [[" "] * COLUMNS for _ in range(ROWS)]
        elif final == b"c" and parameters == b"":
            self.send(b"\x1b[?62;22c")  # the device attributes of a VT220-like terminal
        elif final == b"p" and parameters == b"?2026$":
            self.send(b"\x1b[?2026;2$y")  # synchronized output offered, now off

    def wait_for(self, test, timeout=5):
        deadline = time.monotonic() + timeout
        while not test(self.text()):
            if time.monotonic() > deadline:
                raise RuntimeError("the screen did not come:\n" + "\n".join(self.text()))
            self.pump(0.05)

    def still(self, seconds):
        """(bytes written, CPU used, the main thread's CPU, the game thread's CPU) over
        `seconds` of the game left alone."""
        cpu, threads, written = self.cpu(), self.threads(), self.bytes
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.pump(max(0.0, deadline - time.monotonic()))
        after = self.threads()
        return (self.bytes - written, self.cpu() - cpu, after[0] - threads[0],
                after[1] - threads[1])

    def settle(self):
        deadline = time.monotonic() + SETTLE
        while time.monotonic() < deadline:
            self.pump(max(0.0, deadline - time.monotonic()))


def latencies(terminal, keys, rng):
    """Seconds from each key's byte to the output that changed the prompt's row."""
    taken = []
    for i in range(keys):
        pause = time.monotonic() + rng.uniform(0.1, 0.25)
        while time.monotonic() < pause:
            terminal.pump(max(0.0, pause - time.monotonic()))
        before = terminal.text()[PROMPT_ROW]
        sent = time.monotonic()
        terminal.send(b"a" if i % 2 == 0 else b"\x7f")
        while True:
            when = terminal.pump(1.0)
            if when is None:
                raise RuntimeError("a key showed nothing within 1 s")
            if terminal.text()[PROMPT_ROW] != before:
                taken.append(when - sent)
                break
    return taken


def one_run(program, seconds, keys, rng):
    terminal = Terminal(program)
    try:
        figures = {}
        terminal.wait_for(lambda rows: rows[2].startswith("Hours have passed"))
        terminal.send(b" ")
        terminal.wait_for(lambda rows: rows[PROMPT_ROW] == ">" and ":" in rows[1])
        terminal.settle()
        figures["prompt"] = terminal.still(seconds)
        figures["latency"] = latencies(terminal, keys, rng)
        terminal.send(b"\x7f" * 4 + b"help\r")
        terminal.wait_for(lambda rows: rows[0].startswith("HERE ARE SOME BASIC COMMANDS"))
        terminal.settle()
        figures["help"] = terminal.still(seconds)
        # The help screen closes at its second key.
        terminal.send(b"x")
        terminal.settle()
        terminal.send(b"x")
        terminal.wait_for(lambda rows: rows[PROMPT_ROW] == ">")
        terminal.send(b"quit\r")
        terminal.wait_for(lambda rows: rows[29] == "Press any key to continue")
        terminal.settle()
        figures["end"] = terminal.still(seconds)
        return figures
    finally:
        terminal.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--keys", type=int, default=100)
    parser.add_argument("--window-cpu", type=float, default=0.240,
                        help="the window's CPU per --seconds at the prompt (bench/run.py)")
    parser.add_argument("--json")
    args = parser.parse_args()
    program = os.path.join(os.path.abspath(args.bin), "gravenhold")
    rng = random.Random(2026)
    runs = []
    for run in range(args.runs):
        runs.append(one_run(program, args.seconds, args.keys, rng))
        print(f"run {run + 1} of {args.runs} done", file=sys.stderr)

    def median(pick):
        return statistics.median(pick(run) for run in runs)

    s = args.seconds
    rows = []

    def row(label, value, target, ok):
        verdict = "" if ok is None else ("ok" if ok else "MISSED")
        rows.append((label, value, target, verdict))

    for state, label in [("prompt", "prompt (countdown)"), ("help", "help screen"),
                         ("end", "end message")]:
        rate = median(lambda r: r[state][0] / s)
        row(f"Bytes a second, {label}", f"{rate:.0f} B/s",
            "<= 1024 B/s" if state == "prompt" else "0",
            rate <= 1024 if state == "prompt" else rate == 0)
    for state, label in [("prompt", "prompt (countdown)"), ("help", "help screen"),
                         ("end", "end message")]:
        cpu = median(lambda r: r[state][1] * 10 / s)
        if state == "prompt":
            row(f"CPU per 10 s, {label}", f"{cpu:.3f} s",
                f"<= {0.2 * args.window_cpu:.3f} s (0.2 x window)", cpu <= 0.2 * args.window_cpu)
        else:
            # /proc counts in 10 ms ticks: one tick is as near to nothing as it can tell.
            row(f"CPU per 10 s, {label}", f"{cpu:.3f} s", "~0 (one tick)", cpu < 0.015)
    for thread, label in [(2, "main thread"), (3, "game's thread")]:
        cpu = median(lambda r: r["prompt"][thread] * 10 / s)
        row(f"  of which the {label}", f"{cpu:.3f} s", "(information)", None)
    for share, label in [(0.5, "Key to screen, p50"), (0.99, "Key to screen, p99")]:
        value = median(lambda r: percentile(r["latency"], share)) * 1000
        target = (TWO_PASSES + 0.002) * 1000
        row(label, f"{value:.1f} ms", f"<= {target:.1f} ms" if share > 0.5 else "",
            value <= target if share > 0.5 else None)
    width = max(len(r[0]) for r in rows) + 2
    print(f"{'Figure':<{width}}{'Terminal':<14}{'Target':<30}")
    for label, value, target, verdict in rows:
        print(f"{label:<{width}}{value:<14}{target:<30}{verdict}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(runs, f, indent=1)


if __name__ == "__main__":
    main()
