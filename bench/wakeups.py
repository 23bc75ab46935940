#!/usr/bin/env python3
"""Wake-ups and CPU of the game's own threads, in the window and in the terminal, as a table.

Usage: bench/wakeups.py --bin BUILD_DIR [--bin OTHER_BUILD_DIR ...] [--runs 5] [--seconds 10]
                        [--hosts terminal,window,bare] [--json FILE.json]

A wake-up is a voluntary context switch: the thread gave up the processor to wait (a sleep,
a poll, a lock, a reply) and was woken again. The count is read from
/proc/PID/task/*/status (voluntary_ctxt_switches) at the start and at the end of --seconds
of wall time, for every thread of the game except the software renderer's rasterisers
(threads named llvmpipe-*), which belong to Mesa, not to the game.

Each run measures the game, 1 s after the screen appeared, at the prompt of its first turn
(the countdown running) and on the help screen (a still screen: the game waits for a key),
and reads CPU (utime + stime of the same threads, and of the whole process with the
renderer's threads) over the same stretch. With several --bin
folders the runs of the builds alternate, so that all of them see the same load; every
figure is the median over the runs. The window runs in a private Xvfb, driven by xdotool
(needs xvfb, xdotool, imagemagick and tools/decode_screenshot from the build); the terminal
in a pseudo-terminal of 80 x 30 (bench/terminal_run.py's emulation).
"""

import argparse
import json
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import terminal_run  # noqa: E402
import x_session  # noqa: E402

SETTLE = 1.0
TICKS = os.sysconf("SC_CLK_TCK")
RENDERER_PREFIX = "llvmpipe"


