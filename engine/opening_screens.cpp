// The opening story and the title box, printed from the story's rows.
#include "opening_screens.h"

#include "story/opening.h"
#include "turn_loop.h"

namespace engine {

void ShowOpeningStory(console::Console& console) {
  for (std::string_view row : story::kOpeningStory) console.PrintText(row, true);
  PollReadKey(console);
}

void ShowTitleBox(console::Console& console) {
  for (std::string_view row : story::kTitleBox) console.PrintText(row, true);
}

}  // namespace engine
