// The ten-minute limit: when the time-out comes, what time spent elsewhere does to it, an
// Enter in the last pass, and ten minutes that straddle midnight.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "console/keyboard.h"
#include "game_harness.h"

namespace gametest {
namespace {

using console::CharacterKey;

constexpr double kLimit = 600;
// The time-out ending: its text, ready for the end message.
bool IsTimeOut(const Screen& screen) { return ScreenKind(screen) == "time_out"; }

// Left alone at the prompt, the game times out ten minutes after the key that left the
// opening story (read for 20 s, which do not count), and then ends with status 0.
TEST(Clock, TimesOutTenMinutesAfterTheOpeningKey) {
  GameRun run;
  const double opening = 20;
  run.host.TapAt(opening, CharacterKey(' '));
  run.host.TapAt(opening + kLimit + 5, CharacterKey(' '));
  const Outcome outcome = run.Play(opening + kLimit + 10);
  EXPECT_EQ(outcome.kind, Outcome::Kind::kEnded);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_GE(outcome.time, opening + kLimit + 5);
  const double timeOut = run.log.FirstTime(IsTimeOut);
  EXPECT_GE(timeOut, opening + kLimit);
  EXPECT_LE(timeOut, opening + kLimit + kPass);
  EXPECT_EQ(LocationShown(run.At(timeOut - kPass)), 1);
  ExpectScreen(run.log.Final(), "time_out");
}

// Time spent on the help screen counts: the next prompt's countdown starts that much lower.
TEST(Clock, TimeOnTheHelpScreenCounts) {
  GameRun run;
  run.host.TapAt(kOpeningKey, CharacterKey(' '));
  const double typed = run.TypeLines(kOpeningKey + 0.5, {"help"});
  run.host.TapAt(100, CharacterKey('a'));
  run.host.TapAt(101, CharacterKey('b'));
  run.Play(102);
  const double back =
      run.log.FirstTime([](const Screen& s) { return !std::isnan(CountdownShown(s)); }, typed + 1);
  ASSERT_GE(back, 101);
  EXPECT_NEAR(CountdownShown(run.At(back)), kOpeningKey + kLimit - back, 0.0011);
}

// The deadline passes while the help screen stands: the next prompt's first pass goes
// straight to the time-out ending, and the turn screen is never shown.
TEST(Clock, DeadlinePassedBeforeThePromptTimesOutAtOnce) {
  GameRun run;
  run.host.TapAt(kOpeningKey, CharacterKey(' '));
  run.TypeLines(kOpeningKey + 0.5, {"help"});
  run.host.TapAt(700, CharacterKey('a'));
  run.host.TapAt(701, CharacterKey('b'));
  run.host.TapAt(710, CharacterKey('c'));
  const Outcome outcome = run.Play(720);
  EXPECT_EQ(outcome.kind, Outcome::Kind::kEnded);
  EXPECT_EQ(outcome.status, 0);
  const double timeOut = run.log.FirstTime(IsTimeOut);
  EXPECT_GE(timeOut, 701);
  EXPECT_LE(timeOut, 701.02);
  EXPECT_EQ(ScreenKind(run.At(timeOut - 0.001)), "help");
}

struct LastPassCase {
  const char* name;
  double enterBeforeDeadline;
  const char* shown;
};

std::ostream& operator<<(std::ostream& out, const LastPassCase& c) { return out << c.name; }

class LastPass : public ::testing::TestWithParam<LastPassCase> {};

// ENTER CAR with its Enter pressed in the pass that finds the time up: the time-out wins.
// A few passes earlier, the car ending still comes.
TEST_P(LastPass, TimeOutBeatsEnter) {
  const LastPassCase& c = GetParam();
  const double deadline = kOpeningKey + kLimit;
  GameRun run;
  run.host.TapAt(kOpeningKey, CharacterKey(' '));
  run.TypeLines(kOpeningKey + 0.5, {"help"});  // skips most of the ten minutes cheaply
  run.host.TapAt(deadline - 8, CharacterKey('a'));
  run.host.TapAt(deadline - 7, CharacterKey('b'));
  run.host.TypeAt(deadline - 5, "enter car");
  run.host.TapAt(deadline - c.enterBeforeDeadline, CharacterKey('\r'));
  run.Play(deadline + 2);
  EXPECT_EQ(ScreenKind(run.log.Final()), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Enter, LastPass,
                         ::testing::Values(LastPassCase{"AtTheDeadline", 0, "time_out"},
                                           LastPassCase{"ThreePassesEarlier", 3 * kPass,
                                                        "car_ending"}),
                         [](const auto& param) { return std::string(param.param.name); });

// Two minutes before midnight: the timer falls back to 0 on the way, yet the countdown keeps
// showing the true time left and the time-out comes ten minutes after the opening key.
TEST(Clock, TenMinutesAcrossMidnight) {
  GameRun run(86400 - 120);
  run.host.TapAt(kOpeningKey, CharacterKey(' '));
  // At the prompt across midnight, then on the help screen, then at the prompt to the end.
  run.host.TypeAt(150, "help\n");
  run.host.TapAt(589, CharacterKey('a'));
  run.host.TapAt(590, CharacterKey('b'));
  run.host.TapAt(kOpeningKey + kLimit + 5, CharacterKey(' '));
  const Outcome outcome = run.Play(kOpeningKey + kLimit + 10);
  EXPECT_EQ(outcome.kind, Outcome::Kind::kEnded);
  EXPECT_EQ(outcome.status, 0);
  int countdowns = 0;
  run.log.ForEach([&](const Screen& screen, double time) {
    const double shown = CountdownShown(screen);
    if (std::isnan(shown)) return;
    ++countdowns;
    EXPECT_NEAR(shown, kOpeningKey + kLimit - time, 0.0011) << "at " << time << ": " << screen[1];
  });
  EXPECT_GT(countdowns, 30 * 150);
  EXPECT_EQ(run.log.At(150)[1], std::string(31, ' ') + "   7:31.000");
  const double timeOut = run.log.FirstTime(IsTimeOut);
  EXPECT_GE(timeOut, kOpeningKey + kLimit);
  EXPECT_LE(timeOut, kOpeningKey + kLimit + kPass);
}

}  // namespace
}  // namespace gametest
