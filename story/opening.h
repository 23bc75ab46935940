// The two texts that frame the game: the opening story and the title box of every turn screen.
#pragma once

#include <array>
#include <string_view>

namespace story {

// The twelve rows shown once before the clock starts, each printed with a line end.
extern const std::array<std::string_view, 12> kOpeningStory;

// Rows 1 to 13 of every turn screen, each printed with a line end. Row 2 stays empty because
// the command editor draws the countdown there.
extern const std::array<std::string_view, 13> kTitleBox;

}  // namespace story
