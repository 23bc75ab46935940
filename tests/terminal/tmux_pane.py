"""The built game in a tmux pane of its own, as the terminal tests play it and read it back.

The game runs from a small shell script that records the terminal's modes (stty -g) before
and after the game and its exit status, so a test sees both what the game left behind and how
soon it ended. Keys are sent by tmux send-keys (as a terminal sends them); the screen is read
back with capture-pane.
"""

import os
import shlex
import shutil
import subprocess
import tempfile
import time

from expected_screens import END_MESSAGE, same_screen

SCRIPT = """#!/bin/bash
# Survives the pane's end, to say how the game ended.
trap '' HUP
dir=$1; line=$2; shift 2
# What the shell had on the screen before the game, where a test asks for it.
if [ -n "$line" ]; then echo "$line"; fi
# Job control, as in an interactive shell: Ctrl+Z stops the game, and "fg" brings it back.
set -m
stty -g > "$dir/before"
env -u DISPLAY "$@"
status=$?
ended=$EPOCHREALTIME  # a builtin: the moment the game was gone, to the microsecond
while [ "$status" = 148 ]; do  # stopped: note the modes it left, then wait to resume it
  stty -g > "$dir/stopped.new" && mv "$dir/stopped.new" "$dir/stopped"
  while [ ! -e "$dir/resume" ]; do sleep 0.05; done
  rm -f "$dir/resume"
  fg > /dev/null
  status=$?
  ended=$EPOCHREALTIME
done
stty -g > "$dir/after" 2>/dev/null
echo "$status $ended" > "$dir/status.new" && mv "$dir/status.new" "$dir/status"
exec sleep 600
"""


class Pane:
    """The game (`bin_dir`/gravenhold, after `prefix`) in a tmux pane of `width` x `height`, in
    a tmux server of its own; with or without the terminal's alternate screen, and below
    `shell_line` where one is given."""

    def __init__(self, bin_dir, width=80, height=30, prefix=(), alternate_screen=True,
                 shell_line=None):
        self.dir = tempfile.mkdtemp(prefix="gravenhold-terminal-")
        self.socket = os.path.join(self.dir, "tmux")
        self.width, self.height = width, height
        script = os.path.join(self.dir, "run.sh")
        with open(script, "w") as f:
            f.write(SCRIPT)
        config = os.path.join(self.dir, "tmux.conf")
        with open(config, "w") as f:
            f.write(f"setw -g alternate-screen {'on' if alternate_screen else 'off'}\n")
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "TMUX")}
        game = [*prefix, os.path.join(bin_dir, "gravenhold")]
        command = " ".join(shlex.quote(part)
                           for part in ["bash", script, self.dir, shell_line or "", *game])
        self.tmux("-f", config, "new-session", "-d", "-x", str(width), "-y", str(height),
                  command)
        # The pane keeps the size asked for, whatever size clients would like.
        self.tmux("set-option", "-g", "window-size", "manual")

    def tmux(self, *args):
        self.sent = time.time()  # the last thing done to the pane, for timing the end
        return subprocess.run(["tmux", "-S", self.socket, *args], check=True, text=True,
                              capture_output=True, env=self.env, timeout=10).stdout

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True,
                       env=self.env)
        shutil.rmtree(self.dir, ignore_errors=True)

    # --- the screen ---
    def lines(self, colours=False):
        args = ["capture-pane", "-p"] + (["-e"] if colours else [])
        text = self.tmux(*args)
        lines = text.split("\n")[:self.height]
        if not colours:
            lines = [line.rstrip() for line in lines]
        return lines + [""] * (self.height - len(lines))

    def offset(self):
        return max(0, (self.height - 30) // 2), max(0, (self.width - 80) // 2)

    def rows(self):
        """The 30 rows of the game's screen, wherever it stands in the pane."""
        top, left = self.offset()
        lines = self.lines()
        return [line[left:left + 80].rstrip() for line in lines[top:top + 30]]

    def wait_for(self, test, timeout=5, what=None):
        deadline = time.monotonic() + timeout
        while True:
            rows = self.rows()
            if test(rows):
                return rows
            if time.monotonic() > deadline:
                raise AssertionError(f"no {what or 'such screen'} within {timeout} s; "
                                     "the pane shows:\n" + "\n".join(self.lines()))
            time.sleep(0.05)

    def shows(self, name, timeout=5):
        return self.wait_for(lambda rows: same_screen(rows, name), timeout, name)

    def flags(self):
        """Whether the pane is on its alternate screen, and whether its cursor shows."""
        out = self.tmux("display-message", "-p", "#{alternate_on} #{cursor_flag}").split()
        return out == ["1", "0"], out[1] == "1"

    # --- keys ---
    def type(self, text):
        self.tmux("send-keys", "-l", text)

    def keys(self, *names):
        self.tmux("send-keys", *names)

    def command(self, line, then):
        if line:
            self.type(line)
        self.keys("Enter")
        return self.shows(then)

    def started(self):
        return self.shows("opening")

    def first_turn(self):
        self.started()
        self.type(" ")
        return self.shows("location_1")

    # --- the end ---
    def ended(self, timeout=3):
        """(status, seconds from the last key or command sent to the game's end, modes
        before, modes after) once the game has ended."""
        sent = self.sent
        start = time.monotonic()
        path = os.path.join(self.dir, "status")
        while not os.path.exists(path):
            if time.monotonic() - start > timeout:
                raise AssertionError("the game did not end; the pane shows:\n" +
                                     "\n".join(self.lines()))
            time.sleep(0.01)

        def read(name):
            try:
                with open(os.path.join(self.dir, name)) as f:
                    return f.read().strip()
            except FileNotFoundError:
                return None
        status, ended = read("status").split()
        return int(status), float(ended) - sent, read("before"), read("after")

    def assert_ends_cleanly(self, test, within):
        """Ended with status 0 within `within` seconds, the terminal as it was found."""
        status, taken, before, after = self.ended(timeout=max(2, within * 4))
        test.assertEqual(status, 0)
        test.assertLess(taken, within)
        test.assertEqual(after, before)
        on_game_screen, cursor = self.flags()
        test.assertFalse(on_game_screen)
        test.assertTrue(cursor)
        test.assertNotIn(END_MESSAGE, "\n".join(self.lines()))
