// The words of the commands the turn loop answers itself: quit, help and inventory.
#pragma once

#include <array>
#include <string_view>

namespace story {

// Each word is compared with the whole normalised command line.
extern const std::array<std::string_view, 4> kQuitWords;
extern const std::array<std::string_view, 2> kHelpWords;
extern const std::array<std::string_view, 4> kInventoryWords;

}  // namespace story
