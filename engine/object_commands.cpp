// Walking the story's table of object commands.
#include "object_commands.h"

#include "story/objects.h"
#include "turn_loop.h"

namespace engine {

namespace {

// The condition an object command needs: none, the player standing at its location, or carrying
// the note (hasNote exactly 1).
bool Holds(const story::ObjectCommand& object, const GameState& state) {
  switch (object.needs) {
    case story::Needs::kNothing:
      return true;
    case story::Needs::kLocation:
      return state.location == object.location;
    case story::Needs::kNote:
      return state.hasNote == 1;
  }
  // Only a needs value outside the three cases reaches here, and such a command never applies.
  return false;
}

}  // namespace

bool TryObjectCommand(console::Console& console, const GameState& state, std::string_view command) {
  // Table order decides: the first entry whose word matches and whose condition holds is shown,
  // and no later entry is tried.
  for (const story::ObjectCommand& object : story::kObjectCommands) {
    if (command != object.word || !Holds(object, state)) continue;
    console.ClearScreen();
    for (std::string_view line : object.lines) console.PrintText(line, true);
    WaitAnyKey(console);
    return true;
  }
  return false;
}

}  // namespace engine
