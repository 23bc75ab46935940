// A test program for the Windows window's keys: shows each key string ("S" and its bytes in
// hex) and each key code ("C" and the code) as the console reads them, under "PROBE keys".
#include "console/console.h"
#include "console/win32/win32_window.h"
#include "tests/show_keys.h"

int main() {
  console::RunInWin32Window(
      [](console::Console& screen) {
        screen.InitScreen(12);
        screen.PrintText("PROBE keys", true);
        probe::ShowKeys(screen);
      },
      {L"GravenholdKeyProbe", 0});
}
