// The game test harness: runs, frame logs, the map's paths and the known screens.
#include "game_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "console/console.h"
#include "engine/game.h"
#include "story/locations.h"

namespace gametest {

namespace {

// One text row's band in the painted picture: cell height times screen width pixels, so row r
// starts at pixel r * kBandPixels.
constexpr std::size_t kBandPixels =
    static_cast<std::size_t>(console::kCellHeight) * console::kScreenWidth;
constexpr std::string_view kEndMessage = "Press any key to continue";
// A turn screen is recognised by this hint standing on row 18.
constexpr std::string_view kHint = "If you are stuck just type HELP.";

// If the text is all spaces, find_last_not_of gives npos, npos + 1 wraps to 0, and the whole
// string is erased, leaving "".
std::string Trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

// True for the empty string too; only capitals and spaces count, because the editor echoes letters
// upper-cased.
bool OnlyTyped(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || (c >= 'A' && c <= 'Z'); });
}

std::string ScreenPath(const std::string& name) {
  return std::string(GAME_SCREENS_DIR) + "/" + name + ".txt";
}

// The countdown's picture " ###:##.###" in columns 32 to 42: minutes, a colon, the seconds.
double CountdownIn(const std::string& row) {
  if (row.size() != 42 || row[35] != ':' || row[38] != '.') return std::nan("");
  const std::string minutes = row.substr(32, 3);
  const std::string seconds = row.substr(36, 6);
  char* end = nullptr;
  const double m = std::strtod(minutes.c_str(), &end);
  // strtod must use up the whole field; a blank or partly numeric field leaves end short of the
  // terminator, so the row is not a countdown.
  if (*end != '\0') return std::nan("");
  const double s = std::strtod(seconds.c_str(), &end);
  if (*end != '\0') return std::nan("");
  return m * 60 + s;
}

bool IsCountdownRow(const std::string& row) {
  // Nothing but spaces may come before the field, so a text row that merely ends in digits does
  // not pass.
  return row.find_first_not_of(' ') >= 32 && !std::isnan(CountdownIn(row));
}

}  // namespace

// Keeps the last page's cells in last_ and each row's trimmed text in current_; a change record is
// kept only when some row's text differs, so colour-only changes add colours but no record.
void FrameLog::Take(const console::Page& page, double time) {
  frameTimes_.push_back(time);
  Change change{time, {}};
  for (int row = 0; row < console::kRows; ++row) {
    const console::Cell* cells = console::RowOf(page, row);
    console::Cell* last = console::RowOf(last_, row);
    // The first frame is always taken in full, since last_ holds nothing yet to compare with.
    if (!first_ && std::equal(cells, cells + console::kColumns, last)) continue;
    std::copy_n(cells, console::kColumns, last);
    // The colours as the row is drawn: a blank cell shows its background only.
    console::TextRows one;
    one.Add(row);
    // Only this row is repainted into pixels_, and only its own band is scanned below, so colours
    // from other rows' stale pixels are never counted.
    console::PaintRows(page, one, std::span<std::uint8_t, console::kPixels>(pixels_),
                       console::kPaletteIndices);
    std::array<bool, 256> seen{};
    const std::size_t offset = static_cast<std::size_t>(row) * kBandPixels;
    for (std::size_t i = offset; i < offset + kBandPixels; ++i) seen[pixels_[i]] = true;
    for (int c = 0; c < 256; ++c) {
      if (seen[c]) colours_.insert(c);
    }
    // DecodeRow is called with the 1-based row number.
    std::string text = Trimmed(console::DecodeRow(page, row + 1));
    if (text != current_[row]) {
      current_[row] = text;
      change.rows.emplace_back(row, std::move(text));
    }
  }
  first_ = false;
  if (!change.rows.empty()) changes_.push_back(std::move(change));
}

// Replays changes in the order Take added them, up to and including `time`; rows never changed
// stay "".
Screen FrameLog::At(double time) const {
  Screen screen(console::kRows);
  for (const Change& change : changes_) {
    if (change.time > time) break;
    for (const auto& [row, text] : change.rows) screen[row] = text;
  }
  return screen;
}

// Visits the screen once per recorded change, not once per frame, so unchanged frames are skipped.
void FrameLog::ForEach(const std::function<void(const Screen&, double)>& visit) const {
  Screen screen(console::kRows);
  for (const Change& change : changes_) {
    for (const auto& [row, text] : change.rows) screen[row] = text;
    visit(screen, change.time);
  }
}

// Returns -1 when no screen at or after `from` passes the test; the earliest match wins.
double FrameLog::FirstTime(const std::function<bool(const Screen&)>& test, double from) const {
  double found = -1;
  ForEach([&](const Screen& screen, double time) {
    if (found < 0 && time >= from && test(screen)) found = time;
  });
  return found;
}

double GameRun::TypeLines(double at, const std::vector<std::string>& lines, double pause) {
  // Each line gets its Enter, and the next line starts `pause` after the last key of this one.
  for (const std::string& line : lines) at = host.TypeAt(at, line + "\n") + pause;
  return at;
}

