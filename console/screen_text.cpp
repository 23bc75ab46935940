// Cells to a reader's text: the printable characters of the code page's ASCII half.
#include "screen_text.h"

namespace console {

void ScreenText::Update(const Page& page, TextRows rows) {
  rows.ForEach([&](int row) {
    const Cell* cells = RowOf(page, row);
    std::string text(kColumns, ' ');
    for (int column = 0; column < kColumns; ++column) {
      const std::uint8_t code = cells[column].code;
      if (code > ' ' && code < 127)
        text[static_cast<std::size_t>(column)] = static_cast<char>(code);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    rows_[static_cast<std::size_t>(row)] = std::move(text);
  });
}

}  // namespace console
