// The game state's table of exits, taken from the story.
#include "game_state.h"

#include "story/locations.h"

namespace engine {

std::array<std::string, 10> TableOfExits() {
  std::array<std::string, 10> exits;
  for (std::size_t i = 1; i < exits.size(); ++i) exits[i] = story::kLocations[i].exitsText;
  return exits;
}

}  // namespace engine
