#!/usr/bin/python3
"""The Windows program's benchmark: gravenhold.exe beside a bare Win32 GDI window drawing a
640 x 480 bitmap 30 times a second (bare_gdi_window.exe), both in Debian's Wine on a private
Xvfb, in one Wine prefix made for the run. Each figure is the median of several runs.

  /usr/bin/python3 bench/windows_run.py --bin build --windows build-windows [--runs 3]

Figures: CPU per 10 s of the program's process at the prompt and on a still screen (the
help screen), with the wineserver's and the X server's CPU beside it (Wine's overhead, not the
program's); start-up to the first frame shown; frames (passes) a second while typing; the
sizes of the program, the zip and the installer. Needs python3-xlib (Debian's python3).
"""

import argparse
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
sys.path.insert(0, HERE)
import x_session  # noqa: E402
from expected_screens import same_screen  # noqa: E402
from programs import cpu_seconds  # noqa: E402
from x_frames import FrameWatcher  # noqa: E402

WINE = shutil.which("wine64") or "/usr/lib/wine/wine64"
WINESERVER = shutil.which("wineserver") or "/usr/lib/wine/wineserver"


def wine_env(prefix):
    return dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
                WINEDLLOVERRIDES="mscoree,mshtml=")


def wineserver_pid(prefix):
    """The prefix's wineserver: the one process of that name with this prefix."""
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read().split(b"\0")[0]
            if not command.endswith(b"wineserver64") and not command.endswith(b"wineserver"):
                continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                if f"WINEPREFIX={prefix}".encode() in f.read().split(b"\0"):
                    return int(pid)
        except OSError:
            continue
    raise RuntimeError("no wineserver for the prefix")


class Run(x_session.WindowedRun):
    def __init__(self, bin_dir, exe, prefix):
        super().__init__(bin_dir, [WINE, exe], env=wine_env(prefix))
        self.process.stdout.close()  # Wine's services may hold the pipes: never read them
        self.process.stderr.close()

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        deadline = time.monotonic() + 5
        while self.window and time.monotonic() < deadline and x_session.window_ids():
            time.sleep(0.02)


def exe_pid(run):
    """The program's own process: Wine's loader becomes it (same pid)."""
    return run.process.pid


def measure(bin_dir, windows, prefix, server_pid, seconds):
    figures = {}
    wineserver = wineserver_pid(prefix)

    def cpu(pid):
        before = cpu_seconds(pid), cpu_seconds(wineserver), cpu_seconds(server_pid)
        time.sleep(seconds)
        return (cpu_seconds(pid) - before[0], cpu_seconds(wineserver) - before[1],
                cpu_seconds(server_pid) - before[2])

    # The bare window: its start-up to its first frame, and its CPU while it draws.
    start = time.monotonic()
    with Run(bin_dir, os.path.join(windows, "bare_gdi_window.exe"), prefix) as bare:
        bare.find_window(timeout=60)
        bare.wait_for(lambda s: "170,170,170" in s.colours, timeout=20)
        figures["bare start-up s"] = time.monotonic() - start
        figures["bare cpu"] = cpu(exe_pid(bare))
        bare.close_request()
    # The game: start-up to its opening screen, CPU at the prompt and on the help screen.
    start = time.monotonic()
    with Run(bin_dir, os.path.join(windows, "gravenhold.exe"), prefix) as game:
        game.find_window(timeout=60)
        game.wait_for(lambda s: same_screen(s.text(), "opening"), timeout=20)
        figures["game start-up s"] = time.monotonic() - start
        game.keys("key space")
        game.wait_for(lambda s: same_screen(s.text(), "location_1"))
        figures["game cpu prompt"] = cpu(exe_pid(game))
        # Frames while typing: the countdown changes every pass, so each pass is one frame.
        watcher = FrameWatcher()
        try:
            game.keys()
            watcher.idle(0.2)
            watcher.queued.clear()
            first = len(watcher.log)
            for index in range(40):
                watcher.tap("BackSpace" if index % 2 else "a")
                watcher.idle(0.12)
            while watcher.next_frame(0.05) is not None and len(watcher.log) < first + 1000:
                pass
            frames = watcher.log[first:]
        finally:
            watcher.close()
        figures["passes/s typing"] = (len(frames) - 1) / (frames[-1] - frames[0])
        game.keys(["type", "help"], "key Return")
        game.wait_for(lambda s: same_screen(s.text(), "help"))
        time.sleep(0.5)
        figures["game cpu still"] = cpu(exe_pid(game))
        game.close_request()
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the native build (decode_screenshot)")
    parser.add_argument("--windows", required=True, help="the Windows build")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    bin_dir, windows = os.path.abspath(args.bin), os.path.abspath(args.windows)
    # The screen the Windows tests use, where the framed window opens at 1 x.
    xvfb = x_session.Xvfb(size="1280x1024", largest="1280x1024")
    os.environ["DISPLAY"] = xvfb.display
    prefix = tempfile.mkdtemp(prefix="gravenhold-bench-wine-")
    try:
        subprocess.run([WINE, "wineboot", "-i"], env=wine_env(prefix), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        subprocess.Popen([WINESERVER, "-f", "-p"], env=wine_env(prefix),
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        runs = [measure(bin_dir, windows, prefix, xvfb.process.pid, args.seconds)
                for _ in range(args.runs)]
    finally:
        subprocess.run([WINESERVER, "-k"], env=wine_env(prefix), timeout=60)
        shutil.rmtree(prefix, ignore_errors=True)
        xvfb.stop()

    def median(key, part=None):
        return statistics.median(r[key] if part is None else r[key][part] for r in runs)

    print(f"runs: {args.runs}, CPU over {args.seconds:g} s each; medians")
    print("                         program  wineserver  Xvfb   (CPU seconds)")
    for label, key in [("bare window", "bare cpu"), ("game at the prompt", "game cpu prompt"),
                       ("game, still screen", "game cpu still")]:
        print(f"{label:24} {median(key, 0):7.3f}  {median(key, 1):10.3f}  {median(key, 2):5.3f}")
    print(f"prompt / bare (program): {median('game cpu prompt', 0) / median('bare cpu', 0):.2f}")
    print(f"start-up to first frame: bare {median('bare start-up s'):.2f} s, "
          f"game {median('game start-up s'):.2f} s, ratio "
          f"{median('game start-up s') / median('bare start-up s'):.2f}")
    print(f"passes a second while typing: {median('passes/s typing'):.2f}")
    for pattern in ["gravenhold.exe", "package/*.zip", "package/*.msi"]:
        for path in glob.glob(os.path.join(windows, pattern)):
            print(f"{os.path.basename(path)}: {os.path.getsize(path)} bytes")


if __name__ == "__main__":
    main()
