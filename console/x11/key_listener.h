// What hears of the window's keys and focus beside the game, as a toolkit tells a screen reader.
#pragma once

#include <string>

namespace console {

// What hears of the window's keys and focus beside the game: a screen reader's layer.
class KeyListener {
 public:
  virtual ~KeyListener() = default;
  // The window gained (true) or lost the keyboard focus.
  virtual void SetFocused(bool focused) = 0;
  // A key pressed or released, in X's terms, with the text it types ("" for none).
  virtual void KeyEvent(bool pressed, unsigned keysym, unsigned state, unsigned keycode,
                        const std::string& text) = 0;
};

}  // namespace console
