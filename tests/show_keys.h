// The key probe both windows' tests read: every key string and key code, shown as read.
#pragma once

#include <cstdio>
#include <string>

#include "console/console.h"

namespace probe {

// Shows each key string ("S" and its bytes in hex) and key code ("C" and the code) the
// console reads, one a row, for ever.
inline void ShowKeys(console::Console& screen) {
  for (;;) {
    for (std::string key = screen.ReadKey(); !key.empty(); key = screen.ReadKey()) {
      std::string line = "S";
      for (unsigned char c : key) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", c);
        line += hex;
      }
      screen.PrintText(line, true);
    }
    for (int code = screen.ReadKeyCode(); code != 0; code = screen.ReadKeyCode()) {
      screen.PrintText("C " + std::to_string(code), true);
    }
    screen.Delay(0.005);
  }
}

}  // namespace probe
