// The page's key meanings: browser key events to the key strings and codes the window gives.
#include "console/web/web_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

using Kind = WebKeyMeaning::Kind;

struct Case {
  const char* code;
  const char* key;
  WebModifiers held;
  Kind kind;
  Key given;
  bool ownKey;
};

constexpr WebModifiers kNone{};
constexpr WebModifiers kCtrl{true, false, false};
constexpr WebModifiers kAlt{false, true, false};
constexpr WebModifiers kShift{};  // Shift shows only in the typed key

TEST(WebKeys, EventsGiveTheWindowsKeys) {
  const Case cases[] = {
      {"KeyA", "a", kNone, Kind::kKey, {"a", 97}, true},
      {"KeyA", "A", kShift, Kind::kKey, {"A", 65}, true},  // Shift or Caps Lock
      {"Digit1", "!", kShift, Kind::kKey, {"!", 33}, true},
      {"Space", " ", kNone, Kind::kKey, {" ", 32}, true},
      {"Enter", "Enter", kNone, Kind::kKey, {"\r", 13}, true},
      {"NumpadEnter", "Enter", kNone, Kind::kKey, {"\r", 13}, true},
      {"Backspace", "Backspace", kNone, Kind::kKey, {"\b", 8}, true},
      {"Tab", "Tab", kNone, Kind::kKey, {"\t", 9}, true},
      {"Escape", "Escape", kNone, Kind::kKey, {"\x1b", 27}, true},
      // Keys without a character: code 0 and the scan code, 256 x scan.
      {"F1", "F1", kNone, Kind::kKey, {std::string("\0\x3b", 2), 0x3b00}, true},
      {"F5", "F5", kCtrl, Kind::kKey, {std::string("\0\x3f", 2), 0x3f00}, true},
      {"F12", "F12", kNone, Kind::kKey, {std::string("\0\x58", 2), 0x5800}, true},
      {"ArrowUp", "ArrowUp", kNone, Kind::kKey, {std::string("\0\x48", 2), 0x4800}, true},
      {"Delete", "Delete", kNone, Kind::kKey, {std::string("\0\x53", 2), 0x5300}, true},
      // The physical key counts, whatever the layout types on it.
      {"KeyZ", "y", kNone, Kind::kKey, {"y", 121}, true},
      // The keypad: with Num Lock off the key it stands for, with it on the digit.
      {"Numpad8", "ArrowUp", kNone, Kind::kKey, {std::string("\0\x48", 2), 0x4800}, true},
      {"Numpad8", "8", kNone, Kind::kKey, {"8", 56}, true},
      {"NumpadDecimal", "Delete", kNone, Kind::kKey, {std::string("\0\x53", 2), 0x5300}, true},
      // Modifiers give codes above 100000 and no string.
      {"ShiftLeft", "Shift", kNone, Kind::kKey, ModifierKey(Modifier::kLeftShift), true},
      {"ControlRight", "Control", kCtrl, Kind::kKey, ModifierKey(Modifier::kRightCtrl), false},
      {"CapsLock", "CapsLock", kNone, Kind::kKey, ModifierKey(Modifier::kCapsLock), true},
      // Ctrl+letter is the control character; the browser keeps its shortcut.
      {"KeyL", "l", kCtrl, Kind::kKey, {"\x0c", 12}, false},
      {"KeyD", "d", kAlt, Kind::kKey, {"d", 100}, false},
      // The reserved keys.
      {"Pause", "Pause", kNone, Kind::kPause, {}, true},
      {"Pause", "Cancel", kCtrl, Kind::kBreak, {}, true},
      {"Enter", "Enter", kAlt, Kind::kFullScreen, {}, true},
      // No physical key named, as from Android's soft keyboards: the typed key says it.
      {"", "Enter", kNone, Kind::kKey, {"\r", 13}, true},
      {"", "Backspace", kNone, Kind::kKey, {"\b", 8}, true},
      {"", "w", kNone, Kind::kKey, {"w", 119}, true},
      {"", "ArrowLeft", kNone, Kind::kKey, {std::string("\0\x4b", 2), 0x4b00}, true},
      {"", "F5", kCtrl, Kind::kKey, {std::string("\0\x3f", 2), 0x3f00}, true},
      {"", "Shift", kNone, Kind::kKey, ModifierKey(Modifier::kLeftShift), true},
      {"", "Enter", kAlt, Kind::kFullScreen, {}, true},
      {"", "Pause", kNone, Kind::kPause, {}, true},
      {"", "Unidentified", kNone, Kind::kIgnored, {}, false},  // a soft keyboard's 229
      // No character the screen's font could show, or none at all.
      {"KeyE", "\xc3\xa9", kNone, Kind::kIgnored, {}, false},
      {"Quote", "Dead", kNone, Kind::kIgnored, {}, false},
      {"MetaLeft", "Meta", kNone, Kind::kIgnored, {}, false},
      {"Space", " ", kCtrl, Kind::kKey, {" ", 32}, false},
      {"Digit2", "@", kCtrl, Kind::kIgnored, {}, false},  // would be NUL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " / " + c.key);
    const WebKeyMeaning meaning = MeaningOfWebKey(c.code, c.key, c.held);
    EXPECT_EQ(meaning.kind, c.kind);
    EXPECT_EQ(meaning.key, c.given);
    EXPECT_EQ(meaning.ownKey, c.ownKey);
  }
}

}  // namespace
}  // namespace console
