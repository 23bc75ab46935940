// The text a page shows, taken from its cells for the page's live region.
#pragma once

#include <array>
#include <string>

#include "console/page.h"

namespace console {

// The rows of a page as text. Cells that show no printable character read as spaces: the
// live region gives words, not pictures.
class ScreenText {
 public:
  // Takes the text of the rows `rows` of `page`; the others stay as they were.
  void Update(const Page& page, TextRows rows);
  // Row 1-30, trailing spaces removed.
  const std::string& Row(int row) const { return rows_[static_cast<std::size_t>(row - 1)]; }

 private:
  std::array<std::string, kRows> rows_;
};

}  // namespace console
