// What the fuzz targets hold their code to: a failed check names itself and aborts, so
// libFuzzer keeps the input; and the keys the game's window can give, which every host's keys
// must stay among.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/keyboard.h"

namespace fuzzing {

inline void Check(bool holds, const std::string& what) {
  if (holds) return;
  std::fprintf(stderr, "CHECK FAILED: %s\n", what.c_str());
  std::abort();
}

// Keys as the window gives them: one ASCII character from 1 to 126 (Ctrl+letters, Enter,
// Tab, Escape and Backspace included), a key without a character among the console's scan
// codes, or a modifier.
inline bool WindowCouldGive(const console::Key& key) {
  namespace scan = console::scan;
  if (key.text.size() == 1) {
    const int c = static_cast<unsigned char>(key.text[0]);
    return c >= 1 && c <= 126 && key.code == c;
  }
  if (key.text.size() == 2) {
    const int s = static_cast<unsigned char>(key.text[1]);
    const bool known = (s >= scan::kF1 && s <= scan::kF1 + 9) || s == scan::kF11 ||
                       s == scan::kF12 || s == scan::kHome || s == scan::kUp ||
                       s == scan::kPageUp || s == scan::kLeft || s == scan::kRight ||
                       s == scan::kEnd || s == scan::kDown || s == scan::kPageDown ||
                       s == scan::kInsert || s == scan::kDelete;
    return key.text[0] == '\0' && known && key.code == 256 * s;
  }
  if (key.text.empty()) {
    for (int m = 0; m <= static_cast<int>(console::Modifier::kLeftAlt); ++m) {
      if (key == console::ModifierKey(static_cast<console::Modifier>(m))) return true;
    }
  }
  return false;
}

// The key a code in the key-code queue stands for.
inline console::Key KeyOfCode(int code) {
  if (code > 0 && code < 127) return console::CharacterKey(static_cast<char>(code));
  if (code >= 256 && code < 256 * 256 && code % 256 == 0) return console::ScanKey(code / 256);
  return console::Key{"", code};
}

inline std::string Describe(const console::Key& key) {
  std::string out = "key (";
  for (char c : key.text) out += std::to_string(static_cast<unsigned char>(c)) + " ";
  return out + "code " + std::to_string(key.code) + ")";
}

}  // namespace fuzzing
