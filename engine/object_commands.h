// The commands about the note and the demon.
#pragma once

#include <string_view>

#include "console/console.h"
#include "game_state.h"

namespace engine {

// Shows the text of the object command `command` names, when its condition holds, and waits
// for a key. False, with nothing shown, otherwise.
bool TryObjectCommand(console::Console& console, const GameState& state, std::string_view command);

}  // namespace engine
