// The opening story and the title box.
#pragma once

#include "console/console.h"

namespace engine {

// Prints the opening story and returns once a key has been read; a key already waiting ends
// it at once.
void ShowOpeningStory(console::Console& console);

// Rows 1 to 13 of the turn screen.
void ShowTitleBox(console::Console& console);

}  // namespace engine
