// Plays the whole game on the headless console and reads every frame it showed back as text.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/headless/headless.h"
#include "console/render.h"

namespace gametest {

// A screen as the player reads it: 30 rows, trailing spaces dropped.
using Screen = std::vector<std::string>;

inline constexpr double kNoon = 12 * 3600.0;
// Every game in these tests leaves the opening story with a key at this time.
inline constexpr double kOpeningKey = 1.0;
// The editor's pass interval.
inline constexpr double kPass = 1.0 / 30;

// The frames a run showed, kept as the text rows each one changed.
class FrameLog {
 public:
  void Take(const console::Page& page, double time);

  const Screen& Final() const { return current_; }
  // The screen as it stood at `time`: the last frame shown at or before it.
  Screen At(double time) const;
  // Calls `visit` with every distinct screen in order, and the time it appeared.
  void ForEach(const std::function<void(const Screen&, double)>& visit) const;
  // The first time at or after `from` at which a shown screen satisfies `test`; -1 if never.
  double FirstTime(const std::function<bool(const Screen&)>& test, double from = 0) const;
  // The times of all frames shown, unchanged ones included.
  const std::vector<double>& FrameTimes() const { return frameTimes_; }
  // Every palette index any frame used.
  const std::set<int>& Colours() const { return colours_; }

 private:
  struct Change {
    double time;
    std::vector<std::pair<int, std::string>> rows;  // row index 0-29 -> its new text
  };
  std::vector<Change> changes_;
  std::vector<double> frameTimes_;
  console::Page last_{};
  std::vector<std::uint8_t> pixels_ =
      std::vector<std::uint8_t>(console::kPixels);  // the rows of the frames taken, painted
  bool first_ = true;
  Screen current_ = Screen(30);
  std::set<int> colours_;
};

struct Outcome {
  enum class Kind { kEnded, kWindowClosed, kStillRunning };
  Kind kind = Kind::kStillRunning;
  int status = -1;
  double time = 0;  // virtual seconds at which the run stopped
};

// One game on a virtual clock that starts at `timeOfDay` seconds after midnight.
class GameRun {
 public:
  explicit GameRun(double timeOfDay = kNoon) : host(timeOfDay) {}

  // Types each line and Enter, one key every 0.1 s, with `pause` seconds after each line.
  // Returns the time after the last line.
  double TypeLines(double at, const std::vector<std::string>& lines, double pause = 0.5);
  // Runs RunGame until the program ends, or until `horizon` while it still runs.
  Outcome Play(double horizon);

  Screen At(double time) const { return log.At(time); }

  console::HeadlessHost host;
  FrameLog log;
};

// The commands that walk from CarStreet to `location` by the shortest way.
std::vector<std::string> PathTo(int location);

// The location a turn screen shows, by its description; 0 when it is no turn screen.
int LocationShown(const Screen& screen);
// The countdown on row 2 in seconds; NaN when row 2 shows none.
double CountdownShown(const Screen& screen);

// Compares with tests/game_screens/<name>.txt; with GRAVENHOLD_UPDATE_SCREENS set, writes it.
void ExpectScreen(const Screen& actual, const std::string& name);
Screen LoadScreen(const std::string& name);

// Names the game screen `screen` is ("opening", "location 3", "help", ...), or "" when it is
// none of them. Row 2 may hold a countdown, a turn screen's prompt row and the rows after it
// only the typed line, and row 30 the end message.
std::string ScreenKind(const Screen& screen);

std::string Show(const Screen& screen);

}  // namespace gametest
