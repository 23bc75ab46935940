// The game's program: runs the game in its window. Takes no command line.
#include <string>

#include "console/console.h"
#include "console/glut_window.h"

namespace {

// A stand-in until the game itself is wired in: shows every key it gets; Escape ends it.
void ShowKeys(console::Console& screen) {
  screen.InitScreen(12);
  screen.PrintText("Gravenhold - Chapter 2. Press keys; Escape ends.", true);
  for (;;) {
    screen.LimitRate(30);
    for (std::string key = screen.ReadKey(); !key.empty(); key = screen.ReadKey()) {
      if (key == "\x1b") screen.EndProgram();
      std::string shown = "key:";
      for (unsigned char c : key) shown += " " + std::to_string(c);
      screen.PrintText(shown, true);
    }
    for (int code = screen.ReadKeyCode(); code != 0; code = screen.ReadKeyCode()) {
      screen.PrintText("code: " + std::to_string(code), true);
    }
  }
}

}  // namespace

int main() { return console::RunInWindow(ShowKeys); }
