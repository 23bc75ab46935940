// The text a page shows, read back from its pixels for the page's live region.
#pragma once

#include <array>
#include <string>

#include "console/page.h"

namespace console {

// Reads the rows of a page as text by matching each cell against the font. Cells that match
// no printable character read as spaces: the live region gives words, not pictures.
class ScreenText {
 public:
  ScreenText();
  // Decodes the rows that hold pixel rows [changed.first, changed.last) of `page`.
  void Update(const Page& page, RowSpan changed);
  // Row 1-30, trailing spaces removed.
  const std::string& Row(int row) const { return rows_[static_cast<std::size_t>(row - 1)]; }

 private:
  std::string DecodeRow(const Page& page, int row) const;

  // Glyph of each printable character, by the glyph's 16 row bytes taken as two words.
  struct Entry {
    unsigned long long top, bottom;
    char c;
  };
  std::array<Entry, 95> glyphs_;
  std::array<std::string, kRows> rows_;
};

}  // namespace console
