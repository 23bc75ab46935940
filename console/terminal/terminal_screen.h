// What is written to the terminal to show the screen: only what changed, in one piece.
#pragma once

#include <optional>
#include <string>

#include "console/page.h"

namespace console {

// Turns the screen's cells into the bytes that bring the terminal up to date. It remembers
// what the terminal shows, so a frame costs only its changed cells and a still screen nothing.
// The 80 x 30 screen stands centred in a larger terminal; a smaller one shows a line saying
// how large it must be instead, and the whole screen comes back once it is large enough.
class TerminalScreen {
 public:
  // The terminal's size in characters; 0 when it is not known (then taken as large enough).
  // Any call redraws the whole terminal at the next Update, as after a resize.
  void Resize(int columns, int rows);
  // The terminal shows something else now (after a suspension): redraw it whole.
  void Invalidate() { whole_ = true; }
  // Synchronized output (mode 2026): frames of more than one piece are wrapped in it.
  void SetSyncOutput(bool offered) { sync_ = offered; }
  // Where the terminal's (hidden) cursor rests after each update from now on: terminal screen
  // readers read where it stands. Without a place it stays after the last cell drawn.
  void PlaceCursor(ScreenPosition place) { place_ = place; }

  // The bytes that show `cells`; empty when the terminal already shows them.
  std::string Update(const Page& cells);

  // The line a terminal too small shows, for a terminal of `columns` x `rows`.
  static std::string TooSmallMessage(int columns, int rows);

 private:
  void DrawWhole(const Page& cells, std::string& out);
  void DrawRun(const Page& cells, int row, int first, int last, std::string& out);
  void SetColours(const Cell& cell, std::string& out);
  // Moves the cursor to `place_` unless it rests there already.
  void RestCursor(std::string& out);

  int columns_ = 0;
  int rows_ = 0;
  bool whole_ = true;  // the next update redraws everything
  bool sync_ = false;
  Page shown_{};         // what the terminal shows, valid while it is large enough and !whole_
  int foreground_ = -1;  // the terminal's current colours as last set; -1 not known
  int background_ = -1;
  std::optional<ScreenPosition> place_;
  // The cursor stands at `restingAt_`: nothing was drawn since it was put there.
  bool resting_ = false;
  ScreenPosition restingAt_;
};

}  // namespace console
