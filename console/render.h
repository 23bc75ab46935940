// Pixels as one rendering of the screen's cells: each cell its glyph of the font in its colours.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "page.h"

namespace console {

inline constexpr std::size_t kPixels = static_cast<std::size_t>(kScreenWidth) * kScreenHeight;

// A 640 x 480 image, one palette index (0-15) a pixel, row by row from the top left.
using PixelPage = std::array<std::uint8_t, kPixels>;

// Paints the text rows `rows` of `page` into `pixels`, a 640 x 480 image row by row from the
// top left, each pixel `colours` of its palette index; all other pixels stay as they were. A
// host that keeps one image and paints each frame's changed rows into it holds what painting
// the whole page would give. For an image of palette indices, and one of 32-bit words.
void PaintRows(const Page& page, TextRows rows, std::span<std::uint8_t, kPixels> pixels,
               const std::array<std::uint8_t, 16>& colours);
void PaintRows(const Page& page, TextRows rows, std::span<std::uint32_t, kPixels> pixels,
               const std::array<std::uint32_t, 16>& colours);

// Each palette index as itself, for an image of palette indices.
inline constexpr std::array<std::uint8_t, 16> kPaletteIndices = {0, 1, 2,  3,  4,  5,  6,  7,
                                                                 8, 9, 10, 11, 12, 13, 14, 15};

// The palette as 32-bit words whose bytes in memory are red, green, blue and 255: the order
// of an RGBA texture and of the canvas's image data.
std::array<std::uint32_t, 16> RgbaWords();

// The whole of `page` as palette indices.
PixelPage Render(const Page& page);

}  // namespace console
