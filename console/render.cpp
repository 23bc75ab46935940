// Painting cells as pixels with the built-in font.
#include "render.h"

#include <cstring>

#include "font.h"

namespace console {

namespace {

// For each byte of a glyph, its eight pixels as all-ones (lit) or zero, the leftmost first:
// looked up whole, the eight pixels of a glyph's line are painted at once.
template <typename Pixel>
constexpr std::array<std::array<Pixel, kCellWidth>, 256> MakeMasks() {
  std::array<std::array<Pixel, kCellWidth>, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int x = 0; x < kCellWidth; ++x) {
      // Bit 0x80 is the leftmost pixel, so bits 0xA0 light x = 0 and x = 2; the cast keeps
      // ~Pixel{0} at the pixel's width after integer promotion.
      if ((bits & (0x80 >> x)) != 0) masks[bits][x] = static_cast<Pixel>(~Pixel{0});
    }
  }
  return masks;
}

template <typename Pixel>
constexpr auto kMasks = MakeMasks<Pixel>();

template <typename Pixel>
void Paint(const Page& page, TextRows rows, std::span<Pixel, kPixels> pixels,
           const std::array<Pixel, 16>& colours) {
  rows.ForEach([&](int row) {
    const Cell* cell = RowOf(page, row);
    // The top-left pixel of text row `row` lies row * 16 * 640 pixels in; row 2 starts at 20480.
    Pixel* origin = pixels.data() + static_cast<std::size_t>(row) * kCellHeight * kScreenWidth;
    for (int column = 0; column < kColumns; ++column, ++cell, origin += kCellWidth) {
      const Glyph& glyph = kFont[cell->code];
      // Masking with 15 keeps any code in the cell within the 16 colours.
      const Pixel background = colours[cell->background & 15];
      // Where a mask is all ones, background ^ difference gives the foreground; where zero, the
      // background stays, with no branch per pixel.
      const Pixel difference = colours[cell->foreground & 15] ^ background;
      Pixel* line = origin;
      // Each glyph line is one whole screen row of pixels below the last.
      for (int y = 0; y < kCellHeight; ++y, line += kScreenWidth) {
        const std::array<Pixel, kCellWidth>& lit =
            kMasks<Pixel>[glyph[static_cast<std::size_t>(y)]];
        Pixel painted[kCellWidth];
        for (int x = 0; x < kCellWidth; ++x) {
          painted[x] = static_cast<Pixel>(background ^ (difference & lit[x]));
        }
        // The eight pixels are built first, then written in one copy.
        std::memcpy(line, painted, sizeof painted);
      }
    }
  });
}

}  // namespace

void PaintRows(const Page& page, TextRows rows, std::span<std::uint8_t, kPixels> pixels,
               const std::array<std::uint8_t, 16>& colours) {
  Paint(page, rows, pixels, colours);
}

void PaintRows(const Page& page, TextRows rows, std::span<std::uint32_t, kPixels> pixels,
               const std::array<std::uint32_t, 16>& colours) {
  Paint(page, rows, pixels, colours);
}

std::array<std::uint32_t, 16> RgbaWords() {
  std::array<std::uint32_t, 16> words{};
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    const std::uint8_t bytes[4] = {kPalette[i].r, kPalette[i].g, kPalette[i].b, 255};
    // Copied byte by byte, each word holds r, g, b, 255 in memory order, whatever the machine's
    // byte order.
    std::memcpy(&words[i], bytes, sizeof bytes);
  }
  return words;
}

PixelPage Render(const Page& page) {
  PixelPage pixels{};
  // Every text row is painted, so each pixel of the page is set.
  PaintRows(page, TextRows::All(), pixels, kPaletteIndices);
  return pixels;
}

}  // namespace console
