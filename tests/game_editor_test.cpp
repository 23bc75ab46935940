// The timed command editor at its prompt: what keys do to the line, the echo and its
// wrapping, one key event a pass, and the snapshot that keeps a scrolled prompt in place.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "console/console.h"
#include "console/keyboard.h"
#include "engine/command_editor.h"
#include "game_harness.h"

namespace gametest {
namespace {

using console::CharacterKey;
using console::Key;
using console::Modifier;
using console::ModifierKey;
using console::ScanKey;
namespace scan = console::scan;

// A console with a prompt printed at (row, 1) and ten minutes on the clock.
class EditorRig {
 public:
  explicit EditorRig(int promptRow = 24) {
    host.onFrame = [this](const console::Page& page, double time) { log.Take(page, time); };
    console.InitScreen(12);
    for (int row = 1; row < promptRow; ++row) {
      console.MoveCursor(row, 1);
      console.PrintText("row " + std::to_string(row), false);
    }
    console.MoveCursor(promptRow, 1);
    console.PrintText("> ", false);
    state.deadline = console.TimerSeconds(0.001) + state.limitTotal;
  }
  // Taps each key in turn, one every 0.1 s from `at`; returns the time after the last.
  double Tap(double at, const std::vector<Key>& keys) {
    for (const Key& key : keys) {
      host.TapAt(at, key, 0.05);
      at += 0.1;
    }
    return at;
  }
  std::string Read(double horizon = 600) {
    host.SetHorizon(horizon);
    return engine::ReadTimedCommand(console, state);
  }

