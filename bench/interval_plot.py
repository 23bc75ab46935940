"""Draws the frame-interval histograms of the game and the bare window side by side as a PNG,
with ImageMagick's convert (already installed for the test suite's screenshots)."""

import subprocess

LOW_MS, HIGH_MS, BIN_MS = 26.0, 41.0, 0.25   # intervals outside are counted in the end bins
PANEL_W, PANEL_H, MARGIN = 460, 300, 60


def _histogram(intervals_ms):
    bins = [0] * int((HIGH_MS - LOW_MS) / BIN_MS)
    for value in intervals_ms:
        index = int((value - LOW_MS) / BIN_MS)
        bins[min(max(index, 0), len(bins) - 1)] += 1
    total = max(len(intervals_ms), 1)
    return [100.0 * count / total for count in bins]


def draw(path, panels):
    """`panels`: [(title, intervals in ms), ...], drawn left to right on one scale."""
    histograms = [_histogram(intervals) for _, intervals in panels]
    top = max(max(h) for h in histograms) * 1.1 or 1
    width = MARGIN + len(panels) * (PANEL_W + MARGIN)
    height = PANEL_H + 2 * MARGIN
    draw_ops = []

    def text(x, y, words, size=13):
        draw_ops.extend(["-pointsize", str(size), "-draw", f"text {x:.0f},{y:.0f} '{words}'"])

    for number, ((title, intervals), bins) in enumerate(zip(panels, histograms)):
        left = MARGIN + number * (PANEL_W + MARGIN)
        bottom = MARGIN + PANEL_H
        step = PANEL_W / len(bins)
        draw_ops += ["-fill", "#4a78b0", "-stroke", "none"]
        for index, share in enumerate(bins):
            if share > 0:
                bar = share / top * PANEL_H
                draw_ops += ["-draw", f"rectangle {left + index * step:.1f},{bottom - bar:.1f} "
                                      f"{left + (index + 1) * step - 1:.1f},{bottom}"]
        draw_ops += ["-fill", "none", "-stroke", "black",
                     "-draw", f"rectangle {left},{MARGIN} {left + PANEL_W},{bottom}"]
        # 1/30 s, the interval both aim at.
        target = left + (1000 / 30 - LOW_MS) / (HIGH_MS - LOW_MS) * PANEL_W
        draw_ops += ["-stroke", "#c03030",
                     "-draw", f"line {target:.1f},{MARGIN} {target:.1f},{bottom}"]
        draw_ops += ["-stroke", "none", "-fill", "black"]
        for ms in range(int(LOW_MS), int(HIGH_MS) + 1, 2):
            x = left + (ms - LOW_MS) / (HIGH_MS - LOW_MS) * PANEL_W
            draw_ops += ["-stroke", "black", "-draw", f"line {x:.1f},{bottom} {x:.1f},{bottom + 4}",
                         "-stroke", "none"]
            text(x - 7, bottom + 18, str(ms), 11)
        for share in range(0, int(top) + 1, max(1, int(top) // 5 or 1)):
            y = bottom - share / top * PANEL_H
            text(left - 32, y + 4, f"{share}%", 11)
        text(left, MARGIN - 12, f"{title}: {len(intervals)} intervals", 14)
        text(left + PANEL_W / 2 - 80, bottom + 38, "frame interval (ms); red: 1/30 s", 12)
    subprocess.run(["convert", "-size", f"{width}x{height}", "xc:white", "-font", "DejaVu-Sans",
                    *draw_ops, path], check=True)
