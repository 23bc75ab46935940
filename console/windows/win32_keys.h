// The Windows window's key layer: key messages turned into the console's keys and reserved keys.
#pragma once

#include <array>

#include "console/keyboard.h"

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

// What one key press means to the game's window.
struct KeyAction {
  enum class Kind {
    kIgnored,     // a key the console has no use for (Windows keys, Menu, Print, ...)
    kKey,         // goes to the key queues as `key`
    kPause,       // holds the game until the next press
    kBreak,       // Ctrl+Break: ends the game like closing the window
    kFullScreen,  // Alt+Enter: into borderless full screen and back
  };
  Kind kind = Kind::kIgnored;
  Key key;
};

// The meaning of a press: the same key strings and codes as the X window gives for the same
// physical key and typed character, whatever the layout, Caps Lock and Num Lock.
KeyAction ActionOfPress(const KeyMessage& press);

// Pairs each release with its press by the physical key, so a key gives back up exactly what
// it gave down even if Shift or the layout changed meanwhile, and gives every key still held
// its release when the window loses the keyboard.
class Win32Keyboard {
 public:
  explicit Win32Keyboard(KeyInput& keys) : keys_(keys) {}

  // A key-down message; returns what the window itself must do (close, full screen), or
  // kKey / kIgnored when the keys have had it.
  KeyAction::Kind Down(const KeyMessage& press);
  void Up(const KeyMessage& release);
  // The window lost the keyboard: the keys then held never send their releases to it.
  void ReleaseAll();

 private:
  struct Held {
    bool down = false;
    KeyAction::Kind kind = KeyAction::Kind::kIgnored;
    Key key;
  };
  static std::size_t Slot(const KeyMessage& message);

  KeyInput& keys_;
  std::array<Held, 512> held_{};  // by scan code, extended keys in the upper half
};

}  // namespace console
