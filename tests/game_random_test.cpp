// Random key streams at random times against the whole game: it never crashes or hangs,
// shows only its own screens in grey on black, and ends only in one of its own ways.
#include <gtest/gtest.h>

#include <random>

#include "console/keyboard.h"
#include "game_harness.h"

namespace gametest {
namespace {

using console::CharacterKey;
using console::Key;

// Whole commands make the streams reach deep into the game; the odd keys test the editor.
const std::vector<std::string> kCommands = {
    "n",
    "e",
    "s",
    "w",
    "north",
    "go east",
    "  S ",
    "West",
    "help",
    "h",
    "i",
    "inventory",
    "read note",
    "examine note",
    "examine demon",
    "enter hotel",
    "enter car",
    "q",
    "go  north",
    "use",
    "",
};

// A whole number of `unit`s below `count` of them.
double Steps(std::mt19937& random, unsigned count, double unit) {
  return static_cast<double>(random() % count) * unit;
}

Key RandomKey(std::mt19937& random) {
  static const std::string kCharacters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ     "
      "0123456789.,;-!?\t\x1b\b\b\r";
  switch (random() % 10) {
    case 0:
      return console::ScanKey(static_cast<int>(0x3B + random() % 30));
    case 1:
      return console::ModifierKey(static_cast<console::Modifier>(random() % 9));
    default:
      return CharacterKey(kCharacters[random() % kCharacters.size()]);
  }
}

// A stream of commands and loose keys, sometimes bunched, sometimes with long gaps; it may
// pause the game or close the window. Returns the time of its last event.
double Script(GameRun& run, std::mt19937& random) {
  double at = 0.1 + Steps(random, 50, 0.01);
  run.host.TapAt(at, RandomKey(random));
  const int events = 3 + static_cast<int>(random() % 12);
  for (int i = 0; i < events; ++i) {
    at += (random() % 4 == 0) ? 0.0 : Steps(random, 30, 0.01);
    switch (random() % 12) {
      case 0:
        run.host.PressAt(at, RandomKey(random));  // held down: no release
        break;
      case 1:
        run.host.TapAt(at, RandomKey(random), Steps(random, 30, 0.01));
        break;
      case 2:
        if (random() % 8 == 0) run.host.PauseAt(at);
        if (random() % 40 == 0) run.host.CloseAt(at);
        break;
      default:
        at = run.host.TypeAt(at, kCommands[random() % kCommands.size()] + "\n",
                             0.02 + Steps(random, 5, 0.01));
    }
  }
  return at;
}

class RandomKeys : public ::testing::TestWithParam<unsigned> {};

// Each seed plays its own streams, so the seeds run side by side and a failing run can be
// replayed by its seed and number.
TEST_P(RandomKeys, OnlyTheGamesScreensAndEnds) {
  constexpr int kRuns = 500;
  std::mt19937 random(GetParam());
  int ended = 0;
  int running = 0;
  std::set<std::string> kindsSeen;
  for (int i = 0; i < kRuns; ++i) {
    GameRun run;
    const double last = Script(run, random);
    const Outcome outcome = run.Play(last + 0.5);
    SCOPED_TRACE("run " + std::to_string(i));
    if (outcome.kind == Outcome::Kind::kStillRunning) {
      ++running;
    } else {
      ++ended;
      EXPECT_EQ(outcome.status, 0);
    }
    EXPECT_TRUE(std::includes(std::set<int>{0, 7}.begin(), std::set<int>{0, 7}.end(),
                              run.log.Colours().begin(), run.log.Colours().end()));
    bool known = true;
    run.log.ForEach([&](const Screen& screen, double time) {
      const std::string kind = ScreenKind(screen);
      kindsSeen.insert(kind);
      if (kind.empty() && known) {
        known = false;
        ADD_FAILURE() << "unknown screen at " << time << "\n" << Show(screen);
      }
    });
    if (!known || HasFailure()) break;
  }
  // The streams reached the game's screens, its ends and its running states alike.
  EXPECT_GT(ended, kRuns / 20);
  EXPECT_GT(running, kRuns / 20);
  EXPECT_GE(kindsSeen.size(), 12u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomKeys, ::testing::Values(20261216u, 7u, 1234567u, 99991u));

}  // namespace
}  // namespace gametest
