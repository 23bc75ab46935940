// The game's program: Gravenhold – Chapter 2 in its window. Takes no command line.
#include "app/window_icon.h"
#include "console/window/glut_window.h"
#include "engine/game.h"

int main() {
  // The class is the one the desktop entry names (StartupWMClass), the icon the installed one.
  const console::WindowIdentity identity{"gravenhold", GRAVENHOLD_WINDOW_CLASS, app::WindowIcon()};
  return console::RunInWindow([](console::Console& console) { engine::RunGame(console); },
                              identity);
}
