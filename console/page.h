// The screen's geometry, its pixel pages and the 16-colour palette.
#pragma once

#include <array>
#include <cstdint>

namespace console {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;
inline constexpr int kColumns = kScreenWidth / kCellWidth;  // 80
inline constexpr int kRows = kScreenHeight / kCellHeight;   // 30
// Rows 1 to 29 scroll; row 30 lies below the scrolling area.
inline constexpr int kScrollRows = kRows - 1;

// One screen image: a palette index (0-15) per pixel, row by row from the top left.
using Page = std::array<std::uint8_t, kScreenWidth * kScreenHeight>;

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The standard VGA text-mode palette; index 7 is the game's grey, 0 its black.
inline constexpr std::array<Rgb, 16> kPalette = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

// A span of pixel rows [first, last); empty when first >= last.
struct RowSpan {
  int first = 0;
  int last = 0;
  bool empty() const { return first >= last; }
};

}  // namespace console
