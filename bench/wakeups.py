#!/usr/bin/env python3
"""Wake-ups and CPU of the game's own threads, in the window and in the terminal, as a table.

Usage: bench/wakeups.py --bin BUILD_DIR [--bin OTHER_BUILD_DIR ...] [--runs 5] [--seconds 10]
                        [--hosts terminal,window,bare,window-reader] [--json FILE.json]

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

The window-reader host is the window read by a screen reader: the game runs in a private
desktop session (tests/a11y_session.py: session bus, accessibility bus, its own Xvfb,
org.a11y.Status IsEnabled on), with bench/reader_listener.py listening to it through AT-SPI
(Debian's /usr/bin/python3 with python3-pyatspi) for the events a reader hears. Its table
adds the listener's own wake-ups and the events it heard a second. The window host runs as
before, outside that session: no reader, so its screen-reader thread sleeps.
"""

import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import terminal_run  # noqa: E402
import x_session  # noqa: E402

LISTENER = os.path.join(HERE, "reader_listener.py")
READER_PYTHON = "/usr/bin/python3"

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
    rates, names, cpu, thread_cpu = [], [], 0.0, []
    for task in sorted(after, key=lambda t: (t != str(pid), int(t))):
        if task not in before:
            continue
        rates.append((after[task][1] - before[task][1]) / elapsed)
        names.append(after[task][0])
        cpu += after[task][2] - before[task][2]
        thread_cpu.append((after[task][2] - before[task][2]) * 10 / elapsed)
    return {"threads": rates, "names": names, "total": sum(rates), "cpu": cpu * 10 / elapsed,
            "thread_cpu": thread_cpu,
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


def window_run_once(bin_dir, seconds, env=None, measured=None):
    """`measured(pid, seconds)`, when given, takes each stretch's figures in place of
    measure()."""
    measured = measured or (lambda pid, span: measure(pid, span, time.sleep))
    with x_session.WindowedRun(bin_dir, [os.path.join(bin_dir, "gravenhold")], env=env) as run:
        run.find_window()
        run.wait_for(lambda s: s.text()[2].startswith("Hours have passed"))
        run.keys("key space")
        run.wait_for(lambda s: s.text()[terminal_run.PROMPT_ROW] == ">")
        time.sleep(SETTLE)
        figures = {"prompt": measured(run.process.pid, seconds)}
        run.keys(["type", "--delay", "20", "help"], "key Return")
        run.wait_for(lambda s: s.text()[0].startswith("HERE ARE SOME BASIC COMMANDS"))
        time.sleep(SETTLE)
        figures["still"] = measured(run.process.pid, seconds)
        return figures


class ReaderSession:
    """One desktop session with the accessibility bus for every window-reader run, started
    on first use; the benchmark's own environment (the plain window's DISPLAY, no session
    bus) is kept as it was."""

    def __init__(self):
        self.session = None

    def start(self):
        if self.session is None:
            import a11y_session
            kept = dict(os.environ)
            try:
                self.session = a11y_session.A11ySession(enabled=True)
            finally:
                os.environ.clear()
                os.environ.update(kept)
        return self.session

    def stop(self):
        if self.session:
            self.session.stop()


READER = ReaderSession()


def heard(listener):
    """How many events the listener has heard so far."""
    listener.send_signal(signal.SIGUSR1)
    return int(listener.stdout.readline())


def window_reader_run_once(bin_dir, seconds):
    session = READER.start()
    listener = subprocess.Popen([READER_PYTHON, LISTENER], env=session.env(),
                                stdout=subprocess.PIPE, start_new_session=True)
    display = os.environ.get("DISPLAY")
    os.environ["DISPLAY"] = session.xvfb.display  # for xdotool and the screenshots
    try:
        if listener.stdout.readline().strip() != b"ready":
            raise RuntimeError("the reader's listener did not start")

        def measured(pid, span):
            events = heard(listener)
            before = threads(listener.pid)
            figures = measure(pid, span, time.sleep)
            after = threads(listener.pid)
            figures["events"] = (heard(listener) - events) / span
            figures["listener"] = sum(after[t][1] - before[t][1] for t in after
                                      if t in before) / span
            figures["listener_cpu"] = sum(after[t][2] - before[t][2] for t in after
                                          if t in before) * 10 / span
            return figures

        return window_run_once(bin_dir, seconds, env=session.env(), measured=measured)
    finally:
        if display is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = display
        if listener.poll() is None:
            listener.kill()
            listener.communicate()


def bare_window_run_once(bin_dir, seconds):
    """The bare window of bench/ (a texture drawn 30 times a second), left to run: the floor
    of any window of its kind on this renderer."""
    program = os.path.join(bin_dir, "bare_window")
    with x_session.WindowedRun(bin_dir, [program]) as run:
        run.find_window()
        time.sleep(SETTLE)
        return {"prompt": measure(run.process.pid, seconds, time.sleep)}


RUNS = {"terminal": terminal_run_once, "window": window_run_once, "bare": bare_window_run_once,
        "window-reader": window_reader_run_once}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", action="append", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--hosts", default="terminal,window,bare",
                        help="of terminal, window, bare (the bare window) and window-reader "
                             "(the window with a screen reader listening)")
    parser.add_argument("--json")
    args = parser.parse_args()
    bins = [os.path.abspath(b) for b in args.bin]
    hosts = args.hosts.split(",")
    xvfb = None
    if "window" in hosts or "bare" in hosts:  # window-reader brings its own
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
        READER.stop()

    targets = {("terminal", "prompt"): "<= 35", ("window", "prompt"): "<= 65",
               ("terminal", "still"): "<= 5", ("window", "still"): "<= 5",
               ("bare", "prompt"): "(the floor)", ("window-reader", "prompt"): "",
               ("window-reader", "still"): ""}
    print(f"{'Figure':<52}" + "".join(f"{os.path.basename(b):>16}" for b in bins) + "  Target")
    for host in hosts:
        states = [("prompt", "running")] if host == "bare" else [("prompt", "prompt"),
                                                                 ("still", "help screen")]
        shown = [b for b in bins if results[b][host]]
        for state, label in states:
            def med(pick, b):
                return statistics.median(pick(r[state]) for r in results[b][host])

            line = f"{host + ' wake-ups a second, ' + label:<52}"
            line += "".join(f"{med(lambda m: m['total'], b):>16.1f}" for b in shown)
            print(line + f"  {targets[(host, state)]}")
            # Each thread's wake-ups a second / CPU per 10 s.
            names = results[bins[0]][host][0][state]["names"]
            for index in range(len(names)):
                name = "main thread" if index == 0 else f"thread {index + 1} ({names[index]})"
                line = f"{'  of which the ' + name:<52}"
                def of(key, m):
                    return m[key][index] if index < len(m[key]) else 0

                line += "".join(f"{med(lambda m: of('threads', m), b):>9.1f}"
                                f" /{med(lambda m: of('thread_cpu', m), b):>5.2f}s" for b in shown)
                print(line)
            for key, what in [("cpu", "these threads"), ("process_cpu", "whole process")]:
                line = f"{host + ' CPU per 10 s, ' + label + ', ' + what:<52}"
                line += "".join(f"{med(lambda m: m[key], b):>15.3f}s" for b in shown)
                print(line)
            if host == "window-reader":
                line = f"{'  the listener wake-ups a second / CPU per 10 s':<52}"
                line += "".join(f"{med(lambda m: m['listener'], b):>9.1f}"
                                f" /{med(lambda m: m['listener_cpu'], b):>5.2f}s" for b in shown)
                print(line)
                line = f"{'  events the listener heard a second':<52}"
                line += "".join(f"{med(lambda m: m['events'], b):>16.1f}" for b in shown)
                print(line)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
