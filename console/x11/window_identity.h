// The class and icon a program gives its window, for the desktop.
#pragma once

#include <cstdint>
#include <span>

namespace console {

// How task bars and window switchers know the window: the class (WM_CLASS) that a program's
// desktop entry names in StartupWMClass, and the icon the window carries (_NET_WM_ICON).
// Whatever is left empty is not set.
struct WindowIdentity {
  const char* instance = nullptr;  // WM_CLASS's first part, by custom the program's name
  const char* className = nullptr;
  // The icon in _NET_WM_ICON's layout: for each size its width, its height, then width x
  // height pixels as 0xAARRGGBB, row by row from the top.
  std::span<const std::uint32_t> icon;
};

}  // namespace console
