// The nine locations of the hamlet: their numbers, exits and descriptions, and the moves
// between them.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace story {

// Location numbers as the game keeps them: whole numbers in a float, compared exactly.
inline constexpr float CarStreet = 1;
inline constexpr float StreetLight = 2;
inline constexpr float HamletCentre = 3;
inline constexpr float Playground = 4;
inline constexpr float RavineLedge = 5;
inline constexpr float DirtRoad = 6;
inline constexpr float DistantScream = 7;
inline constexpr float HotelApproach = 8;
inline constexpr float HotelFront = 9;

struct Location {
  std::string_view name;
  // The words naming the exits; the compass shows a direction when its word occurs here.
  std::string_view exitsText;
  // Printed line by line, as stored: no line is longer than 70 characters.
  std::span<const std::string_view> description;
};

// Indexed by location number, 1 to 9; entry 0 is unused.
extern const std::array<Location, 10> kLocations;

struct MoveRule {
  float from;
  float to;
};

struct MoveGroup {
  std::string_view direction;
  std::array<std::string_view, 3> words;
  // Tried in order; the first rule from the current location applies and ends the move, so
  // chains such as 7 -> 8, 8 -> 9 take one step only.
  std::span<const MoveRule> rules;
};

// The groups in the order they are tried: North, East, South, West.
extern const std::array<MoveGroup, 4> moveRules;

}  // namespace story
