// A scripted game for the window tests: shows on screen what it is doing and every key it
// reads, so the test driver can check the window from outside through screenshots.
//
// Usage: window_probe MODE, where MODE is
//   keys    shows each key string ("S" and its bytes in hex) and key code ("C" and the code)
//   print   prints lines without pause, as fast as it can
//   pace    a 30-a-second loop of CopyPage, a changing line and PresentScreen
//   wait    inside WaitForKey; shows "KEY" after each press
//   end     inside EndProgram
//   end_at_key  EndProgram at the first key press, as the game ends at the Enter of QUIT
//   return  returns from the game at once
// Row 1 always shows "PROBE MODE" once the mode has begun.
#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/diagnostics.h"
#include "console/x11/glut_window.h"
#include "tests/show_keys.h"

namespace {

void Print(console::Console& screen) {
  for (long line = 0;; ++line) screen.PrintText("printing line " + std::to_string(line), true);
}

void Pace(console::Console& screen) {
  screen.CopyPage(0, 1);
  for (long pass = 0;; ++pass) {
    screen.LimitRate(30);
    screen.CopyPage(1, 0);
    screen.MoveCursor(10, 1);
    screen.PrintText("pass " + std::to_string(pass), false);
    screen.PresentScreen();
  }
}

void Wait(console::Console& screen) {
  for (;;) {
    screen.WaitForKey();
    screen.PrintText("KEY", true);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc == 2 ? argv[1] : "";
  void (*run)(console::Console&) = nullptr;
  if (mode == "keys") run = probe::ShowKeys;
  if (mode == "print") run = Print;
  if (mode == "pace") run = Pace;
  if (mode == "wait") run = Wait;
  if (mode == "end") run = [](console::Console& screen) { screen.EndProgram(); };
  if (mode == "end_at_key") {
    run = [](console::Console& screen) {
      screen.WaitForKey();
      screen.EndProgram();
    };
  }
  if (mode == "return") run = [](console::Console&) {};
  if (run == nullptr) {
    std::fputs("usage: window_probe keys|print|pace|wait|end|end_at_key|return\n", stderr);
    return 2;
  }
  // Its lines on stderr as the game's program writes them.
  console::SetProgramName("gravenhold");
  return console::RunInWindow([run, mode](console::Console& screen) {
    screen.InitScreen(12);
    screen.PrintText("PROBE " + std::string(mode), true);
    run(screen);
  });
}
