// Drawing the screen's cells on a terminal.
#include "terminal_screen.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "code_page.h"

namespace console {

namespace {

// Two changed cells this close in a row are written as one run, the cells between them
// again: cheaper than moving the cursor, which costs about seven bytes.
constexpr int kJoinGap = 4;

constexpr std::string_view kSyncBegin = "\x1b[?2026h";
constexpr std::string_view kSyncEnd = "\x1b[?2026l";

// The 256-colour palette's entries 16 to 255 are the same on every terminal (0 to 15 are
// themed): a 6 x 6 x 6 cube and 24 greys. Each VGA colour goes to its nearest among them;
// the game's grey 170,170,170 is 248 (168,168,168), its black 16.
constexpr int Level(int i) { return i == 0 ? 0 : 55 + 40 * i; }

constexpr std::array<int, 16> MakeTerminalColours() {
  std::array<int, 16> chosen{};
  for (int colour = 0; colour < 16; ++colour) {
    const Rgb want = kPalette[colour];
    int best = 16, bestDistance = 1 << 30;
    for (int index = 16; index < 256; ++index) {
      int r, g, b;
      if (index < 232) {
        r = Level((index - 16) / 36);
        g = Level((index - 16) / 6 % 6);
        b = Level((index - 16) % 6);
      } else {
        r = g = b = 8 + 10 * (index - 232);
      }
      const int distance =
          (r - want.r) * (r - want.r) + (g - want.g) * (g - want.g) + (b - want.b) * (b - want.b);
      if (distance < bestDistance) {
        best = index;
        bestDistance = distance;
      }
    }
    chosen[colour] = best;
  }
  return chosen;
}

constexpr std::array<int, 16> kTerminalColour = MakeTerminalColours();
static_assert(kTerminalColour[7] == 248 && kTerminalColour[0] == 16);

template <typename... Numbers>
void Append(std::string& out, const char* format, Numbers... numbers) {
  char buffer[40];
  const int length = std::snprintf(buffer, sizeof buffer, format, numbers...);
  out.append(buffer, static_cast<std::size_t>(length));
}

}  // namespace

void TerminalScreen::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  whole_ = true;
}

std::string TerminalScreen::TooSmallMessage(int columns, int rows) {
  char buffer[120];
  std::snprintf(buffer, sizeof buffer, "The terminal must be at least %d x %d; it is %d x %d.",
                kColumns, kRows, columns, rows);
  std::string message = buffer;
  if (static_cast<int>(message.size()) > columns) {
    std::snprintf(buffer, sizeof buffer, "Needs %d x %d, is %d x %d", kColumns, kRows, columns,
                  rows);
    message = buffer;
  }
  if (static_cast<int>(message.size()) > columns) message.resize(std::max(columns, 0));
  return message;
}

std::string TerminalScreen::Update(const Page& cells) {
  std::string out;
  const bool known = columns_ > 0 && rows_ > 0;
  const bool fits = !known || (columns_ >= kColumns && rows_ >= kRows);
  if (!fits) {
    if (!whole_) return out;  // the message stands; the game goes on underneath
    whole_ = false;
    foreground_ = kTerminalColour[7];
    background_ = kTerminalColour[0];
    Append(out, "\x1b[38;5;%d;48;5;%dm\x1b[2J", foreground_, background_);
    const std::string message = TooSmallMessage(columns_, rows_);
    Append(out, "\x1b[%d;%dH", (rows_ + 1) / 2,
           1 + (columns_ - static_cast<int>(message.size())) / 2);
    out += message;
    resting_ = false;
    return out;
  }
  if (whole_) {
    DrawWhole(cells, out);
    whole_ = false;
    shown_ = cells;
  } else {
    int runs = 0;
    for (int row = 0; row < kRows; ++row) {
      const Cell* want = cells.data() + static_cast<std::size_t>(row) * kColumns;
      const Cell* have = shown_.data() + static_cast<std::size_t>(row) * kColumns;
      int column = 0;
      while (column < kColumns) {
        if (want[column] == have[column]) {
          ++column;
          continue;
        }
        // A run from here to the last changed cell not followed by kJoinGap unchanged ones.
        int last = column, gap = 0;
        for (int next = column + 1; next < kColumns && gap < kJoinGap; ++next) {
          if (want[next] == have[next]) {
            ++gap;
          } else {
            last = next;
            gap = 0;
          }
        }
        DrawRun(cells, row, column, last + 1, out);
        ++runs;
        column = last + 1;
      }
    }
    shown_ = cells;
    if (runs > 0) resting_ = false;
    RestCursor(out);
    // A frame of one piece lands at once anyway; wrapping it would double its bytes at the
    // prompt, where each frame is only a clock's changed digits.
    if (sync_ && runs > 1) return std::string(kSyncBegin) + out + std::string(kSyncEnd);
    return out;
  }
  resting_ = false;
  RestCursor(out);
  if (sync_) return std::string(kSyncBegin) + out + std::string(kSyncEnd);
  return out;
}

void TerminalScreen::RestCursor(std::string& out) {
  if (!place_ || (resting_ && *place_ == restingAt_)) return;
  const int left = columns_ > kColumns ? (columns_ - kColumns) / 2 : 0;
  const int top = rows_ > kRows ? (rows_ - kRows) / 2 : 0;
  // The place after column 80 is column 80's: the terminal has no cell beyond.
  Append(out, "\x1b[%d;%dH", top + std::clamp(place_->row, 1, kRows),
         left + std::clamp(place_->column, 1, kColumns));
  restingAt_ = *place_;
  resting_ = true;
}

void TerminalScreen::DrawWhole(const Page& cells, std::string& out) {
  // Everything around the screen black too, as the window's letterbox is.
  foreground_ = kTerminalColour[cells[0].foreground & 15];
  background_ = kTerminalColour[0];
  Append(out, "\x1b[38;5;%d;48;5;%dm\x1b[2J", foreground_, background_);
  for (int row = 0; row < kRows; ++row) DrawRun(cells, row, 0, kColumns, out);
}

void TerminalScreen::DrawRun(const Page& cells, int row, int first, int last, std::string& out) {
  const int left = columns_ > kColumns ? (columns_ - kColumns) / 2 : 0;
  const int top = rows_ > kRows ? (rows_ - kRows) / 2 : 0;
  Append(out, "\x1b[%d;%dH", top + row + 1, left + first + 1);
  for (int column = first; column < last; ++column) {
    const Cell& cell = cells[static_cast<std::size_t>(row) * kColumns + column];
    SetColours(cell, out);
    out += Utf8Of(cell.code);
  }
}

void TerminalScreen::SetColours(const Cell& cell, std::string& out) {
  const int foreground = kTerminalColour[cell.foreground & 15];
  const int background = kTerminalColour[cell.background & 15];
  if (foreground != foreground_ && background != background_) {
    Append(out, "\x1b[38;5;%d;48;5;%dm", foreground, background);
  } else if (foreground != foreground_) {
    Append(out, "\x1b[38;5;%dm", foreground);
  } else if (background != background_) {
    Append(out, "\x1b[48;5;%dm", background);
  }
  foreground_ = foreground;
  background_ = background;
}

}  // namespace console
