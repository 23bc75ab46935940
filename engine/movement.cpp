// Walking the story's table of locations and its move rules.
#include "movement.h"

#include <algorithm>
#include <cmath>

#include "story/locations.h"

namespace engine {

void DescribeLocation(console::Console& console, const GameState& state) {
  if (!(state.location >= 1 && state.location <= 9)) return;
  const auto& location = story::kLocations[static_cast<std::size_t>(std::lround(state.location))];
  for (std::string_view line : location.description) console.PrintText(line, true);
}

bool TryMove(GameState& state, std::string_view command) {
  for (const story::MoveGroup& group : story::moveRules) {
    if (std::find(group.words.begin(), group.words.end(), command) == group.words.end()) continue;
    for (const story::MoveRule& rule : group.rules) {
      if (rule.from == state.location) {
        // One step only: the rest of the group is not tried from the new location.
        state.location = rule.to;
        break;
      }
    }
    return true;
  }
  return false;
}

}  // namespace engine
