// The help and inventory texts and the hint line.
#include "help_and_inventory.h"

namespace story {

constexpr std::string_view kHelpHint = "If you are stuck just type HELP.";

// The last row is the prompt that a key press answers.
constexpr std::array<std::string_view, 13> kHelpScreen = {
    "HERE ARE SOME BASIC COMMANDS THAT CAN BE USED IN THE GAME...",
    "",
    "NORTH, EAST ,SOUTH, AND WEST - MOVE TO AN AVAILABLE LOCATION",
    "EXAMINE (OBJECT)             - EXAMINE AN OBJECT",
    "USE (OBJECT)                 - USE AN OBJECT",
    "TAKE (OBJECT)                - TAKE OR MOVE AN OBJECT",
    "INVENTORY                    - VIEW YOUR INVENTORY",
    "DRINK                        - DRINK BEER",
    "UNLOCK                       - UNLOCK DOOR",
    "HELP                         - VIEW THIS SCREEN",
    "END                          - END GAME",
    "",
    "PRESS ANY KEY...",
};

// Rows 3 to 11 line their hyphens up in column 30.
static_assert([] {
  // Rows are counted from 1, so row 3 is kHelpScreen[2], the NORTH line: " - " begins at index 28,
  // so the hyphen sits at index 29, which is column 30.
  for (std::size_t row = 3; row <= 11; ++row) {
    if (kHelpScreen[row - 1].find(" - ") != 28) return false;
  }
  // The check runs at compile time, so a row that drifts out of line stops the build.
  return true;
}());

// The empty second entry leaves a blank row between the heading and the items.
constexpr std::array<std::string_view, 2> kInventoryHeading = {"INVENTORY...", ""};
constexpr std::string_view kInventoryNote = "A note written from your Mother.";
// The footer's empty row matches the heading's, so the item rows sit between two blank rows.
constexpr std::array<std::string_view, 2> kInventoryFooter = {"", "PRESS ANY KEY..."};

}  // namespace story
