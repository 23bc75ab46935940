// The timed command editor: the line typed after the prompt, with the countdown on row 2.
#pragma once

#include <string>

#include "console/console.h"
#include "game_state.h"

namespace engine {

// Lets the player type one line right after the prompt (the cursor must stand just after it)
// and returns it at Enter: capital letters and spaces only, as typed. When `state.deadline`
// passes first, shows the time-out ending and ends the program instead.
std::string ReadTimedCommand(console::Console& console, const GameState& state);

}  // namespace engine
