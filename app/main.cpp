// The game's program: Gravenhold – Chapter 2 in its window, or in the terminal it was started
// from where no display can be opened. Takes no command line and reads no settings.
#include <string>

#include "app/reading_rules.h"
#include "app/window_icon.h"
#include "console/diagnostics.h"
#include "console/terminal/terminal_host.h"
#include "console/x11/glut_window.h"
#include "engine/game.h"

int main() {
  console::SetProgramName(app::kProgramName);
  const auto game = [](console::Console& console) {
    static const app::GameReadingRules rules;
    console.SetReadingRules(rules);
    engine::RunGame(console);
  };
  // The class is the one the desktop entry names (StartupWMClass), the icon the installed one.
  const std::string name(app::kProgramName);
  const console::WindowIdentity identity{name.c_str(), GRAVENHOLD_WINDOW_CLASS, app::WindowIcon()};
  std::string noDisplay;
  const int status = console::RunInWindow(game, identity, &noDisplay);
  if (noDisplay.empty()) return status;  // a display, but no window on it: already said why
  const std::string noTerminal = console::WhyNotInTerminal();
  if (noTerminal.empty()) console::RunInTerminal(game);
  // One line with both reasons: the player may mend either.
  console::ReportFailure(noDisplay + ", and cannot play in this terminal (" + noTerminal + ")");
  return 1;
}
