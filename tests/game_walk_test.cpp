// Walking the hamlet: every move of the map, and the ways to the hotel and back to the car.
#include <gtest/gtest.h>

#include <ostream>

#include "console/keyboard.h"
#include "game_harness.h"

namespace gametest {
namespace {

using console::CharacterKey;

// Plays `lines` from CarStreet and returns the location shown after each one (0: none).
std::vector<int> Walk(const std::vector<std::string>& lines) {
  GameRun run;
  run.host.TapAt(kOpeningKey, CharacterKey(' '));
  std::vector<double> after;
  double at = kOpeningKey + 0.5;
  for (const std::string& line : lines) {
    at = run.TypeLines(at, {line});
    after.push_back(at - 0.05);
  }
  run.Play(at);
  std::vector<int> shown;
  for (double time : after) shown.push_back(LocationShown(run.At(time)));
  return shown;
}

struct MoveCase {
  int from;
  const char* direction;
  int to;
};

std::ostream& operator<<(std::ostream& out, const MoveCase& c) {
  return out << c.direction << " from " << c.from;
}

class Move : public ::testing::TestWithParam<MoveCase> {};

TEST_P(Move, TakesOneStepAtMost) {
  const MoveCase& c = GetParam();
  std::vector<std::string> lines = PathTo(c.from);
  lines.push_back(c.direction);
  const std::vector<int> shown = Walk(lines);
  ASSERT_EQ(shown.size() >= 2 ? shown[shown.size() - 2] : 1, c.from);
  EXPECT_EQ(shown.back(), c.to);
}

// The map, one row per location: where N, E, S and W lead (the same location: no exit).
// The move rules hold chains (7 -> 8 -> 9 east, 9 -> 8 -> 7 west, 5 -> 3 -> 2 north,
// 4 -> 3 -> 6 east) that must still take a single step.
INSTANTIATE_TEST_SUITE_P(
    Map, Move,
    ::testing::Values(
        MoveCase{1, "N", 1}, MoveCase{1, "E", 1}, MoveCase{1, "S", 1}, MoveCase{1, "W", 2},
        MoveCase{2, "N", 2}, MoveCase{2, "E", 1}, MoveCase{2, "S", 3}, MoveCase{2, "W", 2},
        MoveCase{3, "N", 2}, MoveCase{3, "E", 6}, MoveCase{3, "S", 5}, MoveCase{3, "W", 4},
        MoveCase{4, "N", 4}, MoveCase{4, "E", 3}, MoveCase{4, "S", 4}, MoveCase{4, "W", 4},
        MoveCase{5, "N", 3}, MoveCase{5, "E", 5}, MoveCase{5, "S", 5}, MoveCase{5, "W", 5},
        MoveCase{6, "N", 6}, MoveCase{6, "E", 6}, MoveCase{6, "S", 7}, MoveCase{6, "W", 3},
        MoveCase{7, "N", 6}, MoveCase{7, "E", 8}, MoveCase{7, "S", 7}, MoveCase{7, "W", 7},
        MoveCase{8, "N", 8}, MoveCase{8, "E", 9}, MoveCase{8, "S", 8}, MoveCase{8, "W", 7},
        MoveCase{9, "N", 9}, MoveCase{9, "E", 9}, MoveCase{9, "S", 9}, MoveCase{9, "W", 8}),
    [](const auto& param) {
      return "From" + std::to_string(param.param.from) + param.param.direction;
    });

TEST(Walk, ShortestWayToTheHotelAndBackToTheCar) {
  EXPECT_EQ(Walk({"W", "S", "E", "S", "E", "E", "W", "W", "N", "W", "N", "E"}),
            (std::vector<int>{2, 3, 6, 7, 8, 9, 8, 7, 6, 3, 2, 1}));
}

TEST(Walk, LongWordsAndGoWordsMoveLikeLetters) {
  EXPECT_EQ(Walk({"west", "go south", "GO EAST", "South", "go east", "east", "go west", "WEST",
                  "north", "GO NORTH"}),
            (std::vector<int>{2, 3, 6, 7, 8, 9, 8, 7, 6, 6}));
}

}  // namespace
}  // namespace gametest
