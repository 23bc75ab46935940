// The games every host's tests play (tests/games.json), read and checked for the headless host.
#pragma once

#include <string>
#include <vector>

#include "game_harness.h"

namespace gametest {

// One key of a step: characters to type, or a key by its name ("Enter", "Up", ...).
struct TableKey {
  bool named = false;
  std::string value;
};

// Keys to send in order; then either the screen `want` (its 30 rows, shown `still` seconds
// after the keys too when `still` is above 0), or the program's end.
struct TableStep {
  std::vector<TableKey> keys;
  std::string screen;
  Screen want;
  double still = 0;
  bool ends = false;
};

struct TableGame {
  std::string name;
  std::vector<TableStep> steps;
};

// The named keys a step may press.
extern const std::vector<std::string> kTableKeyNames;

// The games of the table at `path`, each step's screen read from tests/game_screens. A
// misspelt field, a missing screen or a malformed value throws std::runtime_error naming the
// game and step, as the other drivers' readers refuse the table.
std::vector<TableGame> LoadGames(const std::string& path);

}  // namespace gametest
