// Printing, wrapping and scrolling on the 80 x 30 text screen.
#include "screen.h"

#include <algorithm>
#include <cstring>

namespace console {

Screen::Screen() { Reset(); }

// Clearing pageOneMade_ makes the next use of page 1 blank it again with fresh stamps. TouchAll
// gives every row a new stamp, so the next TakeChanged compares each row and the next page copy
// rewrites each one.
void Screen::Reset() {
  pages_[0].fill(Cell{});
  pageOneMade_ = false;
  foreground_ = 7;
  background_ = 0;
  row_ = 1;
  column_ = 1;
  wrapPending_ = false;
  TouchAll();
}

void Screen::SetColor(int foreground, int background) {
  if (foreground >= 0 && foreground < 16) foreground_ = static_cast<std::uint8_t>(foreground);
  if (background >= 0 && background < 16) background_ = static_cast<std::uint8_t>(background);
}

void Screen::Clear() {
  pages_[0].fill(Cell{' ', foreground_, background_});
  TouchAll();
  row_ = 1;
  column_ = 1;
  wrapPending_ = false;
}

void Screen::Print(std::string_view text, bool lineEnd, bool fit) {
  if (!text.empty()) {
    // Only a non-empty text carries out a line end left pending at column 80, so an empty print
    // leaves the cursor still waiting.
    if (wrapPending_) {
      LineEnd();
    } else if (fit && column_ != 1 && column_ - 1 + static_cast<long>(text.size()) > kColumns) {
      LineEnd();
    }
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    PutCharacter(text[i]);
    if (column_ < kColumns) {
      ++column_;
      continue;
    }
    // Column 80 is filled: break the line now only if something follows; otherwise wait,
    // so an 80-character line with a line end takes one row.
    const bool more = i + 1 < text.size();
    if (more || lineEnd) {
      LineEnd();
      // Returning keeps the line end below from running a second time.
      if (!more) return;
    } else {
      // The column stays at 80; meanwhile CursorRow and CursorColumn report the start of the next
      // row.
      wrapPending_ = true;
    }
  }
  if (lineEnd) LineEnd();
}

void Screen::MoveCursor(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
  wrapPending_ = false;
}

// LineEnd from row 29 or 30 scrolls and leaves the cursor on row 29, hence the limit.
int Screen::CursorRow() const { return wrapPending_ ? std::min(row_ + 1, kScrollRows) : row_; }

int Screen::CursorColumn() const { return wrapPending_ ? 1 : column_; }

void Screen::CopyPage(int source, int destination) {
  if (source < 0 || source > 1 || destination < 0 || destination > 1) return;
  if (source == destination) return;
  const Page& from = PageFor(source);
  Page& to = PageFor(destination);
  for (int row = 0; row < kRows; ++row) {
    std::uint64_t& stamp = stamps_[destination][row];
    // Equal stamps mean equal cells, so the copy is skipped; taking the stamp along with the cells
    // lets a later copy back skip these rows too.
    if (stamp == stamps_[source][row]) continue;
    stamp = stamps_[source][row];
    std::copy_n(RowOf(from, row), kColumns, RowOf(to, row));
  }
}

void Screen::ClearRow(int row) {
  if (row < 1 || row > kRows) return;
  FillRow(row - 1);
  Touch(row - 1);
}

TextRows Screen::TakeChanged() {
  TextRows changed;
  for (int row = 0; row < kRows; ++row) {
    std::uint64_t& stamp = takenStamps_[row];
    // Before the first take every row counts as changed. Later an unmoved stamp skips the row, and
    // a moved one is checked cell by cell, so a row rewritten as it was is left out.
    if (taken_ && stamp == stamps_[0][row]) continue;
    stamp = stamps_[0][row];
    const Cell* now = RowOf(pages_[0], row);
    Cell* then = RowOf(takenPage_, row);
    if (taken_ && std::memcmp(now, then, kColumns * sizeof(Cell)) == 0) continue;
    std::copy_n(now, kColumns, then);
    changed.Add(row);
  }
  taken_ = true;
  return changed;
}

void Screen::PutCharacter(char c) {
  RowOf(pages_[0], row_ - 1)[column_ - 1] =
      Cell{static_cast<std::uint8_t>(c), foreground_, background_};
  Touch(row_ - 1);
}

void Screen::LineEnd() {
  wrapPending_ = false;
  column_ = 1;
  if (row_ < kScrollRows) {
    ++row_;
    return;
  }
  // Past row 29 (or from row 30): rows 2-29 move up one and row 29 is refilled.
  Page& page = pages_[0];
  // Row 30 lies outside the copied range and stays as it is.
  std::copy(RowOf(page, 1), RowOf(page, kScrollRows), RowOf(page, 0));
  FillRow(kScrollRows - 1);
  Stamps& stamps = stamps_[0];
  // The stamps move with their rows, so a scrolled row still matches its copy on page 1;
  // TakeChanged still checks it, since its stamp differs from the one taken for that position.
  std::copy(stamps.begin() + 1, stamps.begin() + kScrollRows, stamps.begin());
  Touch(kScrollRows - 1);
  row_ = kScrollRows;
}

void Screen::FillRow(int row) {
  std::fill_n(RowOf(pages_[0], row), kColumns, Cell{' ', foreground_, background_});
}

// Each write gets a stamp no row had before.
void Screen::Touch(int row) { stamps_[0][row] = ++nextStamp_; }

void Screen::TouchAll() {
  for (int row = 0; row < kRows; ++row) Touch(row);
}

Page& Screen::PageFor(int number) {
  if (number == 1 && !pageOneMade_) {
    pageOneMade_ = true;
    pages_[1].fill(Cell{});
    for (std::uint64_t& stamp : stamps_[1]) stamp = ++nextStamp_;
  }
  return pages_[number];
}

}  // namespace console
