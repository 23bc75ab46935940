// Where the Windows window opens and comes back to from full screen, for screens of every size.
#include "console/win32/window_placement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace console {

void PrintTo(const Area& area, std::ostream* out) {
  *out << "(" << area.left << ", " << area.top << ") to (" << area.right << ", " << area.bottom
       << ")";
}

namespace {

// The frame of a plain window at 100 % (border and title bar); twice that at 200 %.
constexpr int kFrameWidth = 16, kFrameHeight = 39;

bool Whole(const Area& window, const Area& work) {
  return window.left >= work.left && window.top >= work.top && window.right <= work.right &&
         window.bottom <= work.bottom;
}

TEST(OpeningScale, TheLargestWholeNumberTheWorkAreaHolds) {
  struct Case {
    Area work;
    int frameWidth, frameHeight, scale;
  };
  const Case cases[] = {
      {{0, 0, 1920, 1040}, kFrameWidth, kFrameHeight, 2},  // 1920 x 1080 at 100 %, task bar
      {{0, 0, 1280, 984}, kFrameWidth, kFrameHeight, 1},   // 2 x is 1296 wide with the frame
      {{0, 0, 2560, 1400}, kFrameWidth, kFrameHeight, 2},
      {{0, 0, 3840, 2080}, 2 * kFrameWidth, 2 * kFrameHeight, 4},  // 4K at 200 %
      {{0, 0, 800, 560}, kFrameWidth, kFrameHeight, 1},
      {{0, 0, 600, 400}, kFrameWidth, kFrameHeight, 1},      // smaller than the screen: still 1 x
      {{-1920, 40, 0, 1080}, kFrameWidth, kFrameHeight, 2},  // left of the main one, bar on top
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LargestScale(c.work, c.frameWidth, c.frameHeight), c.scale)
        << c.work.Width() << " x " << c.work.Height();
  }
}

TEST(Placement, OpensCentredInTheWorkAreaAndNeverAboveIt) {
  EXPECT_EQ(Centred({0, 40, 1920, 1080}, 1296, 999), (Area{312, 60, 1608, 1059}));
  EXPECT_EQ(Centred({-1280, 0, 0, 984}, 656, 519), (Area{-968, 232, -312, 751}));
  // Larger than the work area: its title bar stays in reach at the top left.
  EXPECT_EQ(Centred({0, 0, 600, 400}, 656, 519), (Area{0, 0, 656, 519}));
}

TEST(Placement, BackFromFullScreenWholeInTheWorkAreaAsItIsNow) {
  const Area large{0, 0, 1920, 1040};
  const Area small{0, 0, 800, 560};  // 800 x 600 with the task bar
  const Area opened = Centred(large, 1296, 999);
  struct Case {
    const char* what;
    Area before, work;
    Area back;
  };
  const Case cases[] = {
      {"nothing changed: where it was", opened, large, opened},
      {"moved by the player, still whole: where it was",
       {10, 20, 1306, 1019},
       large,
       {10, 20, 1306, 1019}},
      {"the display mode shrank: opening size for it, centred", opened, small, {72, 20, 728, 539}},
      {"its size still fits, its place does not: centred at its size",
       {700, 600, 1356, 1119},
       {0, 0, 1280, 984},
       {312, 232, 968, 751}},
      {"its monitor went: onto the one left",
       {2000, 100, 2656, 619},
       {0, 0, 1280, 984},
       {312, 232, 968, 751}},
  };
  for (const Case& c : cases) {
    const Area back = Returned(c.before, c.work, 656, 519);
    EXPECT_EQ(back, c.back) << c.what;
    EXPECT_TRUE(Whole(back, c.work)) << c.what;
  }
}

}  // namespace
}  // namespace console
