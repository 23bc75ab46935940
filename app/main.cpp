// The game's program: Gravenhold – Chapter 2 in its window. Takes no command line.
#include "console/window/glut_window.h"
#include "engine/game.h"

int main() {
  return console::RunInWindow([](console::Console& console) { engine::RunGame(console); });
}
