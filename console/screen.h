// The text screen as a value: two pages of cells, the cursor, the colours and the wrap rule.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "page.h"

namespace console {

class Screen {
 public:
  Screen();

  // Page 0 black, page 1 gone, cursor at row 1, column 1, grey on black.
  void Reset();
  // Each colour 0-15; a value outside that range leaves that colour as it was.
  void SetColor(int foreground, int background);
  // Fills page 0 with the background colour; cursor to row 1, column 1.
  void Clear();
  // Prints `text` at the cursor. With `fit`, a text that would run past column 80 starts on
  // a new row (unless the cursor is in column 1). Characters are drawn as they are: the
  // screen has no control characters.
  void Print(std::string_view text, bool lineEnd, bool fit = true);
  // Row 1-30, column 1-80 (clamped into range); clears the wrap-pending flag.
  void MoveCursor(int row, int column);
  // Where the next character goes. While a wrap is pending that is column 1 of the next row
  // (at most 29), because the next text will begin with a line end.
  int CursorRow() const;
  int CursorColumn() const;
  // Copies the cells of page `source` to page `destination` (0 or 1); page 1 is made, black,
  // the first time it is used. Cursor and colours are not part of a page.
  void CopyPage(int source, int destination);
  // Fills a text row (1-30) with the background colour; the cursor does not move.
  void ClearRow(int row);

  const Page& Visible() const { return pages_[0]; }
  // The text rows of page 0 whose cells differ from what they were at the last call: all of
  // them at the first. A row written again as it was (the echo printed over itself, the saved
  // page put back over what it already shows) is not among them.
  TextRows TakeChanged();

 private:
  // Each text row of each page carries a stamp, new whenever the row is written and carried
  // along when it is copied or scrolled: two rows with the same stamp hold the same cells.
  // A page copy copies only the rows whose stamps differ, and TakeChanged compares the cells
  // of only the rows whose stamps moved: at the prompt, where every pass puts the saved page
  // back, that is the row or two the pass drew on, not the whole page.
  using Stamps = std::array<std::uint64_t, kRows>;

  void PutCharacter(char c);
  void LineEnd();
  void FillRow(int row);  // text row 0-29 of page 0, blank in the background colour
  void Touch(int row);    // text row 0-29 of page 0 written
  void TouchAll();
  Page& PageFor(int number);

  Page pages_[2]{};
  bool pageOneMade_ = false;
  Stamps stamps_[2]{};
  std::uint64_t nextStamp_ = 0;
  // Page 0 as the last TakeChanged left it, and its stamps then; valid once `taken_`.
  Page takenPage_{};
  Stamps takenStamps_{};
  bool taken_ = false;
  int row_ = 1;
  int column_ = 1;
  bool wrapPending_ = false;
  std::uint8_t foreground_ = 7;
  std::uint8_t background_ = 0;
};

}  // namespace console