// The game ends only by exception: ProgramEnded carries its status and whether the window was
// closed, and ScriptExhausted means the horizon came first, reported with status -1.
Outcome GameRun::Play(double horizon) {
  host.SetHorizon(horizon);
  host.onFrame = [this](const console::Page& page, double time) { log.Take(page, time); };
  console::Console console(host);
  try {
    engine::RunGame(console);
  } catch (const console::ProgramEnded& ended) {
    return {ended.closed ? Outcome::Kind::kWindowClosed : Outcome::Kind::kEnded, ended.status,
            host.Now()};
  } catch (const console::ScriptExhausted&) {
    return {Outcome::Kind::kStillRunning, -1, host.Now()};
  }
}

// Commands from location 1; at() throws for a location with no path.
std::vector<std::string> PathTo(int location) {
  static const std::map<int, std::vector<std::string>> kPaths = {
      {1, {}},
      {2, {"W"}},
      {3, {"W", "S"}},
      {4, {"W", "S", "W"}},
      {5, {"W", "S", "S"}},
      {6, {"W", "S", "E"}},
      {7, {"W", "S", "E", "S"}},
      {8, {"W", "S", "E", "S", "E"}},
      {9, {"W", "S", "E", "S", "E", "E"}},
  };
  return kPaths.at(location);
}

int LocationShown(const Screen& screen) {
  // The hint row must match first; then each location's description is compared from row 20 on,
  // the first match giving its number, or 0.
  if (screen[17] != kHint) return 0;
  for (int number = 1; number <= 9; ++number) {
    const auto& description = story::kLocations[static_cast<std::size_t>(number)].description;
    bool same = true;
    for (std::size_t i = 0; i < description.size(); ++i)
      same = same && screen[19 + i] == description[i];
    if (same) return number;
  }
  return 0;
}

double CountdownShown(const Screen& screen) { return CountdownIn(screen[1]); }

Screen LoadScreen(const std::string& name) {
  // A missing file gives an empty screen; resize pads to kRows blank rows or cuts extra lines.
  std::ifstream file(ScreenPath(name));
  Screen screen;
  for (std::string line; std::getline(file, line);) screen.push_back(line);
  screen.resize(console::kRows);
  return screen;
}

void ExpectScreen(const Screen& actual, const std::string& name) {
  // With this variable set, the shown screen is written as the new expected one and nothing is
  // compared.
  if (std::getenv("GRAVENHOLD_UPDATE_SCREENS") != nullptr) {
    std::ofstream file(ScreenPath(name));
    for (const std::string& row : actual) file << row << '\n';
    return;
  }
  const Screen expected = LoadScreen(name);
  if (actual != expected) {
    ADD_FAILURE() << "screen differs from " << name << ".txt\nexpected:\n"
                  << Show(expected) << "shown:\n"
                  << Show(actual);
  }
}

std::string ScreenKind(const Screen& screen) {
  // Known screens are loaded once, on the first call; the list order decides which name wins when
  // several match.
  static const auto* const kKnown = [] {
    auto* known = new std::vector<std::pair<std::string, Screen>>();
    for (const char* name : {"opening", "help", "inventory", "read_note", "examine_demon",
                             "examine_note", "hotel_ending", "car_ending", "time_out"}) {
      known->emplace_back(name, LoadScreen(name));
    }
    for (int number = 1; number <= 9; ++number) {
      known->emplace_back("location " + std::to_string(number),
                          LoadScreen("location_" + std::to_string(number)));
    }
    return known;
  }();
  // Row 30 must be empty or the end message, otherwise the screen is no known one.
  if (!screen[29].empty() && screen[29] != kEndMessage) return "";
  for (const auto& [name, known] : *kKnown) {
    const bool turn = name.starts_with("location");
    const auto prompt = std::find_if(known.begin(), known.end(),
                                     [](const std::string& row) { return row.starts_with(">"); });
    // Turn screens are compared only above their prompt; other screens are compared on rows 1 to
    // 29.
    const auto promptRow = turn ? static_cast<std::size_t>(prompt - known.begin()) : 29;
    bool same = true;
    for (std::size_t row = 0; row < promptRow && same; ++row) {
      if (turn && row == 1) {
        // Row 2 of a turn screen holds the running countdown, so any countdown or a blank row
        // passes.
        same = screen[1].empty() || IsCountdownRow(screen[1]);
      } else {
        same = screen[row] == known[row];
      }
    }
    if (same && turn) {
      const std::string& line = screen[promptRow];
      // The prompt row may be ">" alone or "> " followed by echoed capitals; ">X" fails.
      same = line.starts_with(">") && (line.size() == 1 || line[1] == ' ') &&
             OnlyTyped(std::string_view(line).substr(1));
      // Rows below the prompt may hold only the wrapped echo.
      for (std::size_t row = promptRow + 1; row < 29 && same; ++row) same = OnlyTyped(screen[row]);
    }
    if (same) return name;
  }
  return "";
}

std::string Show(const Screen& screen) {
  std::ostringstream out;
  for (std::size_t row = 0; row < screen.size(); ++row) {
    // Row numbers are 1-based and padded to two columns: " 9|" and "10|".
    out << (row + 1 < 10 ? " " : "") << row + 1 << "|" << screen[row] << "\n";
  }
  return out.str();
}

}  // namespace gametest
