// The texts of the hotel, car and time-out endings.
#include "endings.h"

#include "locations.h"

namespace story {

namespace {

// The rows of kHotelEnding, printed as stored; the empty entries put a blank row before and after
// the chapter line.
constexpr std::array<std::string_view, 6> kHotelLines = {
    "You enter the hotel and find yourself standing in what looks like",
    "another world. A step back in time. The lights are, a fire is growing",
    "in the fireplace, and you are greeted by an odd little man.",
    "",
    "End of Chapter 2.",
    "",
};

// Three rows for kCarEnding, shown only when ENTER CAR is typed at CarStreet, location 1.
constexpr std::array<std::string_view, 3> kCarLines = {
    "You lock the doors and panic. Within moments, you are dragged out of",
    "the car by an unseen being, and feasted upon by that demonic force...",
    "pity.",
};

}  // namespace

// Both endings share one shape: the command word, the one location where it counts and a span over
// the rows above.
constexpr ChapterEnding kHotelEnding = {"ENTER HOTEL", HotelFront, kHotelLines};
constexpr ChapterEnding kCarEnding = {"ENTER CAR", CarStreet, kCarLines};

// A plain array rather than a ChapterEnding, because the time-out needs no word or location.
constexpr std::array<std::string_view, 3> kTimeOutText = {
    "You took to long...everything is lost. Though, they do",
    "find your body months later in the woods. Nothing was",
    "left but the bones.",
};

}  // namespace story
