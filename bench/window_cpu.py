#!/usr/bin/env python3
"""Processor use of the console window, against a bare freeglut window, under one Xvfb.

Measures utime + stime (/proc/PID/stat, every thread of the process) over the same stretch
for: the console window with a screen standing still, the console window with a text changing
30 times a second, and bare_window (a 640 x 480 texture uploaded and drawn 30 times a second).
Targets: changing <= 1.0 x bare, still <= 0.25 x bare.

Usage: window_cpu.py --bin BUILD_DIR [--seconds 20]
"""

import argparse
import os
import subprocess
import sys
import time

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        # The name (field 2) may hold spaces: count from after its closing parenthesis.
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                            pass_fds=[write_end], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        sys.exit("window_cpu: Xvfb did not start")
    return xvfb, ":" + number


def measure(command, seconds, xvfb_pid, settle=2.0):
    """CPU seconds of the program and of the X server over `seconds`, after `settle`."""
    program = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    try:
        subprocess.run(["xdotool", "search", "--sync", "--name", "^Untitled$"],
                       check=True, capture_output=True, timeout=10)
        time.sleep(settle)
        before = cpu_seconds(program.pid), cpu_seconds(xvfb_pid)
        time.sleep(seconds)
        after = cpu_seconds(program.pid), cpu_seconds(xvfb_pid)
        if program.poll() is not None:
            sys.exit(f"window_cpu: {command[0]} ended early")
    finally:
        program.kill()
        program.wait()
    # The next program must not find this window.
    while subprocess.run(["xdotool", "search", "--name", "^Untitled$"],
                         capture_output=True).stdout.strip():
        time.sleep(0.05)
    return after[0] - before[0], after[1] - before[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()
    bench = os.path.join(args.bin, "console_window_bench")
    runs = [
        ("console, still", [bench, "still"]),
        ("console, changing", [bench, "changing"]),
        ("bare window", [os.path.join(args.bin, "bare_window")]),
    ]
    xvfb, display = start_xvfb()
    os.environ["DISPLAY"] = display
    try:
        results = {}
        for name, command in runs:
            results[name] = measure(command, args.seconds, xvfb.pid)
            own, server = results[name]
            print(f"{name:18} {own:6.2f} s CPU in {args.seconds:g} s "
                  f"({100 * own / args.seconds:5.1f} %), X server {server:5.2f} s")
    finally:
        xvfb.terminate()
        xvfb.wait()
    bare = results["bare window"][0]
    for name, target in [("console, changing", 1.0), ("console, still", 0.25)]:
        ratio = results[name][0] / bare if bare > 0 else float("inf")
        verdict = "ok" if ratio <= target else "OVER"
        print(f"{name} / bare = {ratio:.3f}  (target <= {target}) {verdict}")


if __name__ == "__main__":
    main()
