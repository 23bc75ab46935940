// Where the player is: the description of the location and the four direction commands.
#pragma once

#include <string_view>

#include "console/console.h"
#include "game_state.h"

namespace engine {

// Prints the current location's description, one line per row; nothing outside 1 to 9.
void DescribeLocation(console::Console& console, const GameState& state);

// Moves one step by the story's move rules when `command` is a direction word. True for every
// direction word, whether or not the player moved; prints nothing.
bool TryMove(GameState& state, std::string_view command);

}  // namespace engine
