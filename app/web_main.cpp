// The game's program for the browser: Gravenhold – Chapter 2 on its web page.
#include "console/diagnostics.h"
#include "console/web/web_host.h"
#include "engine/game.h"

int main() {
  console::SetProgramName("gravenhold");
  console::RunOnPage([](console::Console& console) { engine::RunGame(console); });
}
