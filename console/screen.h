// The text screen as a value: two pixel pages, the cursor, the colours and the wrap rule.
#pragma once

#include <memory>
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
  // Copies the pixels of page `source` to page `destination` (0 or 1); page 1 is made, black,
  // the first time it is used. Cursor and colours are not part of a page.
  void CopyPage(int source, int destination);
  // Fills a text row (1-30) with the background colour; the cursor does not move.
  void ClearRow(int row);

  const Page& Visible() const { return *pages_[0]; }
  // Pixel rows of page 0 written since the last call. Conservative: a row may be listed
  // although its pixels came out the same.
  RowSpan TakeChanged();

 private:
  void PutCharacter(char c);
  void LineEnd();
  void MarkChanged(int firstPixelRow, int lastPixelRow);
  Page& PageFor(int number);

  std::unique_ptr<Page> pages_[2];
  int row_ = 1;
  int column_ = 1;
  bool wrapPending_ = false;
  std::uint8_t foreground_ = 7;
  std::uint8_t background_ = 0;
  RowSpan changed_;
};

}  // namespace console
