// The scale a window of the screen opens at on a desktop: the same rule for every window host.
#pragma once

#include <algorithm>

#include "page.h"

namespace console {

// The largest whole-number scale of the 640 x 480 screen whose window, with `frameWidth` and
// `frameHeight` of frame around it, fits a work area of `workWidth` x `workHeight`; at least 1.
inline int LargestScale(int workWidth, int workHeight, int frameWidth, int frameHeight) {
  const int across = (workWidth - frameWidth) / kScreenWidth;
  const int down = (workHeight - frameHeight) / kScreenHeight;
  return std::max(1, std::min(across, down));
}

}  // namespace console
