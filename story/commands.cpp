// The quit, help and inventory words.
#include "commands.h"

namespace story {

constexpr std::array<std::string_view, 4> kQuitWords = {"END", "QUIT", "EXIT", "Q"};
constexpr std::array<std::string_view, 2> kHelpWords = {"HELP", "H"};
constexpr std::array<std::string_view, 4> kInventoryWords = {"INVENTORY", "INV", "ITEMS", "I"};

}  // namespace story
