// Cells to characters: each cell's foreground pixels packed into a glyph and looked up.
#include "screen_text.h"

#include <algorithm>
#include <cstdint>

#include "console/font.h"

namespace console {

namespace {

struct Packed {
  unsigned long long top = 0, bottom = 0;
};

// Packs a glyph's 16 pixel rows into two 64-bit words, rows 0-7 in `top` and 8-15 in `bottom`, the
// first row of each in the highest byte, so two glyphs are equal exactly when both words are.
Packed Pack(const Glyph& glyph) {
  Packed packed;
  for (int y = 0; y < 8; ++y) packed.top = packed.top << 8 | glyph[static_cast<std::size_t>(y)];
  for (int y = 8; y < 16; ++y) {
    packed.bottom = packed.bottom << 8 | glyph[static_cast<std::size_t>(y)];
  }
  return packed;
}

}  // namespace

// One entry per printable ASCII character, 32 to 126, at index c - 32, so that a cell's pattern
// can be matched back to its character.
ScreenText::ScreenText() {
  for (int c = 32; c < 127; ++c) {
    const Packed packed = Pack(GlyphFor(static_cast<char>(c)));
    glyphs_[static_cast<std::size_t>(c - 32)] = {packed.top, packed.bottom, static_cast<char>(c)};
  }
}

void ScreenText::Update(const Page& page, RowSpan changed) {
  if (changed.empty()) return;
  // `changed` counts pixel rows with `last` excluded; for example, with cells 16 pixels high,
  // pixels 16 to 40 give text rows 2 and 3.
  const int first = changed.first / kCellHeight + 1;
  const int last = (changed.last - 1) / kCellHeight + 1;
  for (int row = first; row <= last; ++row) {
    rows_[static_cast<std::size_t>(row - 1)] = DecodeRow(page, row);
  }
}

std::string ScreenText::DecodeRow(const Page& page, int row) const {
  std::string text(kColumns, ' ');
  const std::uint8_t* top =
      page.data() + static_cast<std::size_t>(row - 1) * kCellHeight * kScreenWidth;
  for (int column = 0; column < kColumns; ++column) {
    const std::uint8_t* cell = top + column * kCellWidth;
    // The background is the colour of the cell's top left pixel, which no glyph sets.
    const std::uint8_t background = cell[0];
    Glyph glyph{};
    bool blank = true;
    for (int y = 0; y < kCellHeight; ++y) {
      std::uint8_t bits = 0;
      // The leftmost pixel ends in the highest bit, as in the font's glyphs; a pixel counts as set
      // when it differs from the background.
      for (int x = 0; x < kCellWidth; ++x) {
        bits = static_cast<std::uint8_t>(bits << 1 | (cell[y * kScreenWidth + x] != background));
      }
      glyph[static_cast<std::size_t>(y)] = bits;
      blank = blank && bits == 0;
    }
    if (blank) continue;
    const Packed packed = Pack(glyph);
    // A pattern not in the table leaves the cell a space.
    const auto found = std::find_if(glyphs_.begin(), glyphs_.end(), [&](const Entry& entry) {
      return entry.top == packed.top && entry.bottom == packed.bottom;
    });
    if (found != glyphs_.end()) text[static_cast<std::size_t>(column)] = found->c;
  }
  // On an all-space row, npos + 1 wraps to 0 and the row becomes empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace console
