#!/usr/bin/python3
"""A screen reader's ear for bench/wakeups.py: an AT-SPI listener counting what a reader hears.

Run under Debian's /usr/bin/python3 (python3-pyatspi) inside a desktop session
(tests/a11y_session.py's environment). It registers for the events a reader such as Orca
listens to (text changes, announcements, property changes), prints "ready" once the registry
knows of it, and on SIGUSR1 prints how many events it has heard so far (one line); SIGTERM
ends it.
"""

import signal

import pyatspi
from gi.repository import GLib

TYPES = ("object:text-changed", "object:announcement", "object:property-change",
         "object:text-caret-moved", "object:state-changed", "focus:")
heard = 0


def note(event):
    global heard
    heard += 1


def tell():
    print(heard, flush=True)
    return True


pyatspi.Registry.registerEventListener(note, *TYPES)
loop = GLib.MainLoop()
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, tell)
print("ready", flush=True)
loop.run()
