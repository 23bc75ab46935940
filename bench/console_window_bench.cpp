// The console window under the two loads the benchmark compares with the bare window.
//
// Usage: console_window_bench still|changing
//   still     a full screen of text standing still while the game polls the keys 30 times a
//             second, as a game waiting for a command does
//   changing  a 30-a-second loop like the timed command editor: the saved screen copied back,
//             a countdown and the typed line printed, the frame presented
#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/glut_window.h"

namespace {

void FillScreen(console::Console& screen) {
  screen.InitScreen(12);
  for (int row = 1; row < 30; ++row) {
    screen.PrintText(
        "The hamlet is dark; the wind moves the sign of the hotel. Row " + std::to_string(row),
        true);
  }
}

void StandStill(console::Console& screen) {
  FillScreen(screen);
  for (;;) {
    screen.LimitRate(30);
    screen.ReadKey();
  }
}

void Change(console::Console& screen) {
  FillScreen(screen);
  screen.CopyPage(0, 1);
  const double start = screen.TimerSeconds(0.001);
  for (long pass = 0;; ++pass) {
    screen.LimitRate(30);
    screen.ReadKey();
    screen.CopyPage(1, 0);
    const double left = 600 - (screen.TimerSeconds(0.001) - start);
    screen.MoveCursor(30, 1);
    screen.PrintFormatted("Time left: ###.## s", {left});
    screen.MoveCursor(29, 1);
    screen.PrintText("> open the door " + std::to_string(pass % 100), false);
    screen.PresentScreen();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view load = argc == 2 ? argv[1] : "";
  if (load != "still" && load != "changing") {
    std::fputs("usage: console_window_bench still|changing\n", stderr);
    return 2;
  }
  return console::RunInWindow(load == "still" ? StandStill : Change);
}
