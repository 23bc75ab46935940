// The games every host plays (tests/games.json) on the headless host: each step's keys on the
// virtual clock, every screen compared whole with tests/game_screens, and the program's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "console/keyboard.h"
#include "games_table.h"

namespace gametest {
namespace {

// Virtual seconds between two keys of a step, and from a step's last key to the next step's
// first: the editor takes a key a pass, so a step has long shown all its keys bring.
constexpr double kKeyGap = 0.1;
constexpr double kSettle = 1.0;
// How soon the program must be gone after the key that ends it, as every driver asks.
constexpr double kEndsWithin = 1.0;

console::Key NamedKey(const std::string& name) {
  using console::CharacterKey;
  using console::ScanKey;
  namespace scan = console::scan;
  if (name == "Enter") return CharacterKey('\r');
  if (name == "Backspace") return CharacterKey('\b');
  if (name == "Space") return CharacterKey(' ');
  if (name == "Escape") return CharacterKey('\x1b');
  if (name == "Tab") return CharacterKey('\t');
  if (name == "Up") return ScanKey(scan::kUp);
  if (name == "Down") return ScanKey(scan::kDown);
  if (name == "Left") return ScanKey(scan::kLeft);
  if (name == "Right") return ScanKey(scan::kRight);
  throw std::invalid_argument("no key named " + name);
}

// The rows `want`, any countdown on row 2 standing in for the one they were recorded with.
bool SameRows(const Screen& shown, const Screen& want) {
  if (std::isnan(CountdownShown(want))) return shown == want;
  return !std::isnan(CountdownShown(shown)) && shown[0] == want[0] &&
         std::equal(shown.begin() + 2, shown.end(), want.begin() + 2, want.end());
}

std::string Ending(const Outcome& outcome) {
  const std::string at = " at " + std::to_string(outcome.time) + " s";
  switch (outcome.kind) {
    case Outcome::Kind::kEnded:
      return "ended with status " + std::to_string(outcome.status) + at;
    case Outcome::Kind::kWindowClosed:
      return "ended by a close request" + at;
    case Outcome::Kind::kStillRunning:
      break;
  }
  return "was still running" + at;
}

// A step's place on the virtual clock: its first key, the moment after its last, and the
// next step's first key.
struct Span {
  double start, keysDone, end;
};

// Whether the step's screen showed within its span and stayed until the next step's keys; a
// still step's from its first key on. Empty when it did, else what went wrong.
std::string CheckScreen(const FrameLog& log, const TableStep& step, const Span& span) {
  std::vector<std::pair<double, Screen>> shown = {{span.start, log.At(span.start)}};
  // The next step's first key may change the screen in the same instant, which reads back
  // a hair either side of span.end.
  const double before = span.end - 1e-6;
  log.ForEach([&](const Screen& screen, double time) {
    if (time > span.start && time < before) shown.emplace_back(time, screen);
  });
  const auto first = std::find_if(shown.begin(), shown.end(),
                                  [&](const auto& s) { return SameRows(s.second, step.want); });
  const std::string expected = "expected:\n" + Show(step.want);
  if (first == shown.end())
    return "never shown; " + expected + "shown at " + std::to_string(span.end) + " s:\n" +
           Show(shown.back().second);
  if (step.still > 0 && first != shown.begin())
    return "not still from the first key on; " + expected + "shown at " +
           std::to_string(span.start) + " s:\n" + Show(shown.front().second);
  const auto gone = std::find_if(first, shown.end(),
                                 [&](const auto& s) { return !SameRows(s.second, step.want); });
  if (gone != shown.end())
    return "shown, then gone at " + std::to_string(gone->first) + " s; " + expected +
           "shown then:\n" + Show(gone->second);
  return "";
}

struct Table {
  std::vector<TableGame> games;
  std::string error;  // why the table could not be read; then there are no games
};

const Table& LoadedTable() {
  static const Table* const table = [] {
    auto* read = new Table();
    try {
      read->games = LoadGames(GAMES_TABLE);
    } catch (const std::runtime_error& error) {
      read->error = error.what();
    }
    return read;
  }();
  return *table;
}

// A test for each game, by its place in the table; one that fails when the table is unread.
std::vector<std::size_t> GameNumbers() {
  std::vector<std::size_t> numbers(std::max<std::size_t>(LoadedTable().games.size(), 1));
  for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = i;
  return numbers;
}

std::string TestName(const ::testing::TestParamInfo<std::size_t>& info) {
  const Table& table = LoadedTable();
  if (table.games.empty()) return "the_table";
  std::string name = table.games[info.param].name;
  std::replace_if(
      name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
  return name;
}

class TableGames : public ::testing::TestWithParam<std::size_t> {};

TEST_P(TableGames, PlayedOnTheHeadlessHost) {
  const Table& table = LoadedTable();
  ASSERT_EQ(table.error, "");
  const TableGame& game = table.games[GetParam()];

  GameRun run;
  std::vector<Span> spans;
  double at = 0;
  for (const TableStep& step : game.steps) {
    const double start = at;
    for (const TableKey& key : step.keys) {
      if (key.named) {
        run.host.TapAt(at, NamedKey(key.value));
        at += kKeyGap;
      } else {
        at = run.host.TypeAt(at, key.value, kKeyGap);
      }
    }
    const double keysDone = at;
    at += std::max(kSettle, step.still);
    spans.push_back({start, keysDone, at});
  }
  const Outcome outcome = run.Play(at);
  const bool ended = outcome.kind != Outcome::Kind::kStillRunning;

  for (std::size_t i = 0; i < game.steps.size(); ++i) {
    const TableStep& step = game.steps[i];
    const Span& span = spans[i];
    const std::string where =
        "step " + std::to_string(i + 1) + (step.ends ? " (the end)" : " (" + step.screen + ")");
    if (step.ends) {
      const bool onTime = outcome.time >= span.start && outcome.time < span.keysDone + kEndsWithin;
      if (outcome.kind != Outcome::Kind::kEnded || outcome.status != 0 || !onTime)
        ADD_FAILURE() << where << ": the program must end with status 0 within " << kEndsWithin
                      << " s of its keys, done at " << span.keysDone << " s; it " << Ending(outcome)
                      << ", showing\n"
                      << Show(run.log.Final());
      break;
    }
    if (ended && outcome.time < span.end) {
      ADD_FAILURE() << where << ": the program " << Ending(outcome) << ", showing\n"
                    << Show(run.log.Final());
      break;
    }
    const std::string fault = CheckScreen(run.log, step, span);
    if (!fault.empty()) {
      ADD_FAILURE() << where << ": " << fault;
      break;  // the steps after build on this one
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TableGames, ::testing::ValuesIn(GameNumbers()), TestName);

}  // namespace
}  // namespace gametest
