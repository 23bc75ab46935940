// The ends the story tells: the two chapter endings and the time-out.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace story {

struct ChapterEnding {
  std::string_view word;
  float location;  // the ending happens only here
  std::span<const std::string_view> lines;
};

// Entering the hotel in front of it: the chapter is won.
extern const ChapterEnding kHotelEnding;
// Getting back into the car where the game began: the player dies.
extern const ChapterEnding kCarEnding;

// Shown when the ten minutes run out while a command is typed.
extern const std::array<std::string_view, 3> kTimeOutText;

}  // namespace story
