// The Windows window's key layer: key messages turned into the console's keys and reserved keys.
#pragma once

#include "console/held_keys.h"

namespace console {

// One key message as the window got it. `scan` is the physical key's scan code (set 1, bits
// 16-23 of the message's lParam), `extended` its E0 prefix (bit 24); `virtualKey` is what the
// layout made of it, `typed` the character TranslateMessage made of the press (0: none).
struct KeyMessage {
  unsigned virtualKey = 0;
  int scan = 0;
  bool extended = false;
  bool repeat = false;  // bit 30: the key was already down (auto-repeat)
  bool alt = false;     // bit 29 of a WM_SYSKEYDOWN: Alt is held
  bool ctrl = false;    // Ctrl held at the press
  wchar_t typed = 0;
};

// The meaning of a press: the same key strings and codes as the X window gives for the same
// physical key and typed character, whatever the layout, Caps Lock and Num Lock.
KeyMeaning ActionOfPress(const KeyMessage& press);

// The window's key messages to the held keys, by the physical key, so a key gives back up
// exactly what it gave down even if Shift or the layout changed meanwhile, and every key still
// held gets its release when the window loses the keyboard.
class Win32Keyboard {
 public:
  explicit Win32Keyboard(KeyInput& keys) : held_(keys) {}

  // A key-down message; returns what the window itself must do (close, full screen), or
  // kKey / kIgnored when the keys have had it.
  KeyMeaning::Kind Down(const KeyMessage& press);
  void Up(const KeyMessage& release) { held_.Release(PhysicalKey(release)); }
  // The window lost the keyboard: the keys then held never send their releases to it.
  void ReleaseAll() { held_.ReleaseAll(); }

 private:
  // The scan code, extended keys apart; the virtual key for injected input without one.
  static HeldKeys::Id PhysicalKey(const KeyMessage& message);

  HeldKeys held_;
};

}  // namespace console
