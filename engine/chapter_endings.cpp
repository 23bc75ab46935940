// The chapter endings, told from the story's endings.
#include "chapter_endings.h"

#include "story/endings.h"
#include "turn_loop.h"

namespace engine {

namespace {

bool Applies(const story::ChapterEnding& ending, const GameState& state, std::string_view command) {
  return command == ending.word && state.location == ending.location;
}

[[noreturn]] void TellEnding(console::Console& console, const story::ChapterEnding& ending) {
  console.SetColor(7, 0);
  console.ClearScreen();
  for (std::string_view line : ending.lines) console.PrintText(line, true);
  // Keys still waiting are not thrown away first: the keys of the command itself usually are,
  // so the end message follows at once.
  PollReadKey(console);
  console.EndProgram();
}

}  // namespace

bool TryChapterEnding(console::Console& console, const GameState& state, std::string_view command) {
  if (Applies(story::kHotelEnding, state, command)) {
    console.ClearScreen();
    HotelEnding(console);
  }
  if (Applies(story::kCarEnding, state, command)) {
    console.ClearScreen();
    CarEnding(console);
  }
  return false;
}

void HotelEnding(console::Console& console) { TellEnding(console, story::kHotelEnding); }

void CarEnding(console::Console& console) { TellEnding(console, story::kCarEnding); }

}  // namespace engine
