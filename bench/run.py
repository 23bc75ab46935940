#!/usr/bin/python3
"""The benchmark: the game beside a bare freeglut window, in one private Xvfb, as one table.

Usage: bench/run.py --bin BUILD_DIR [--runs 5] [--seconds 10] [--keys 100]
                    [--plot FILE.png] [--json FILE.json]

Runs build/gravenhold and bench's bare_window (a 640 x 480 texture uploaded and drawn 30
times a second, nothing else) alternately, --runs times each, and prints every figure as the
median over the runs, beside the bare window's and the target:
  - CPU (utime + stime, /proc) per --seconds at the prompt, on the help screen, at the end
    message; the X server's CPU at the prompt, for information;
  - key-to-screen latency p50 / p99: an XTest key press to the first frame that reaches the X
    server showing its echo (bench/x_frames.py tells how frames are seen from outside);
  - frames a second while typing and the frame intervals: p50, p99 and the p99 of
    |interval - median interval|;
  - start-up: process start to the first frame showing the opening story (three starts
    a run, the median of all);
  - peak RSS (VmHWM);
  - the micro-benchmarks of one editor pass (editor_pass_bench, Google Benchmark).
Then, with --plot, a PNG of the frame-interval histograms; with --json, every raw number.

Needs: Debian's python3 with python3-xlib, xvfb, xdotool, imagemagick and x11-utils (the
test suite's screenshots), and a build with GRAVENHOLD_BENCH=ON (tools/dev.sh test makes
one). Takes about twenty minutes with the defaults; nothing else should be running.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measures  # noqa: E402  (puts the test suite's x_session on the path)
from x_session import Xvfb  # noqa: E402

STARTS_PER_RUN = 3


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def intervals_of(frames):
    return [later - earlier for earlier, later in zip(frames, frames[1:])]


def pacing(frames):
    """Frames a second, interval p50, p99 and the p99 of |interval - median interval|."""
    gaps = intervals_of(frames)
    middle = statistics.median(gaps)
    return {"rate": (len(frames) - 1) / (frames[-1] - frames[0]),
            "p50": middle, "p99": percentile(gaps, 0.99),
            "error_p99": percentile([abs(gap - middle) for gap in gaps], 0.99)}


def micro_benchmarks(bin_dir):
    """Median real time in ns of each micro-benchmark over five repetitions."""
    out = subprocess.run([os.path.join(bin_dir, "editor_pass_bench"),
                          "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    times = {}
    for row in json.loads(out)["benchmarks"]:
        if row.get("aggregate_name") == "median":
            scale = {"ns": 1, "us": 1e3, "ms": 1e6}[row["time_unit"]]
            times[row["run_name"]] = row["real_time"] * scale
    return times


def collect(bin_dir, runs, seconds, keys, server_pid, watcher):
    raw = {"game": {"cpu": [], "rss": [], "startup": [], "latency": [], "frames": []},
           "bare": {"cpu": [], "rss": [], "startup": [], "latency": [], "frames": []}}
    rng = measures.new_rng(5)
    sides = [("bare", "bare_window"), ("game", "gravenhold")]
    for run in range(runs):
        print(f"run {run + 1} of {runs} ...", file=sys.stderr, flush=True)
        # Start-up varies by tens of milliseconds from one start to the next: several starts
        # a run, the two programs in turn.
        print("  start-up of both, in turn", file=sys.stderr, flush=True)
        for _ in range(STARTS_PER_RUN):
            for side, name in sides:
                raw[side]["startup"].append(measures.startup(watcher, bin_dir, name))
        for side, name in sides:
            print(f"  {name}: typing, CPU", file=sys.stderr, flush=True)
            latencies, frames, rss = measures.typing(watcher, bin_dir, name, keys, rng)
            raw[side]["latency"].append(latencies)
            raw[side]["frames"].append(frames)
            if side == "game":
                cpu, rss_states = measures.game_states(watcher, bin_dir, server_pid, seconds)
            else:
                cpu, rss_states = measures.bare_still(bin_dir, server_pid, seconds)
            raw[side]["cpu"].append(cpu)
            raw[side]["rss"].append(max(rss, rss_states))
    return raw


def median_of(runs, pick):
    return statistics.median(pick(run) for run in runs)


def table(raw, micro, seconds):
    game, bare = raw["game"], raw["bare"]
    rows = []

    def row(label, game_value, bare_value, unit, target, ok):
        verdict = "" if ok is None else ("ok" if ok else "MISSED")
        rows.append((label, f"{game_value}{unit}", "" if bare_value is None else
                     f"{bare_value}{unit}", target, verdict))

    per10 = 10 / seconds
    bare_cpu = median_of(bare["cpu"], lambda c: c[0]) * per10
    bare_server = median_of(bare["cpu"], lambda c: c[1]) * per10
    for state, label, share in [("prompt", "CPU per 10 s, prompt (countdown)", 1.0),
                                ("help", "CPU per 10 s, help screen", 0.25),
                                ("end", "CPU per 10 s, end message", 0.25)]:
        value = median_of(game["cpu"], lambda c: c[state][0]) * per10
        row(label, f"{value:.3f}", f"{bare_cpu:.3f}", " s", f"<= {share:g} x bare",
            value <= share * bare_cpu)
    value = median_of(game["cpu"], lambda c: c["prompt"][1]) * per10
    row("X server CPU per 10 s, prompt", f"{value:.3f}", f"{bare_server:.3f}", " s",
        "(information)", None)

    for share, label, target in [(0.5, "Key to screen, p50", None),
                                 (0.99, "Key to screen, p99", 0.067)]:
        g = median_of(game["latency"], lambda lat: percentile(lat, share)) * 1000
        b = median_of(bare["latency"], lambda lat: percentile(lat, share)) * 1000
        row(label, f"{g:.1f}", f"{b:.1f}", " ms", "" if target is None else "<= 67 ms",
            None if target is None else g <= target * 1000)

    game_pacing = [pacing(frames) for frames in game["frames"]]
    bare_pacing = [pacing(frames) for frames in bare["frames"]]
    g = statistics.median(p["rate"] for p in game_pacing)
    b = statistics.median(p["rate"] for p in bare_pacing)
    row("Frames a second while typing", f"{g:.2f}", f"{b:.2f}", "", "30.0 +- 0.3",
        abs(g - 30) <= 0.3)
    for key, label in [("p50", "Frame interval, p50"), ("p99", "Frame interval, p99")]:
        g = statistics.median(p[key] for p in game_pacing) * 1000
        b = statistics.median(p[key] for p in bare_pacing) * 1000
        row(label, f"{g:.2f}", f"{b:.2f}", " ms", "", None)
    g = statistics.median(p["error_p99"] for p in game_pacing) * 1000
    b = statistics.median(p["error_p99"] for p in bare_pacing) * 1000
    row("Interval error p99 |dt - median|", f"{g:.2f}", f"{b:.2f}", " ms", "<= bare", g <= b)

    g = statistics.median(game["startup"]) * 1000
    b = statistics.median(bare["startup"]) * 1000
    row("Start-up to first frame", f"{g:.0f}", f"{b:.0f}", " ms", "<= 1.2 x bare", g <= 1.2 * b)
    g = statistics.median(game["rss"])
    b = statistics.median(bare["rss"])
    row("Peak RSS", f"{g:.1f}", f"{b:.1f}", " MiB", "<= bare + 8 MB", g <= b + 8e6 / 2**20)

    def us(name):
        return micro[name] / 1000

    row("CopyPage (page 1 to 0) / memcpy", f"{us('CopyPageBack'):.2f}",
        f"{us('PlainPageCopy'):.2f}", " us", "<= 2 x memcpy",
        micro["CopyPageBack"] <= 2 * micro["PlainPageCopy"])
    row("Echo print, 1 / 16 letters", f"{us('EchoPrint/1'):.2f} / {us('EchoPrint/16'):.2f}",
        None, " us", "", None)
    row("Countdown print", f"{us('CountdownPrint'):.2f}", None, " us", "", None)
    row("Whole pass, game's side", f"{us('EditorPass'):.2f}", None, " us", "", None)
    row("Frame hand-over, pass rows", f"{us('FrameHandOver'):.2f}", None, " us", "", None)
    row("Page 0 to texture, pass rows", f"{us('PageToTexture/0'):.1f}",
        f"{us('BareTextureUpload'):.1f}", " us", "(bare: whole texture)", None)
    row("Page 0 to texture, whole page", f"{us('PageToTexture/1'):.1f}",
        f"{us('BareTextureUpload'):.1f}", " us", "(bare: whole texture)", None)

    widths = [max(len(r[i]) for r in rows + [("Figure", "Game", "Bare window", "Target", "")])
              for i in range(5)]
    lines = []
    for cells in [("Figure", "Game", "Bare window", "Target", "")] + rows:
        lines.append("  ".join(cell.ljust(width) for cell, width in zip(cells, widths)).rstrip())
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--keys", type=int, default=100)
    parser.add_argument("--plot")
    parser.add_argument("--json")
    args = parser.parse_args()
    bin_dir = os.path.abspath(args.bin)
    for tool in ["Xvfb", "xrandr", "xwininfo", "xdotool", "import", "convert"]:
        if not shutil.which(tool):
            sys.exit(f"bench/run.py: {tool} is missing (see the README's benchmark section)")
    for program in ["gravenhold", "bare_window", "editor_pass_bench", "decode_screenshot"]:
        if not os.path.exists(os.path.join(bin_dir, program)):
            sys.exit(f"bench/run.py: {program} is not in {bin_dir}")

    xvfb = Xvfb()
    os.environ["DISPLAY"] = xvfb.display
    try:
        from x_frames import FrameWatcher
        watcher = FrameWatcher()
        raw = collect(bin_dir, args.runs, args.seconds, args.keys, xvfb.process.pid, watcher)
        micro = micro_benchmarks(bin_dir)
    finally:
        xvfb.stop()
    print(f"Median of {args.runs} runs; CPU over {args.seconds:g} s, scaled to 10 s.")
    print(table(raw, micro, args.seconds))
    if args.plot:
        import interval_plot
        interval_plot.draw(args.plot, [
            (label, [1000 * gap for frames in raw[side]["frames"] for gap in intervals_of(frames)])
            for side, label in [("game", "Gravenhold"), ("bare", "Bare window")]])
    if args.json:
        with open(args.json, "w") as out:
            json.dump({"raw": raw, "micro": micro}, out)


if __name__ == "__main__":
    main()
