"""Watches, from outside the program, when frames reach the X server; sends keys as XTest does.

Every frame a window presents under Xvfb is pixels written into the screen by the X server
(Mesa's software renderer puts the finished image into the window), and the DAMAGE extension
reports each such write to any client that asks. A damage object on the root window reports
the writes into every window, so the watcher can be set up before the program even starts.
The time of a frame is when its damage event reaches this process (CLOCK_MONOTONIC, the
clock time.monotonic reads), unless the event's own timestamp, the server's millisecond
clock (CLOCK_MONOTONIC too), shows that this process took the event in late: then it is the
server's time. What the frame shows is read back with GetImage. The X protocol keeps replies
and events in order, so an image fetched after an event shows that frame or a later one, and
the events that came in before the image's reply name the newest frame in it.

Needs python3-xlib (Debian's /usr/bin/python3).
"""

import select
import time

from Xlib import X, XK, display
from Xlib.ext import damage, xtest

WIDTH, HEIGHT = 640, 480
FRAME_GAP = 0.003  # seconds: writes closer together than this are parts of one frame
# The server stamps an event with its clock in whole milliseconds, read from a clock that may
# lag by up to a millisecond; this process normally takes the event in within another 1.5 ms.
# An event taken in later than LATE after its stamp waited for this process to be scheduled:
# its frame reached the server at the stamp plus SERVER_LAG.
LATE = 0.002
SERVER_LAG = 0.001


def _union(a, b):
    left, top = min(a[0], b[0]), min(a[1], b[1])
    right, bottom = max(a[0] + a[2], b[0] + b[2]), max(a[1] + a[3], b[1] + b[3])
    return left, top, right - left, bottom - top


def _arrival(now, stamp):
    """When a damage event stamped `stamp` (the server's milliseconds, 32 bits) and taken in
    `now` reached this side: `now`, or the stamp's time when `now` is too late for it."""
    now_ms = int(now * 1000)
    ahead = (stamp - now_ms) % 2**32
    if ahead >= 2**31:
        ahead -= 2**32
    if abs(ahead) > 1000:  # not the same clock: keep the local time
        return now
    server = (now_ms + ahead) / 1000
    return server + SERVER_LAG if now - server > LATE else now


class FrameWatcher:
    """One X connection: damage on the root window, screen reads and XTest key presses."""

    def __init__(self):
        self.display = display.Display()
        if not self.display.has_extension("DAMAGE") or not self.display.has_extension("XTEST"):
            raise RuntimeError("the X server has no DAMAGE or XTEST extension")
        self.root = self.display.screen().root
        # DAMAGE answers no other request before the client has said which version it speaks.
        self.display.damage_query_version()
        self.damage = self.root.damage_create(damage.DamageReportRawRectangles)
        self.display.sync()
        self.damage_type = self.display.extension_event.DamageNotify
        self.queued = []  # (time, area) of damage events taken in but not yet handed out
        self.log = []     # the time of every frame handed out by next_frame, oldest first
        self.drain(0.05)

    def close(self):
        self.display.close()

    def _take_events(self):
        now = time.monotonic()
        while self.display.pending_events():
            event = self.display.next_event()
            if event.type == self.damage_type:
                area = event.area
                when = _arrival(now, event.timestamp)
                self.queued.append((when, (area.x, area.y, area.width, area.height)))

    def next_frame(self, timeout):
        """The (time, area) of the next frame, or None after `timeout`. A window may put one
        frame on the screen in a few writes (one per changed span of rows) within a fraction
        of a millisecond: writes less than FRAME_GAP apart count as one frame, complete at the
        last of them, covering the union of their areas."""
        deadline = time.monotonic() + timeout
        while not self.queued:
            self._take_events()
            if self.queued:
                break
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self.display.fileno()], [], [], left)
        when, area = self.queued.pop(0)
        while True:
            if self.queued:
                if self.queued[0][0] - when >= FRAME_GAP:
                    break
                later, more = self.queued.pop(0)
                when, area = later, _union(area, more)
                continue
            left = when + FRAME_GAP - time.monotonic()
            if left <= 0:
                break
            select.select([self.display.fileno()], [], [], left)
            self._take_events()
        self.log.append(when)
        return when, area

    def idle(self, seconds):
        """Waits, taking in frames as they come so that each gets its own time."""
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            select.select([self.display.fileno()], [], [], left)
            self._take_events()

    def drain(self, quiet, most=2.0):
        """Forgets every frame so far, waiting until none has come for `quiet` seconds, or
        for `most` seconds at most (a window drawing by itself never stops)."""
        give_up = time.monotonic() + most
        while self.next_frame(quiet) is not None and time.monotonic() < give_up:
            pass
        self.queued.clear()

    def grab(self, x=0, y=0, width=WIDTH, height=HEIGHT):
        """The screen's pixels in the rectangle (4 bytes a pixel), and the time of the newest
        frame they may show if frames came in while they were fetched (else None)."""
        before = len(self.queued)
        image = self.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        self._take_events()
        newest = self.queued[-1][0] if len(self.queued) > before else None
        return image.data, newest

    def tap(self, key_name):
        """A press and release of the named key (an X keysym name, "a" or "BackSpace") to the
        focused window; returns the time the press left for the server."""
        code = self.display.keysym_to_keycode(XK.string_to_keysym(key_name))
        xtest.fake_input(self.display, X.KeyPress, code)
        self.display.flush()
        sent = time.monotonic()
        xtest.fake_input(self.display, X.KeyRelease, code)
        self.display.flush()
        return sent
