// The game's only state, owned by RunGame and handed to whatever reads or changes it.
#pragma once

#include <array>
#include <string>

namespace engine {

// The exits of each location (index 1 to 9), as the story's table of locations names them.
std::array<std::string, 10> TableOfExits();

struct GameState {
  // The current location, a whole number 1 to 9; changed only by TryMove.
  float location = 1;
  // 1 while the player carries the mother's note; nothing in this chapter changes it.
  float hasNote = 1;
  // The TimerSeconds reading at which the time runs out. Set once, at the key that leaves
  // the opening story; it may lie past 86400 when the ten minutes straddle midnight.
  double deadline = 0;
  // The time limit, 10 minutes and 0 seconds; fixed at start-up.
  float limitMinutes = 10;
  float limitSeconds = 0;
  // limitMinutes * 60 + limitSeconds, computed once at start-up.
  float limitTotal = 600;
  // Read only by the compass, which looks for the direction words in the entry.
  std::array<std::string, 10> exitsText = TableOfExits();
  // The last command line, upper-cased and trimmed.
  std::string command;
};

}  // namespace engine
