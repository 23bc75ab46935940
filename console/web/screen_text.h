// The text a page shows, read back from its pixels for the page's live region.
#pragma once

#include <array>
#include <string>

#include "console/page.h"
#include "console/screen_cells.h"

namespace console {

// Reads the rows of a page as text through the console's cell reader. Cells that show no
// printable character read as spaces: the live region gives words, not pictures.
class ScreenText {
 public:
  // Decodes the rows that hold pixel rows [changed.first, changed.last) of `page`.
  void Update(const Page& page, RowSpan changed);
  // Row 1-30, trailing spaces removed.
  const std::string& Row(int row) const { return rows_[static_cast<std::size_t>(row - 1)]; }

 private:
  CellReader reader_;
  Cells cells_{};
  std::array<std::string, kRows> rows_;
};

}  // namespace console
