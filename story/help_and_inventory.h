// The texts of the help and inventory screens, and the hint that points to help.
#pragma once

#include <array>
#include <string_view>

namespace story {

// The hint in row 18 of every turn screen.
extern const std::string_view kHelpHint;

// The whole help screen. It names USE, TAKE, DRINK and UNLOCK, which this chapter does not
// answer.
extern const std::array<std::string_view, 13> kHelpScreen;

// The inventory screen: the heading, the note's line while it is carried, then the footer.
extern const std::array<std::string_view, 2> kInventoryHeading;
extern const std::string_view kInventoryNote;
extern const std::array<std::string_view, 2> kInventoryFooter;

}  // namespace story
