// The game's Windows program: Gravenhold – Chapter 2 in a window of its own. Takes no command
// line and reads no settings.
#include "app/reading_rules.h"
#include "console/diagnostics.h"
#include "console/win32/win32_window.h"
#include "engine/game.h"

int main() {
  console::SetProgramName(app::kProgramName);
  const auto game = [](console::Console& console) {
    static const app::GameReadingRules rules;
    console.SetReadingRules(rules);
    engine::RunGame(console);
  };
  // The icon is the program's first icon resource (gravenhold.rc).
  const console::Win32Identity identity{GRAVENHOLD_WINDOW_CLASS, 1};
  console::RunInWin32Window(game, identity);
}
