// What the note says and what the demon looks like, and where each can be looked at.
#include "objects.h"

#include "locations.h"

namespace story {

namespace {

constexpr std::array<std::string_view, 2> kReadNote = {
    "It reads. -At night it feeds. In the day it sleeps. It crosses",
    "into our world and must be stopped.",
};

// Five rows shown only at HotelFront.
constexpr std::array<std::string_view, 5> kExamineDemon = {
    "Standing before you, the beast lets out a blood thirsty scream and",
    "before your eye's, it's flesh begins to split like that of an old",
    "pair of pants left to the elements. The wings are gone and now it",
    "it stands on all fours. It's eye's are glowing read and sticks it's",
    "tongue out like a hungry dog.",
};

constexpr std::array<std::string_view, 1> kExamineNote = {
    "It's written by your mom. The letter head reads -Wayne, Alberta-.",
};

}  // namespace

// READ NOTE needs nothing, so it answers anywhere, even with no note carried, while EXAMINE NOTE
// needs the note. EXAMINE DEMON needs HotelFront, 9. The 0 in the other two entries lies outside
// the numbers 1 to 9 and is not read.
constexpr std::array<ObjectCommand, 3> kObjectCommands = {{
    {"READ NOTE", Needs::kNothing, 0, kReadNote},
    {"EXAMINE DEMON", Needs::kLocation, HotelFront, kExamineDemon},
    {"EXAMINE NOTE", Needs::kNote, 0, kExamineNote},
}};

}  // namespace story
