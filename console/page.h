// The screen's geometry, its pages of cells and the 16-colour palette.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace console {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;
inline constexpr int kColumns = kScreenWidth / kCellWidth;  // 80
inline constexpr int kRows = kScreenHeight / kCellHeight;   // 30
// Rows 1 to 29 scroll; row 30 lies below the scrolling area.
inline constexpr int kScrollRows = kRows - 1;

// A cell of the screen: row 1-30, column 1-80 (81 for the place after column 80).
struct ScreenPosition {
  int row = 1;
  int column = 1;

  friend bool operator==(const ScreenPosition&, const ScreenPosition&) = default;
};

// One character cell: a character of the font (code page 437) in two palette colours (0-15).
struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};
// Rows of cells are compared and copied as plain bytes.
static_assert(sizeof(Cell) == 3 && std::has_unique_object_representations_v<Cell>);

// One page of the screen: 30 rows of 80 cells, row by row from the top left. What it looks
// like in pixels is one rendering of it (render.h).
using Page = std::array<Cell, kColumns * kRows>;

// The first cell of text row `row` (0-29).
inline const Cell* RowOf(const Page& page, int row) {
  return page.data() + static_cast<std::size_t>(row) * kColumns;
}
inline Cell* RowOf(Page& page, int row) {
  return page.data() + static_cast<std::size_t>(row) * kColumns;
}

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

// A set of the screen's text rows (0 to 29 here, from the top): the rows a frame changed.
// A pass may change a clock's row and a typed line's, far apart; as a set, the rows between
// them are neither compared, converted nor sent.
class TextRows {
 public:
  static constexpr TextRows All() { return TextRows((1U << kRows) - 1); }
  constexpr TextRows() = default;

  constexpr void Add(int row) { bits_ |= 1U << row; }
  constexpr bool Has(int row) const { return ((bits_ >> row) & 1U) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr TextRows& operator|=(TextRows other) {
    bits_ |= other.bits_;
    return *this;
  }
  friend bool operator==(TextRows, TextRows) = default;

  // Calls `each(row)` with every text row of the set (0-29), top to bottom.
  template <typename Each>
  void ForEach(Each each) const {
    for (std::uint32_t left = bits_; left != 0; left &= left - 1) each(std::countr_zero(left));
  }

  // The pixel rows from the first row of the set to the end of its last (empty if none).
  constexpr RowSpan Bounds() const {
    if (bits_ == 0) return {};
    return {std::countr_zero(bits_) * kCellHeight, (32 - std::countl_zero(bits_)) * kCellHeight};
  }
  // Calls `each(RowSpan)` with the pixel rows of every run of adjacent rows, top to bottom.
  template <typename Each>
  void ForEachSpan(Each each) const {
    for (std::uint32_t left = bits_; left != 0;) {
      const int top = std::countr_zero(left);
      const int run = std::countr_one(left >> top);
      each(RowSpan{top * kCellHeight, (top + run) * kCellHeight});
      left &= ~0U << (top + run);  // top + run <= 30: the shift stays in range
    }
  }

 private:
  constexpr explicit TextRows(std::uint32_t bits) : bits_(bits) {}
  std::uint32_t bits_ = 0;  // bit r: text row r
};

// Copies the text rows `rows` of `from` into `to`.
inline void CopyRows(const Page& from, Page& to, TextRows rows) {
  rows.ForEach([&](int row) { std::copy_n(RowOf(from, row), kColumns, RowOf(to, row)); });
}

}  // namespace console
