// The icons the game's window carries, made by the build from app/desktop/gravenhold.xpm.
#pragma once

#include <cstdint>
#include <span>

namespace app {

// In _NET_WM_ICON's layout: for each size its width, its height, then its 0xAARRGGBB pixels.
std::span<const std::uint32_t> WindowIcon();

}  // namespace app
