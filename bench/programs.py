"""The two programs under measurement, started in the benchmark's X server, and what /proc says.

The game is driven the way a player drives it (xdotool keys, screens read back as text with
the test suite's X session helpers); the bare window is only started and left to run.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from x_session import WindowedRun  # noqa: E402  (the test suite's helpers, shared)

TICKS = os.sysconf("SC_CLK_TCK")
END_MESSAGE = "Press any key to continue"
HELP_FIRST_LINE = "HERE ARE SOME BASIC COMMANDS THAT CAN BE USED IN THE GAME..."


def cpu_seconds(pid):
    """utime + stime of every thread of the process so far."""
    with open(f"/proc/{pid}/stat") as stat:
        # The name (field 2) may hold spaces: count from after its closing parenthesis.
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def peak_rss_mb(pid):
    """The process's peak resident set (VmHWM) so far, in MiB."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError("no VmHWM in /proc/PID/status")


def cpu_over(pid, seconds, server_pid):
    """CPU seconds of the process and of the X server over the next `seconds` of wall time."""
    before = cpu_seconds(pid), cpu_seconds(server_pid)
    time.sleep(seconds)
    return cpu_seconds(pid) - before[0], cpu_seconds(server_pid) - before[1]


class Program(WindowedRun):
    """One run of the game or of the bare window."""

    def __init__(self, bin_dir, name):
        super().__init__(bin_dir, [os.path.join(bin_dir, name)])
        self.is_game = name == "gravenhold"
        self.started_at = time.monotonic()

    @property
    def pid(self):
        return self.process.pid

    def alive(self):
        return self.process.poll() is None

    # --- the game only ---

    def prompt_row(self, screen):
        """The index of the row holding the "> " prompt, or None."""
        for index, line in enumerate(screen.text()):
            if line.startswith(">"):
                return index
        return None

    def to_prompt(self):
        """From the opening story, the help screen or the prompt itself to the prompt. Keys go
        one at a time until it shows: the help screen takes two."""
        for _ in range(4):
            try:
                return self.wait_for(lambda s: self.prompt_row(s) is not None, timeout=1)
            except AssertionError:
                self.keys("key space")
        return self.wait_for(lambda s: self.prompt_row(s) is not None)

    def command(self, line, shown):
        self.keys(["type", "--delay", "20", line], "key Return")
        return self.wait_for(shown)

    def to_help(self):
        return self.command("help", lambda s: s.text()[0] == HELP_FIRST_LINE)

    def to_end_message(self):
        return self.command("quit", lambda s: s.text()[29] == END_MESSAGE)
