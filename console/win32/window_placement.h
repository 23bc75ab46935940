// Where the Windows window opens and where it comes back to: plain arithmetic on rectangles,
// without Windows, so that it is tested on any machine.
#pragma once

namespace console {

// A rectangle as Windows gives one: right and bottom are one past the last pixel.
struct Area {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  friend bool operator==(const Area&, const Area&) = default;
};

// The largest whole-number scale of the 640 x 480 screen whose window, with `frameWidth` and
// `frameHeight` of frame around it, fits the work area; at least 1.
int LargestScale(const Area& work, int frameWidth, int frameHeight);

// A window of that size centred in the work area; one larger than the work area is kept at
// its top left, so the title bar is never above it.
Area Centred(const Area& work, int width, int height);

// Where the window goes back to from full screen: where it was, if that is still whole in the
// work area; otherwise centred, at its old size if that fits, else at the opening size (the
// display mode shrank meanwhile, or the monitor went).
Area Returned(const Area& before, const Area& work, int openingWidth, int openingHeight);

}  // namespace console
