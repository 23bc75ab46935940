// The opening story and the title box, word for word as the player reads them.
#include "opening.h"

namespace story {

constexpr std::array<std::string_view, 12> kOpeningStory = {
    "",
    "",
    "Hours have passed, since you've fled the confines of the parking lot. You",
    "being to afraid to stop, the fear of that beast. It's been crying, scratching",
    "upon the thin layer of steel that seperates you from the outside world...",
    "All is silent now, all is dead now, and all that is known is survival...Your",
    "car runs out of gas and you are standing in the middle of a street. Located",
    "within a small hamlet, in the crossroads between the living and the dead.",
    "In the dead of night you reach the small hamlet of Wayne, you don't know why",
    "but you felt the need to be here. The last thing you heard from your mom was",
    "that she was here. So now it begins.",
    "",
};

namespace {
// The box is drawn in blanks: rows of spaces that show as empty screen, 74 wide.
constexpr std::string_view kBlankRow =
    "                                                                          ";
}  // namespace

constexpr std::array<std::string_view, 13> kTitleBox = {
    "",         // 1
    "",         // 2: the countdown's row
    kBlankRow,  // 3
    kBlankRow,  // 4
    kBlankRow,  // 5
    "                        Gravenhold - Chapter 2                      ",
    kBlankRow,  // 7
    "                                 Written by                               ",
    kBlankRow,  // 9
    "                                 the G. devs",
    "",  // 11
    "                             (c)2026 Gravenhold",
    "",  // 13
};

// The credit rows keep the box's layout: caption and name from column 34, notice from 30.
static_assert(kBlankRow.size() == 74);
static_assert(kTitleBox[5].size() == 68);
static_assert(kTitleBox[7].size() == 74 && kTitleBox[7].find_first_not_of(' ') == 33 &&
              kTitleBox[7].find_last_not_of(' ') == 42);
static_assert(kTitleBox[9].size() == 44 && kTitleBox[9].find_first_not_of(' ') == 33);
static_assert(kTitleBox[11].size() == 47 && kTitleBox[11].find_first_not_of(' ') == 29);

}  // namespace story
