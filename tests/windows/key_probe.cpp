// A test program for the Windows window's keys: shows each key string ("S" and its bytes in
// hex) and each key code ("C" and the code) as the console reads them, under "PROBE keys".
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/windows/win32_window.h"

int main() {
  console::RunInWin32Window(
      [](console::Console& screen) {
        screen.InitScreen(12);
        screen.PrintText("PROBE keys", true);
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
      },
      {L"GravenholdKeyProbe", 0});
}
