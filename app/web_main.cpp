// The game's program for the browser: Gravenhold – Chapter 2 on its web page.
#include "console/web/web_host.h"
#include "engine/game.h"

int main() {
  console::RunOnPage([](console::Console& console) { engine::RunGame(console); });
}
