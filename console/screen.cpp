// Printing, wrapping and scrolling on the 80 x 30 text screen.
#include "screen.h"

#include <algorithm>
#include <cstring>

#include "font.h"

namespace console {

Screen::Screen() { Reset(); }

void Screen::Reset() {
  pages_[0] = std::make_unique<Page>();
  pages_[0]->fill(0);
  pages_[1].reset();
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
  pages_[0]->fill(background_);
  TouchAll();
  row_ = 1;
  column_ = 1;
  wrapPending_ = false;
}

void Screen::Print(std::string_view text, bool lineEnd, bool fit) {
  if (!text.empty()) {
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
      if (!more) return;
    } else {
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

int Screen::CursorRow() const { return wrapPending_ ? std::min(row_ + 1, kScrollRows) : row_; }

int Screen::CursorColumn() const { return wrapPending_ ? 1 : column_; }

void Screen::CopyPage(int source, int destination) {
  if (source < 0 || source > 1 || destination < 0 || destination > 1) return;
  if (source == destination) return;
  const Page& from = PageFor(source);
  Page& to = PageFor(destination);
  const std::size_t rowBytes = static_cast<std::size_t>(kCellHeight) * kScreenWidth;
  for (int row = 0; row < kRows; ++row) {
    std::uint64_t& stamp = stamps_[destination][row];
    if (stamp == stamps_[source][row]) continue;
    stamp = stamps_[source][row];
    std::memcpy(to.data() + row * rowBytes, from.data() + row * rowBytes, rowBytes);
    if (destination == 0) changed_.Add(row);
  }
}

void Screen::ClearRow(int row) {
  if (row < 1 || row > kRows) return;
  const int top = (row - 1) * kCellHeight;
  std::fill_n(pages_[0]->begin() + top * kScreenWidth, kCellHeight * kScreenWidth, background_);
  Touch(row - 1);
}

TextRows Screen::TakeChanged() {
  const TextRows taken = changed_;
  changed_ = {};
  return taken;
}

void Screen::PutCharacter(char c) {
  const Glyph& glyph = GlyphFor(c);
  const int top = (row_ - 1) * kCellHeight;
  std::uint8_t* cell = pages_[0]->data() + top * kScreenWidth + (column_ - 1) * kCellWidth;
  for (int y = 0; y < kCellHeight; ++y, cell += kScreenWidth) {
    const std::uint8_t bits = glyph[y];
    for (int x = 0; x < kCellWidth; ++x) {
      cell[x] = (bits & (0x80 >> x)) ? foreground_ : background_;
    }
  }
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
  std::uint8_t* pixels = pages_[0]->data();
  const std::size_t rowBytes = static_cast<std::size_t>(kCellHeight) * kScreenWidth;
  std::memmove(pixels, pixels + rowBytes, rowBytes * (kScrollRows - 1));
  std::fill_n(pixels + rowBytes * (kScrollRows - 1), rowBytes, background_);
  Stamps& stamps = stamps_[0];
  std::copy(stamps.begin() + 1, stamps.begin() + kScrollRows, stamps.begin());
  for (int row = 0; row < kScrollRows - 1; ++row) changed_.Add(row);
  Touch(kScrollRows - 1);
  row_ = kScrollRows;
}

void Screen::Touch(int row) {
  stamps_[0][row] = ++nextStamp_;
  changed_.Add(row);
}

void Screen::TouchAll() {
  for (int row = 0; row < kRows; ++row) Touch(row);
}

Page& Screen::PageFor(int number) {
  if (!pages_[number]) {
    pages_[number] = std::make_unique<Page>();
    pages_[number]->fill(0);
    for (std::uint64_t& stamp : stamps_[number]) stamp = ++nextStamp_;
  }
  return *pages_[number];
}

}  // namespace console
