// Key meanings for the page: physical keys to scan codes, typed keys to characters.
#include "web_keys.h"

namespace console {

namespace {

struct ScanEntry {
  std::string_view name;
  int scan;
};
// By physical key (event.code) for the keys without a character.
constexpr ScanEntry kScanCodes[] = {
    {"F1", scan::kF1},          {"F2", scan::kF1 + 1},         {"F3", scan::kF1 + 2},
    {"F4", scan::kF1 + 3},      {"F5", scan::kF1 + 4},         {"F6", scan::kF1 + 5},
    {"F7", scan::kF1 + 6},      {"F8", scan::kF1 + 7},         {"F9", scan::kF1 + 8},
    {"F10", scan::kF1 + 9},     {"F11", scan::kF11},           {"F12", scan::kF12},
    {"Home", scan::kHome},      {"ArrowUp", scan::kUp},        {"PageUp", scan::kPageUp},
    {"ArrowLeft", scan::kLeft}, {"ArrowRight", scan::kRight},  {"End", scan::kEnd},
    {"ArrowDown", scan::kDown}, {"PageDown", scan::kPageDown}, {"Insert", scan::kInsert},
    {"Delete", scan::kDelete},
};
// The keypad with Num Lock off: its keys stand for the keys their typed names give
// (Numpad7 types "Home"), as on the window.
constexpr ScanEntry kKeypadKeys[] = {
    {"Home", scan::kHome},      {"ArrowUp", scan::kUp},        {"PageUp", scan::kPageUp},
    {"ArrowLeft", scan::kLeft}, {"ArrowRight", scan::kRight},  {"End", scan::kEnd},
    {"ArrowDown", scan::kDown}, {"PageDown", scan::kPageDown}, {"Insert", scan::kInsert},
    {"Delete", scan::kDelete},
};

struct ModifierEntry {
  std::string_view code;
  std::string_view key;  // what it types, for a keyboard that names no physical key
  Modifier modifier;
};
// Where a keyboard names no side, the left one.
constexpr ModifierEntry kModifierCodes[] = {
    {"ShiftLeft", "Shift", Modifier::kLeftShift},
    {"ShiftRight", "", Modifier::kRightShift},
    {"ControlLeft", "Control", Modifier::kLeftCtrl},
    {"ControlRight", "", Modifier::kRightCtrl},
    {"AltLeft", "Alt", Modifier::kLeftAlt},
    {"AltRight", "AltGraph", Modifier::kRightAlt},
    {"CapsLock", "CapsLock", Modifier::kCapsLock},
    {"NumLock", "NumLock", Modifier::kNumLock},
    {"ScrollLock", "ScrollLock", Modifier::kScrollLock},
};

int ScanOf(std::string_view name, const auto& table) {
  for (const auto& entry : table) {
    if (entry.name == name) return entry.scan;
  }
  return 0;
}

}  // namespace

WebKeyMeaning MeaningOfWebKey(std::string_view code, std::string_view key, WebModifiers held) {
  using Kind = WebKeyMeaning::Kind;
  // A soft keyboard (Android's, in Chrome and Firefox) and some remapping tools name no
  // physical key: then the typed key says which key it was, for every key the game takes.
  const bool unnamed = code.empty();
  // Ctrl+Pause comes as the Pause key typing "Cancel".
  if (code == "Pause" || (unnamed && (key == "Pause" || key == "Cancel")))
    return {{held.ctrl ? Kind::kBreak : Kind::kPause, {}}, true};
  const bool enter = code == "Enter" || code == "NumpadEnter" || (unnamed && key == "Enter");
  if (enter && held.alt) return {{Kind::kFullScreen, {}}, true};
  // A shortcut of the browser's (Ctrl+L, Ctrl+T, Alt+D, ...) still reaches the game, as it
  // would in the window, but the browser keeps it.
  const bool own = !held.ctrl && !held.alt && !held.meta;
  for (const auto& entry : kModifierCodes) {
    if (unnamed ? !entry.key.empty() && entry.key == key : entry.code == code)
      return {{Kind::kKey, ModifierKey(entry.modifier)}, own};
  }
  const std::string_view named = unnamed ? key : code;
  int scanCode = code.starts_with("Numpad") ? ScanOf(key, kKeypadKeys) : ScanOf(named, kScanCodes);
  // F-keys are the game's whatever is held, so the browser's help, reload and full screen
  // stay out of its way.
  if (scanCode != 0) return {{Kind::kKey, ScanKey(scanCode)}, own || named.starts_with('F')};
  if (enter) return {{Kind::kKey, CharacterKey('\r')}, own};
  if (key == "Backspace") return {{Kind::kKey, CharacterKey('\b')}, own};
  if (key == "Tab") return {{Kind::kKey, CharacterKey('\t')}, own};
  if (key == "Escape") return {{Kind::kKey, CharacterKey('\x1b')}, own};
  // One ASCII character as typed; with Ctrl, the control character as a terminal gives it
  // (Ctrl+A is 1). The screen's font is not the keyboard's Unicode: other characters are
  // left out, like a NUL, which would read as "no key" in the code queue.
  if (key.size() != 1 || key[0] < 32 || key[0] > 126) return {};
  char typed = key[0];
  if (held.ctrl && typed >= '@' && typed <= '~') {
    typed = static_cast<char>(typed & 0x1f);
    if (typed == 0) return {};
  }
  return {{Kind::kKey, CharacterKey(typed)}, own};
}

}  // namespace console
