// The game's program for the browser: Gravenhold – Chapter 2 on its web page.
#include "app/reading_rules.h"
#include "console/diagnostics.h"
#include "console/web/web_host.h"
#include "engine/game.h"

int main() {
  console::SetProgramName(app::kProgramName);
  console::RunOnPage([](console::Console& console) {
    static const app::GameReadingRules rules;
    console.SetReadingRules(rules);
    engine::RunGame(console);
  });
}
