"""Orca in a private desktop session, its speech written line by line to a file.

Orca speaks through speech-dispatcher, here with its generic module running `printf` into a
file instead of a synthesiser, and libao's null driver for sound; everything (HOME, XDG
folders, Orca's settings) is private to the session. Orca turns org.a11y.Status IsEnabled on
as it starts, as it does on a desktop.

Orca is started as /usr/bin/orca starts it, less its check for other Orcas: that check, and
`--replace`, look for every process named "orca" of the user on the machine, in any session,
so that two sessions at once (two tests, or a test and a desktop) would refuse or kill each
other's. Started so, the process keeps the name python3.
"""

import os
import signal
import time

import a11y_session

# /usr/bin/orca's main() from the settings on, as Orca 43 has it.
ORCA_MAIN = """\
import sys
from orca import orca
manager = orca.getSettingsManager()
manager.activate(sys.argv[1], {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
"""

SPEECHD_CONF = """\
LogDir "{log}"
LogLevel 3
AddModule "capture" "sd_generic" "capture.conf"
DefaultModule capture
AudioOutputMethod "libao"
"""

# speech-dispatcher puts the text, with its quotes escaped, in place of $DATA. The module
# refuses to start without a voice. By default it hands the text over in Latin-1 ("?" for a
# dash).
CAPTURE_CONF = """\
GenericExecuteSynth "printf '%s\\\\n' '$DATA' >> {spoken}"
GenericLanguage "en" "en" "utf-8"
AddVoice "en" "MALE1" "capture"
"""


class OrcaSession(a11y_session.A11ySession):
    """A session whose Orca starts with `start_orca()`; `spoken()` is what it said so far."""

    def __init__(self, enabled=False):
        super().__init__(enabled=enabled)
        self.spoken_file = os.path.join(self.folder.name, "spoken.txt")
        open(self.spoken_file, "w").close()
        config = os.path.join(self.home, ".config", "speech-dispatcher")
        os.makedirs(os.path.join(config, "modules"))
        log = os.path.join(self.folder.name, "speechd-log")
        os.makedirs(log)  # speech-dispatcher does not start without it
        with open(os.path.join(config, "speechd.conf"), "w") as out:
            out.write(SPEECHD_CONF.format(log=log))
        with open(os.path.join(config, "modules", "capture.conf"), "w") as out:
            out.write(CAPTURE_CONF.format(spoken=self.spoken_file))
        with open(os.path.join(self.home, ".libao"), "w") as out:
            out.write("default_driver=null\n")
        self.prefs = os.path.join(self.folder.name, "orca")
        os.makedirs(self.prefs)
        self.orca = None

    def start_orca(self, timeout=30):
        """Starts Orca and waits until it has said it is on."""
        self.orca = self.spawn(["/usr/bin/python3", "-c", ORCA_MAIN, self.prefs])
        self.wait_for_speech(lambda line: "Screen reader on" in line, timeout, "Orca on")

    def spoken(self):
        with open(self.spoken_file) as spoken:
            return [line.rstrip("\n") for line in spoken]

    def wait_for_speech(self, condition, timeout, what, start=0):
        """The first line spoken from line `start` on meeting `condition`; fails with the
        lines spoken."""
        deadline = time.monotonic() + timeout
        while True:
            lines = self.spoken()
            for line in lines[start:]:
                if condition(line):
                    return line
            if time.monotonic() > deadline:
                raise AssertionError(f"Orca never said {what} within {timeout} s; it said: "
                                     f"{lines[start:]}")
            time.sleep(0.05)

    def stop(self):
        # speech-dispatcher leaves Orca's process group as a daemon: ended by its pid file.
        pid_file = os.path.join(self.runtime, "speech-dispatcher", "pid",
                                "speech-dispatcher.pid")
        try:
            with open(pid_file) as read:
                pid = int(read.read().strip())
        except (OSError, ValueError):
            pid = None
        self.stop_processes()
        if pid:
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
        super().stop()
