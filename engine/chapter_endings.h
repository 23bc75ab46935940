// The two chapter endings: into the hotel, or back into the car.
#pragma once

#include <string_view>

#include "console/console.h"
#include "game_state.h"

namespace engine {

// Ends the chapter when `command` is ENTER HOTEL in front of the hotel or ENTER CAR beside the
// car, and does not return then. False, with nothing shown, otherwise.
bool TryChapterEnding(console::Console& console, const GameState& state, std::string_view command);

[[noreturn]] void HotelEnding(console::Console& console);
[[noreturn]] void CarEnding(console::Console& console);

}  // namespace engine
