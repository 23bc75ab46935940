// The text screen as a value: two pixel pages, the cursor, the colours and the wrap rule.
#pragma once

#include <array>
#include <cstdint>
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
  // The text rows of page 0 that printing, clearing, scrolling or a page copy wrote since the
  // last call. Conservative: a row may be listed although its pixels came out the same (a
  // text printed again over itself), but a row not listed is as it was.
  TextRows TakeChanged();

 private:
  // Each text row of each page carries a stamp, new whenever the row is written and carried
  // along when it is copied or scrolled: two rows with the same stamp hold the same pixels.
  // A page copy copies, and lists as changed, only the rows whose stamps differ; at the
  // prompt, where every pass puts the saved page back, that is the row or two the pass before
  // drew on, not the whole page.
  using Stamps = std::array<std::uint64_t, kRows>;

  void PutCharacter(char c);
  void LineEnd();
  void Touch(int row);  // text row 0-29 of page 0 written
  void TouchAll();
  Page& PageFor(int number);

  std::unique_ptr<Page> pages_[2];
  Stamps stamps_[2]{};
  std::uint64_t nextStamp_ = 0;
  int row_ = 1;
  int column_ = 1;
  bool wrapPending_ = false;
  std::uint8_t foreground_ = 7;
  std::uint8_t background_ = 0;
  TextRows changed_;
};

}  // namespace console
