// The commands about the two objects of the chapter: the mother's note and the demon.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace story {

// What must hold before an object command runs.
enum class Needs {
  kNothing,   // runs anywhere
  kLocation,  // only at `location`
  kNote,      // only while the player carries the note
};

struct ObjectCommand {
  std::string_view word;
  Needs needs;
  float location;  // read only when `needs` is kLocation
  std::span<const std::string_view> lines;
};

// In the order they are tried: READ NOTE, EXAMINE DEMON, EXAMINE NOTE.
extern const std::array<ObjectCommand, 3> kObjectCommands;

}  // namespace story
