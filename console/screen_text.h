// The text a page shows, taken from its cells for what a screen reader is given.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "page.h"

namespace console {

// The rows of a page as text. Cells that show no printable character read as spaces: a
// reader gives words, not pictures.
class ScreenText {
 public:
  // Takes the text of the rows `rows` of `page`; the others stay as they were.
  void Update(const Page& page, TextRows rows);
  // Row 1-30, trailing spaces removed.
  const std::string& Row(int row) const { return rows_[static_cast<std::size_t>(row - 1)]; }
  // All 30 rows, from the top; valid until the next Update.
  std::array<std::string_view, kRows> Views() const {
    std::array<std::string_view, kRows> views;
    for (std::size_t i = 0; i < views.size(); ++i) views[i] = rows_[i];
    return views;
  }

 private:
  std::array<std::string, kRows> rows_;
};

}  // namespace console
