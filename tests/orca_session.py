"""Orca in a private desktop session, its speech written line by line to a file.

Orca speaks through speech-dispatcher, here with its generic module running `printf` into a
file instead of a synthesiser, and libao's null driver for sound; everything (HOME, XDG
folders, Orca's settings) is private to the session. Orca turns org.a11y.Status IsEnabled on
as it starts, as it does on a desktop.
"""

import os
import signal
import time

import a11y_session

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
        self.namespaced = False

    def start_orca(self, timeout=30):
        """Starts Orca and waits until it has said it is on.

        Orca does not start while an Orca of the same user runs anywhere on the machine, and
        with --replace it ends that one, another test's or the user's own. As root it runs in
        a process namespace of its own instead, where it sees no other; everything it starts
        there, speech-dispatcher too, ends with it."""
        command = ["orca", "-u", self.prefs]
        if os.geteuid() == 0:
            command = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child", *command]
            self.namespaced = True
        else:
            command.insert(1, "--replace")
        self.orca = self.spawn(command)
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
        # speech-dispatcher leaves Orca's process group as a daemon: ended by its pid file,
        # unless Orca ran in a namespace (the pid is the namespace's own; it ended with Orca).
        pid_file = os.path.join(self.runtime, "speech-dispatcher", "pid",
                                "speech-dispatcher.pid")
        try:
            with open(pid_file) as read:
                pid = int(read.read().strip())
        except (OSError, ValueError):
            pid = None
        if self.namespaced:
            pid = None
        self.stop_processes()
        if pid:
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
        super().stop()
