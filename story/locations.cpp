// The hamlet's map: what each location says and where each direction leads from it.
#include "locations.h"

namespace story {

namespace {

// Each description lives in this unnamed namespace, and kLocations reaches it only through a span.
constexpr std::array<std::string_view, 4> kCarStreet = {
    "The night seems to be stretching out for eternity. Everything",
    "around is silent. Not a soul can be seen nor a sound can be",
    "heard. You wonder, just where this creature is and when will",
    "it return? Behind you is your car.",
};

constexpr std::array<std::string_view, 2> kStreetLight = {
    "The silence is almost deafening. A lone street light gives",
    "off a halo of safety.",
};

// HamletCentre is the only location with four exits, and the rule tables below hold one move from
// it in each direction.
constexpr std::array<std::string_view, 2> kHamletCentre = {
    "You are standing in the centre of the Hamlet. To the WEST there's",
    "a playground. To the EAST, is the HOTEL. To the SOUTH...a dead end.",
};

constexpr std::array<std::string_view, 4> kPlayground = {
    "You are standing in what can only be described as the most",
    "fearful place on the planet. Everything is covered in a thin",
    "layer of rust. The creepy grins from the overly large clown",
    "heads, gives you the feeling of dread.",
};

constexpr std::array<std::string_view, 3> kRavineLedge = {
    "You are standing at the ledge of a ravine. A rusted chainlink fence",
    "stretches out into the darkness. Looking below, you see a dried out",
    "river bed.",
};

constexpr std::array<std::string_view, 2> kDirtRoad = {
    "You are walking down a single lane dirt road. The odd house built",
    "after the war decorates the barren landscape of this place.",
};

// DirtRoad lies to the north and HotelApproach to the east, matching this location's exits text,
// NORTH OR EAST.
constexpr std::array<std::string_view, 2> kDistantScream = {
    "In the distance...you hear the scream of an old man. Followed by",
    "by sevre gunshots that race through the night air.",
};

constexpr std::array<std::string_view, 2> kHotelApproach = {
    "With every step you take closer towards the hotel. A silence comes",
    "over the landscape.",
};

// HotelFront, 9, is where the hotel ending and EXAMINE DEMON apply.
constexpr std::array<std::string_view, 3> kHotelFront = {
    "You are standing before the Rosedeer Hotel. The smell of death lingers",
    "in the air. You notice the front door is open and the faint sounds of",
    "someone crying is heard. Flying within the night sky lurks the Demon.",
};

// Each MoveRule is one-way. North from RavineLedge (5) reaches HamletCentre (3), and the way back
// is the separate South rule {3, 5}.
constexpr std::array<MoveRule, 3> kNorth = {{
    {RavineLedge, HamletCentre},
    {HamletCentre, StreetLight},
    {DistantScream, DirtRoad},
}};

// A location with no East rule here, such as CarStreet, Playground's neighbour RavineLedge,
// DirtRoad or HotelFront, finds nothing in this table.
constexpr std::array<MoveRule, 5> kEast = {{
    {StreetLight, CarStreet},
    {Playground, HamletCentre},
    {HamletCentre, DirtRoad},
    {DistantScream, HotelApproach},
    {HotelApproach, HotelFront},
}};

constexpr std::array<MoveRule, 3> kSouth = {{
    {StreetLight, HamletCentre},
    {HamletCentre, RavineLedge},
    {DirtRoad, DistantScream},
}};

constexpr std::array<MoveRule, 5> kWest = {{
    {CarStreet, StreetLight},
    {DirtRoad, HamletCentre},
    {HamletCentre, Playground},
    {HotelFront, HotelApproach},
    {HotelApproach, DistantScream},
}};

}  // namespace

// Entry 0 is value-initialised, with an empty name, exits text and span, so numbers 1 to 9 index
// directly. The exits text is searched for direction words: StreetLight's "EAST OR SOUTH" matches
// its two rules, East to CarStreet and South to HamletCentre.
constexpr std::array<Location, 10> kLocations = {{
    {},
    {"CarStreet", "WEST", kCarStreet},
    {"StreetLight", "EAST OR SOUTH", kStreetLight},
    {"HamletCentre", "NORTH, SOUTH, EAST, OR WEST", kHamletCentre},
    {"Playground", "EAST", kPlayground},
    {"RavineLedge", "NORTH", kRavineLedge},
    {"DirtRoad", "WEST OR SOUTH", kDirtRoad},
    {"DistantScream", "NORTH OR EAST", kDistantScream},
    {"HotelApproach", "EAST OR WEST", kHotelApproach},
    {"HotelFront", "WEST", kHotelFront},
}};

// Every description line fits one screen row with room to spare, so none ever wraps.
static_assert([] {
  // Entry 0's empty span adds nothing to the loop, so all nine descriptions are measured at
  // compile time.
  for (const Location& location : kLocations) {
    for (std::string_view line : location.description) {
      if (line.size() > 70) return false;
    }
  }
  return true;
}());

// Each group's three words are alternatives for one direction, so N, NORTH and GO NORTH all try
// the same kNorth rules.
constexpr std::array<MoveGroup, 4> moveRules = {{
    {"North", {"GO NORTH", "NORTH", "N"}, kNorth},
    {"East", {"GO EAST", "EAST", "E"}, kEast},
    {"South", {"GO SOUTH", "SOUTH", "S"}, kSouth},
    {"West", {"GO WEST", "WEST", "W"}, kWest},
}};

}  // namespace story