  console::HeadlessHost host;
  FrameLog log;
  console::Console console{host};
  engine::GameState state;
};

std::vector<Key> Typed(std::string_view text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(console::KeyForCharacter(c));
  return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct EditCase {
  const char* name;
  std::vector<Key> keys;  // Enter comes after them
  std::string line;
};

std::ostream& operator<<(std::ostream& out, const EditCase& c) { return out << c.name; }

class Edit : public ::testing::TestWithParam<EditCase> {};

TEST_P(Edit, ReturnsTheLineAsEchoed) {
  const EditCase& c = GetParam();
  EditorRig rig;
  const double enter = rig.Tap(0.5, c.keys);
  rig.Tap(enter, Typed("\n"));
  EXPECT_EQ(rig.Read(), c.line);
  // On return the screen shows the line after the prompt, and the cursor is back on row 3.
  EXPECT_EQ(rig.log.Final()[23], ("> " + c.line).erase(("> " + c.line).find_last_not_of(' ') + 1));
  EXPECT_EQ(rig.console.CursorRow(), 3);
  EXPECT_EQ(rig.console.CursorColumn(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Edit,
    ::testing::Values(
        EditCase{"Empty", {}, ""}, EditCase{"SmallLettersInCapitals", Typed("go West"), "GO WEST"},
        EditCase{"EveryLetter", Typed("abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        EditCase{"SpacesKept", Typed("  a  b  "), "  A  B  "},
        EditCase{"BackspaceErases", Typed("nex\b\bw"), "NW"},
        EditCase{"BackspaceOnEmpty", Typed("\b\ba\b\b"), ""},
        EditCase{"DigitsAndPunctuation",
                 Typed("1n.-,?!\t\x1b"
                       "2@[`{"),
                 "N"},
        EditCase{"KeysWithoutCharacter",
                 Typed("e") + std::vector<Key>{ScanKey(scan::kUp), ScanKey(scan::kLeft),
                                               ScanKey(scan::kDelete), ScanKey(scan::kF1),
                                               ScanKey(scan::kF12), ScanKey(scan::kHome)},
                 "E"},
        EditCase{
            "Modifiers",
            std::vector<Key>{ModifierKey(Modifier::kLeftShift), CharacterKey('S'),
                             ModifierKey(Modifier::kCapsLock), ModifierKey(Modifier::kLeftCtrl),
                             ModifierKey(Modifier::kRightAlt)},
            "S"}),
    [](const auto& param) { return std::string(param.param.name); });

// Each key event, releases and keys that change nothing included, takes one pass: a letter
// queued behind eight such events shows up ten frames later, not in the next one.
TEST(Editor, HandlesOneKeyEventAPass) {
  EditorRig rig;
  const double at = 1.0;
  for (const Key& key : {CharacterKey('1'), CharacterKey('2'), ScanKey(scan::kUp),
                         ModifierKey(Modifier::kRightShift)}) {
    rig.host.PressAt(at, key);
  }
  for (const Key& key : {CharacterKey('1'), CharacterKey('2'), ScanKey(scan::kUp),
                         ModifierKey(Modifier::kRightShift)}) {
    rig.host.ReleaseAt(at, key);
  }
  rig.host.PressAt(at, CharacterKey('w'));
  rig.host.TapAt(at + 2, CharacterKey('\r'));
  EXPECT_EQ(rig.Read(), "W");
  const double shown = rig.log.FirstTime([](const Screen& s) { return s[23] == "> W"; });
  const auto& times = rig.log.FrameTimes();
  const auto framesAfter =
      std::count_if(times.begin(), times.end(), [&](double t) { return t >= at && t <= shown; });
  EXPECT_EQ(framesAfter, 10);
}

TEST(Editor, KeysPressedBeforeThePromptNeverReachTheLine) {
  EditorRig rig;
  // More presses than the key-string queue holds, so both queues need emptying.
  for (int i = 0; i < 40; ++i)
    rig.host.TapAt(0.01 * i, CharacterKey(static_cast<char>('a' + i % 26)));
  rig.console.Delay(1);
  rig.Tap(1.5, Typed("ok\n"));
  EXPECT_EQ(rig.Read(), "OK");
}

struct WrapCase {
  std::size_t length;
  std::vector<std::string> rows;  // rows 24 on, as shown with the line typed
};

std::ostream& operator<<(std::ostream& out, const WrapCase& c) {
  return out << c.length << " letters";
}

class Wrap : public ::testing::TestWithParam<WrapCase> {};

// The echo follows the console's fit rule: a line that no longer fits after the prompt moves
// whole to the next row, and runs on over further rows.
TEST_P(Wrap, MovesTheEchoBelowThePrompt) {
  const WrapCase& c = GetParam();
  EditorRig rig;
  const double enter = rig.host.TypeAt(0.5, std::string(c.length, 'x'), 0.07);
  rig.host.TapAt(enter, CharacterKey('\r'));
  EXPECT_EQ(rig.Read(), std::string(c.length, 'X'));
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    EXPECT_EQ(rig.log.Final()[23 + i], c.rows[i]) << "row " << 24 + i;
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, Wrap,
                         ::testing::Values(WrapCase{78, {"> " + std::string(78, 'X'), ""}},
                                           WrapCase{79, {">", std::string(79, 'X'), ""}},
                                           WrapCase{
                                               200,
                                               {">", std::string(80, 'X'), std::string(80, 'X'),
                                                std::string(40, 'X'), ""}}));

// With the prompt on row 29 the echo's line end scrolls the page every pass, but each pass
// starts again from the snapshot: the shift stays one row and the countdown stays on row 2.
TEST(Editor, PromptOnTheLastRowScrollsOneRowOnly) {
  EditorRig rig(29);
  const double enter = rig.host.TypeAt(0.5, "abc");
  rig.host.TapAt(enter + 3, CharacterKey('\r'));
  EXPECT_EQ(rig.Read(), "ABC");
  for (double time : {0.3, enter + 0.1, enter + 2.9}) {
    const Screen screen = rig.log.At(time);
    SCOPED_TRACE(Show(screen));
    EXPECT_EQ(screen[0], "row 2");
    EXPECT_TRUE(screen[1].starts_with("row 3"));
    EXPECT_NEAR(CountdownShown(screen), 600 - time, kPass + 0.002);
    EXPECT_EQ(screen[2], "row 4");
    EXPECT_EQ(screen[26], "row 28");
    EXPECT_TRUE(screen[27].starts_with(">"));
    EXPECT_EQ(screen[28], "");
  }
  EXPECT_EQ(rig.log.At(enter + 2.9)[27], "> ABC");
}

// The countdown " ###:##.###" at row 2, column 32, shows the time left in every frame.
TEST(Editor, CountdownShowsTheTimeLeftInEveryFrame) {
  EditorRig rig;
  rig.host.TapAt(75.5, CharacterKey('\r'));
  rig.Read();
  int frames = 0;
  rig.log.ForEach([&](const Screen& screen, double time) {
    ++frames;
    EXPECT_NEAR(CountdownShown(screen), 600 - time, 0.0011) << screen[1];
  });
  EXPECT_GT(frames, 30 * 75);
  // Passes fall on whole thirtieths of a second: 54.5 s in, 545.5 s are left.
  EXPECT_EQ(rig.log.At(54.51)[1].substr(31), "   9: 5.500");
}

}  // namespace
}  // namespace gametest
