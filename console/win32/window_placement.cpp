// The Windows window's placement rules.
#include "window_placement.h"

#include <algorithm>

#include "console/opening_scale.h"

namespace console {

// Hands the work area's width and height on to the general LargestScale overload.
int LargestScale(const Area& work, int frameWidth, int frameHeight) {
  return LargestScale(work.Width(), work.Height(), frameWidth, frameHeight);
}

Area Centred(const Area& work, int width, int height) {
  // Work 0 to 1920 with width 1300 gives left 310. A window wider than the area stays at the
  // area's left edge.
  const int left = work.left + std::max(0, (work.Width() - width) / 2);
  const int top = work.top + std::max(0, (work.Height() - height) / 2);
  return {left, top, left + width, top + height};
}

Area Returned(const Area& before, const Area& work, int openingWidth, int openingHeight) {
  if (before.left >= work.left && before.top >= work.top && before.right <= work.right &&
      before.bottom <= work.bottom) {
    return before;
  }
  // The window is not whole in the work area but is no larger than it, so it keeps its size and is
  // only recentred.
  if (before.Width() <= work.Width() && before.Height() <= work.Height()) {
    return Centred(work, before.Width(), before.Height());
  }
  return Centred(work, openingWidth, openingHeight);
}

}  // namespace console
