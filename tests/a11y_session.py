"""A private desktop session for screen-reader tests: D-Bus session bus, accessibility bus, X.

Run under Debian's /usr/bin/python3 (python3-pyatspi is built for it). A session starts its own
Xvfb, a session bus (dbus-daemon), the accessibility bus (at-spi-bus-launcher, which starts the
registry) and sets the desktop's org.a11y.Status as asked; programs started with `env()` join
it, and this process reads them back with pyatspi (imported once the session is up, as pyatspi
finds its bus on first use, and keeps it: one session a process). Every process started here is
ended by its process group.
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x_session  # noqa: E402

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def main(script, tools, set_bin):
    """A test script's start: `--bin` given to `set_bin`, the session's tools (and `tools`)
    checked for, then the script's tests."""
    import argparse
    import unittest
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    args, rest = parser.parse_known_args()
    set_bin(os.path.abspath(args.bin))
    for tool in ["Xvfb", "dbus-daemon", "gdbus", LAUNCHER, *tools]:
        if not (os.path.exists(tool) or any(os.access(os.path.join(d, tool), os.X_OK)
                                            for d in os.environ.get("PATH", "").split(":"))):
            sys.exit(f"{os.path.basename(script)}: {tool} is missing")
    unittest.main(argv=[script, *rest], verbosity=2)


def wait_until(condition, timeout, what):
    """condition()'s first true value, looked for every 20 ms until `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: not within {timeout} s")
        time.sleep(0.02)


def end_group(process, timeout=5):
    """Ends a process started in a session of its own, with everything it started there."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    else:
        try:
            os.killpg(process.pid, signal.SIGKILL)  # what it left behind in its group
        except ProcessLookupError:
            pass


class A11ySession:
    """The session; `enabled` is org.a11y.Status IsEnabled at the start."""

    def __init__(self, enabled=True):
        self.folder = tempfile.TemporaryDirectory(prefix="a11y-")
        root = self.folder.name
        self.home = os.path.join(root, "home")
        self.runtime = os.path.join(root, "runtime")
        for folder in (self.home, self.runtime):
            os.makedirs(folder, mode=0o700)
        self.processes = []
        self.xvfb = x_session.Xvfb()
        try:
            self._start(enabled)
        except BaseException:
            self.stop()
            raise

    def _start(self, enabled):
        self._env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "DISPLAY": self.xvfb.display,
            "LANG": "C.UTF-8",
        }
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                         stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("dbus-daemon gave no address")
        self._env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.spawn([LAUNCHER, "--launch-immediately"])
        wait_until(lambda: self._call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                      "GetAddress", "") is not None, 10, "the accessibility bus")
        self.set_status("IsEnabled", enabled)
        # pyatspi, and GLib's D-Bus here, find the session from this process' environment.
        os.environ.update(self._env)

    def env(self, **extra):
        """The environment of a program in the session."""
        return {**self._env, **extra}

    def spawn(self, command, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(command, env=kwargs.pop("env", self._env),
                                   start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def _call(self, destination, path, interface, method, *arguments):
        result = subprocess.run(
            ["gdbus", "call", "--session", "--dest", destination, "--object-path", path,
             "--method", f"{interface}.{method}", *filter(None, arguments)],
            env=self._env, capture_output=True, text=True, timeout=10)
        return result.stdout if result.returncode == 0 else None

    def set_status(self, name, value):
        """Sets org.a11y.Status' IsEnabled or ScreenReaderEnabled, as a desktop does when a
        reader starts."""
        if self._call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      "org.a11y.Status", name, "<true>" if value else "<false>") is None:
            raise RuntimeError(f"cannot set org.a11y.Status {name}")

    def stop_processes(self):
        for process in reversed(self.processes):
            end_group(process)
        self.processes = []

    def stop(self):
        self.stop_processes()
        self.xvfb.stop()
        self.folder.cleanup()


class Events:
    """AT-SPI events of some types, as pyatspi delivers them, collected while waiting."""

    def __init__(self, *types):
        import pyatspi
        from gi.repository import GLib
        self._pyatspi = pyatspi
        self._context = GLib.MainContext.default()
        self.seen = []
        self._looked = 0  # events wait_for has looked at
        self._types = types
        pyatspi.Registry.registerEventListener(self._note, *types)
        # Wakes the loop below now and then, with or without events.
        GLib.timeout_add(20, lambda: True)

    def _note(self, event):
        try:
            source = event.source
            pid = source.get_process_id() if source else None
        except Exception:
            pid = None
        self.seen.append((event.type, event.any_data, event.detail1, pid))

    def close(self):
        self._pyatspi.Registry.deregisterEventListener(self._note, *self._types)

    def pump(self, seconds):
        """Delivers events for `seconds`."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self._context.iteration(True)

    def wait_for(self, condition, timeout, what):
        """The first event (type, any_data, detail1, pid) meeting `condition` after the one the
        last wait found; fails with those seen."""
        deadline = time.monotonic() + timeout
        while True:
            while self._looked < len(self.seen):
                event = self.seen[self._looked]
                self._looked += 1
                if condition(event):
                    return event
            if time.monotonic() > deadline:
                raise AssertionError(f"no event {what} within {timeout} s; seen: {self.seen}")
            self._context.iteration(True)

    def after(self, count):
        return self.seen[count:]


def application_of(pid):
    """The accessible application of process `pid` on the desktop, or None."""
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        try:
            app = desktop.getChildAtIndex(index)
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None
