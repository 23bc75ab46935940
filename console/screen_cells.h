// The screen as cells: a character and two colours each, read back off the pixels. The
// terminal shows them, and the web page reads their text out.
#pragma once

#include <array>
#include <cstdint>

#include "console/page.h"

namespace console {

struct Cell {
  std::uint8_t code = ' ';  // the character, in the font's code page
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The 80 x 30 cells, row by row from the top left.
using Cells = std::array<Cell, kColumns * kRows>;

// Reads cells back from pages. Every cell the console draws is one glyph of the font in two
// colours, so a cell's pattern is looked up whole; the table of patterns is built once. The
// reader keeps the pixels it last read, so a frame costs the reading of its changed cells
// only: at the prompt, the countdown's few digits.
class CellReader {
 public:
  CellReader();
  // Brings the cells of the text rows that `changed` (pixel rows) touches up to `page`; the
  // cells outside them, and all cells whose pixels are those last read, stay as they are:
  // `cells` are the ones this reader brought up to date before.
  void Read(const Page& page, RowSpan changed, Cells& cells);
  // One cell, row and column from 0. A cell of more than two colours, or of a pattern the
  // font lacks, shows as the font's nearest thing to a mark of doubt: '?'.
  Cell ReadCell(const Page& page, int row, int column) const;

 private:
  // Open addressing on the 16-byte pattern; 512 slots hold the 256 glyphs loosely.
  static constexpr std::size_t kSlots = 512;
  struct Slot {
    std::array<std::uint8_t, kCellHeight> bits{};
    std::int16_t code = -1;  // -1: empty slot
  };
  int Find(const std::array<std::uint8_t, kCellHeight>& bits) const;
  std::array<Slot, kSlots> slots_{};
  Page last_{};            // the pixels of the cells as last read
  bool readOnce_ = false;  // every cell has been read once
};

}  // namespace console
