// The window's key layer: X key events turned into the console's keys and the reserved keys.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/held_keys.h"
#include "key_listener.h"

struct _xEvent;  // an event as it came over the wire (X11/Xproto.h)

namespace console {

// The meaning of a press, from what XLookupString made of it: `keysym` and `typed` with Shift,
// Caps Lock and Num Lock already applied, and the event's modifier `state`.
KeyMeaning MeaningOfPress(KeySym keysym, unsigned int state, std::string_view typed);

// Takes every key event, and the window's focus changes, off the display as Xlib reads them,
// before freeglut can see them.
//
// freeglut's key callbacks lose the X keycode (needed to pair a release with its press),
// apply Shift wrongly under Caps Lock and never report Pause, Break or the lock keys. Taking
// the events when they are read from the connection, rather than draining the queue before
// each glutMainLoopEvent, also leaves no moment in which freeglut could read one first.
//
// When the window loses the keyboard, the keys then held will never send their releases to
// it: each gets its release at that moment, so nothing the game reads stays held.
//
// A screen reader, when given, hears of every key event and of the focus coming and going:
// each key before the game does, so that the reader learns of a press before the change it
// makes, as it does from a toolkit.
class X11Keyboard {
 public:
  // Starts capturing on `display`, for `window`; one keyboard per process. `reader` may be null.
  X11Keyboard(Display* display, Window window, KeyInput& keys, KeyListener* reader = nullptr);
  ~X11Keyboard();
  X11Keyboard(const X11Keyboard&) = delete;
  X11Keyboard& operator=(const X11Keyboard&) = delete;

  bool HasCaptured() const { return !captured_.empty(); }

  // What the captured keys asked of the window itself.
  struct Requests {
    bool close = false;       // Ctrl+Break
    int fullScreenSteps = 0;  // Alt+Enter presses
  };
  // Delivers the captured events in order: presses and releases to the key input, Pause to
  // its hold, and at a loss of focus the releases of the keys held; each likewise to the
  // reader. Stops at Ctrl+Break, since the window then closes.
  Requests Deliver();

 private:
  using WireToEvent = Bool (*)(Display*, XEvent*, _xEvent*);
  static Bool Capture(Display* display, XEvent* event, _xEvent* wire);

  Display* display_;
  KeyListener* reader_;
  WireToEvent previousPress_;
  WireToEvent previousRelease_;
  WireToEvent previousFocusIn_;
  WireToEvent previousFocusOut_;
  std::vector<XEvent> captured_;  // read from the connection, not yet delivered
  HeldKeys held_;                 // by X keycode
};

}  // namespace console
