// What a command line does: normalising, the quit, help and inventory words, the object
// commands and endings, and the lines the game ignores.
#include <gtest/gtest.h>

#include <ostream>

#include "console/keyboard.h"
#include "game_harness.h"

namespace gametest {
namespace {

using console::CharacterKey;

constexpr std::string_view kEndMessage = "Press any key to continue";

// A game that has walked to `location` and is at its prompt; returns the time it got there.
double StartAt(GameRun& run, int location) {
  run.host.TapAt(kOpeningKey, CharacterKey(' '));
  return run.TypeLines(kOpeningKey + 0.5, PathTo(location));
}

struct LineCase {
  int location;
  const char* line;
  int after;  // the location the next turn shows
};

std::ostream& operator<<(std::ostream& out, const LineCase& c) {
  return out << '"' << c.line << "\" at " << c.location;
}

class Line : public ::testing::TestWithParam<LineCase> {};

// Each of these lines only redraws a turn screen: no other screen comes up in between.
TEST_P(Line, LeadsOnlyToTheNextTurn) {
  const LineCase& c = GetParam();
  GameRun run;
  const double typed = StartAt(run, c.location);
  const double end = run.TypeLines(typed, {c.line});
  const Outcome outcome = run.Play(end);
  EXPECT_EQ(outcome.kind, Outcome::Kind::kStillRunning);
  run.log.ForEach([&](const Screen& screen, double time) {
    if (time > typed) {
      EXPECT_NE(LocationShown(screen), 0) << "at " << time << "\n" << Show(screen);
    }
  });
  EXPECT_EQ(LocationShown(run.log.Final()), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Line,
    ::testing::Values(
        // Upper-cased, and trimmed of spaces on both sides; spaces inside stay.
        LineCase{1, "w", 2}, LineCase{1, "   w", 2}, LineCase{1, "w   ", 2},
        LineCase{1, "  wEsT  ", 2}, LineCase{1, " go west ", 2}, LineCase{1, "go  west", 1},
        LineCase{1, "gowest", 1}, LineCase{1, "w w", 1}, LineCase{1, "", 1}, LineCase{1, "    ", 1},
        // No direction but the four: no rule from CarStreet, no diagonals or other words.
        LineCase{1, "n", 1}, LineCase{3, "ne", 3}, LineCase{3, "northeast", 3},
        LineCase{3, "up", 3}, LineCase{3, "go n", 3}, LineCase{3, "move north", 3},
        // Named on the help screen, but not commands of this chapter.
        LineCase{1, "use", 1}, LineCase{1, "use note", 1}, LineCase{1, "take note", 1},
        LineCase{1, "drink", 1}, LineCase{1, "unlock", 1}, LineCase{1, "unlock door", 1},
        LineCase{1, "examine", 1}, LineCase{1, "examine car", 1}, LineCase{9, "examine hotel", 9},
        LineCase{1, "read", 1},
        // The demon is only at the hotel, and each ending only in its own place.
        LineCase{1, "examine demon", 1}, LineCase{8, "examine demon", 8},
        LineCase{1, "enter hotel", 1}, LineCase{9, "enter car", 9}, LineCase{2, "enter car", 2},
        LineCase{9, "enter", 9}, LineCase{9, "enter door", 9}, LineCase{9, "go in", 9},
        LineCase{1, "help me", 1}, LineCase{1, "quit now", 1}));

class QuitWord : public ::testing::TestWithParam<const char*> {};

TEST_P(QuitWord, EndsAtOnceWithTheEndMessageOnly) {
  GameRun run;
  const double typed = StartAt(run, 1);
  const double enter = run.host.TypeAt(typed, GetParam()) + 0.1;
  run.host.TapAt(enter, CharacterKey('\r'));
  run.host.TapAt(enter + 5, CharacterKey('x'));
  const Outcome outcome = run.Play(enter + 10);
  EXPECT_EQ(outcome.kind, Outcome::Kind::kEnded);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_GT(outcome.time, enter + 4.9);
  // The turn screen stays above the end message: no question, no message of the game's own.
  const Screen ended = run.At(enter + 2 * kPass);
  EXPECT_EQ(ended[29], kEndMessage);
  EXPECT_EQ(LocationShown(ended), 1);
}

INSTANTIATE_TEST_SUITE_P(Words, QuitWord,
                         ::testing::Values("end", "quit", "exit", "q", "  Quit ", "EXIT"));

// The help screen ignores the keys of its own command and the first press after it; the
// second press closes it.
TEST(Help, ClosesAtTheSecondKeyPress) {
  for (const char* word : {"help", "h", " Help"}) {
    SCOPED_TRACE(word);
    GameRun run;
    const double typed = run.TypeLines(StartAt(run, 3), {word});
    run.host.TapAt(typed + 2, CharacterKey('a'));
    run.host.TapAt(typed + 4, console::ScanKey(console::scan::kF1));
    run.Play(typed + 5);
    EXPECT_EQ(ScreenKind(run.At(typed + 1)), "help");
    EXPECT_EQ(ScreenKind(run.At(typed + 3)), "help");
    EXPECT_EQ(ScreenKind(run.At(typed + 4.5)), "location 3");
  }
}

struct TextCase {
  int location;
  const char* line;
  const char* screen;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c) {
  return out << '"' << c.line << "\" at " << c.location;
}

class TextScreenCommand : public ::testing::TestWithParam<TextCase> {};

// The inventory and object screens ignore the keys typed at the prompt and close at the
// first key pressed after them, back at the same place.
TEST_P(TextScreenCommand, ClosesAtTheFirstNewKey) {
  const TextCase& c = GetParam();
  GameRun run;
  const double typed = run.TypeLines(StartAt(run, c.location), {c.line});
  run.host.TapAt(typed + 2, CharacterKey('z'));
  run.Play(typed + 3);
  EXPECT_EQ(ScreenKind(run.At(typed + 1.9)), c.screen);
  EXPECT_EQ(ScreenKind(run.At(typed + 2.5)), "location " + std::to_string(c.location));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, TextScreenCommand,
    ::testing::Values(TextCase{1, "inventory", "inventory"}, TextCase{4, "inv", "inventory"},
                      TextCase{1, "items", "inventory"}, TextCase{9, "I", "inventory"},
                      TextCase{1, "read note", "read_note"}, TextCase{9, "READ NOTE", "read_note"},
                      TextCase{1, "examine note", "examine_note"},
                      TextCase{9, " examine note", "examine_note"},
                      TextCase{9, "examine demon", "examine_demon"}));

TEST(ChapterEnding, EnterCarAtTheFirstTurnEndsTheGame) {
  GameRun run;
  const double typed = run.TypeLines(StartAt(run, 1), {"enter car"});
  run.host.TapAt(typed + 3, CharacterKey(' '));
  const Outcome outcome = run.Play(typed + 10);
  EXPECT_EQ(outcome.kind, Outcome::Kind::kEnded);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_GT(outcome.time, typed + 2.9);
  EXPECT_EQ(ScreenKind(run.At(typed)), "car_ending");
}

TEST(ChapterEnding, EnterHotelAtTheHotelEndsTheChapter) {
  GameRun run;
  const double typed = run.TypeLines(StartAt(run, 9), {"Enter Hotel"});
  run.host.TapAt(typed + 3, CharacterKey(' '));
  const Outcome outcome = run.Play(typed + 10);
  EXPECT_EQ(outcome.kind, Outcome::Kind::kEnded);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(ScreenKind(run.At(typed)), "hotel_ending");
}

// A key pressed together with the one that leaves the opening story, or with the Enter of a
// command, is still waiting when the next prompt appears; it must not reach the line.
TEST(KeysBeforeThePrompt, AreThrownAway) {
  GameRun run;
  run.host.TapAt(kOpeningKey, CharacterKey(' '));
  run.host.TapAt(kOpeningKey, CharacterKey('w'));
  run.host.TapAt(2, CharacterKey('\r'));  // an empty line, unless the 'w' got through
  double at = run.host.TypeAt(3, "w");
  run.host.TapAt(at, CharacterKey('\r'));
  run.host.TapAt(at, CharacterKey('e'));
  run.host.TapAt(at + 1, CharacterKey('\r'));  // again an empty line, unless the 'e' got through
  run.Play(at + 2);
  EXPECT_EQ(LocationShown(run.At(2.9)), 1);
  EXPECT_EQ(run.At(2.9)[23], ">");
  EXPECT_EQ(LocationShown(run.log.Final()), 2);
  EXPECT_EQ(run.log.Final()[21], ">");
}

}  // namespace
}  // namespace gametest