def threads(pid):
    """{thread id: (name, voluntary switches, CPU seconds)} of the game's own threads."""
    found = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                status = dict(line.split(":", 1) for line in f if ":" in line)
            with open(f"/proc/{pid}/task/{task}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except FileNotFoundError:
            continue  # the thread ended meanwhile
        name = status["Name"].strip()
        if name.startswith(RENDERER_PREFIX):
            continue
        cpu = (int(fields[11]) + int(fields[12])) / TICKS
        found[task] = (name, int(status["voluntary_ctxt_switches"]), cpu)
    return found


def process_cpu(pid):
    """utime + stime of the whole process so far, the renderer's threads included."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def measure(pid, seconds, wait):
    """Wake-ups a second per thread (main thread first), their sum, and CPU per 10 s (of
    those threads, and of the whole process) over `seconds`; `wait(seconds)` keeps the
    program's output drained meanwhile."""
    whole = process_cpu(pid)
    before = threads(pid)
    start = time.monotonic()
    wait(seconds)
    elapsed = time.monotonic() - start
    after = threads(pid)
    whole = process_cpu(pid) - whole
    rates, names, cpu = [], [], 0.0
    for task in sorted(after, key=lambda t: (t != str(pid), int(t))):
        if task not in before:
            continue
        rates.append((after[task][1] - before[task][1]) / elapsed)
        names.append(after[task][0])
        cpu += after[task][2] - before[task][2]
    return {"threads": rates, "names": names, "total": sum(rates), "cpu": cpu * 10 / elapsed,
            "process_cpu": whole * 10 / elapsed}


def terminal_run_once(bin_dir, seconds):
    terminal = terminal_run.Terminal(os.path.join(bin_dir, "gravenhold"))
    try:

        def drain(span):
            deadline = time.monotonic() + span
            while time.monotonic() < deadline:
                terminal.pump(max(0.0, deadline - time.monotonic()))

        terminal.wait_for(lambda rows: rows[2].startswith("Hours have passed"))
        terminal.send(b" ")
        terminal.wait_for(lambda rows: rows[terminal_run.PROMPT_ROW] == ">" and ":" in rows[1])
        drain(SETTLE)
        figures = {"prompt": measure(terminal.pid, seconds, drain)}
        terminal.send(b"help\r")
        terminal.wait_for(lambda rows: rows[0].startswith("HERE ARE SOME BASIC COMMANDS"))
        drain(SETTLE)
        figures["still"] = measure(terminal.pid, seconds, drain)
        return figures
    finally:
        terminal.close()


def window_run_once(bin_dir, seconds):
    with x_session.WindowedRun(bin_dir, [os.path.join(bin_dir, "gravenhold")]) as run:
        run.find_window()
        run.wait_for(lambda s: s.text()[2].startswith("Hours have passed"))
        run.keys("key space")
        run.wait_for(lambda s: s.text()[terminal_run.PROMPT_ROW] == ">")
        time.sleep(SETTLE)
        figures = {"prompt": measure(run.process.pid, seconds, time.sleep)}
        run.keys(["type", "--delay", "20", "help"], "key Return")
        run.wait_for(lambda s: s.text()[0].startswith("HERE ARE SOME BASIC COMMANDS"))
        time.sleep(SETTLE)
        figures["still"] = measure(run.process.pid, seconds, time.sleep)
        return figures


def bare_window_run_once(bin_dir, seconds):
    """The bare window of bench/ (a texture drawn 30 times a second), left to run: the floor
    of any window of its kind on this renderer."""
    program = os.path.join(bin_dir, "bare_window")
    with x_session.WindowedRun(bin_dir, [program]) as run:
        run.find_window()
        time.sleep(SETTLE)
        return {"prompt": measure(run.process.pid, seconds, time.sleep)}


RUNS = {"terminal": terminal_run_once, "window": window_run_once, "bare": bare_window_run_once}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", action="append", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--hosts", default="terminal,window,bare",
                        help="of terminal, window and bare (the bare window)")
    parser.add_argument("--json")
    args = parser.parse_args()
    bins = [os.path.abspath(b) for b in args.bin]
    hosts = args.hosts.split(",")
    xvfb = None
    if "window" in hosts or "bare" in hosts:
        xvfb = x_session.Xvfb()
        os.environ["DISPLAY"] = xvfb.display
    results = {b: {h: [] for h in hosts} for b in bins}
    try:
        for run in range(args.runs):
            for host in hosts:
                for bin_dir in bins:
                    if host == "bare" and bin_dir != bins[0]:
                        continue  # the bare window is the same program in every build
                    results[bin_dir][host].append(RUNS[host](bin_dir, args.seconds))
            print(f"run {run + 1} of {args.runs} done", file=sys.stderr)
    finally:
        if xvfb:
            xvfb.stop()

    targets = {("terminal", "prompt"): "<= 35", ("window", "prompt"): "<= 65",
               ("terminal", "still"): "<= 5", ("window", "still"): "<= 5",
               ("bare", "prompt"): "(the floor)"}
    print(f"{'Figure':<44}" + "".join(f"{os.path.basename(b):>16}" for b in bins) + "  Target")
    for host in hosts:
        states = [("prompt", "running")] if host == "bare" else [("prompt", "prompt"),
                                                                 ("still", "help screen")]
        shown = [b for b in bins if results[b][host]]
        for state, label in states:
            def med(pick, b):
                return statistics.median(pick(r[state]) for r in results[b][host])

            line = f"{host + ' wake-ups a second, ' + label:<44}"
            line += "".join(f"{med(lambda m: m['total'], b):>16.1f}" for b in shown)
            print(line + f"  {targets[(host, state)]}")
            names = results[bins[0]][host][0][state]["names"]
            for index in range(len(names)):
                name = "main thread" if index == 0 else f"thread {index + 1} ({names[index]})"
                line = f"{'  of which the ' + name:<44}"
                line += "".join(
                    f"{med(lambda m: m['threads'][index] if index < len(m['threads']) else 0, b):>16.1f}"
                    for b in shown)
                print(line)
            for key, what in [("cpu", "these threads"), ("process_cpu", "whole process")]:
                line = f"{host + ' CPU per 10 s, ' + label + ', ' + what:<44}"
                line += "".join(f"{med(lambda m: m[key], b):>15.3f}s" for b in shown)
                print(line)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
