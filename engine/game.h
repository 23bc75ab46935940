// The game's entry point.
#pragma once

#include "console/console.h"

namespace engine {

// Plays Chapter 2 on `console`: the opening story, then turns until the program ends through
// the console (a quit word, a chapter ending, the time-out or the window closing).
[[noreturn]] void RunGame(console::Console& console);

}  // namespace engine
