// The console as the game sees it, driven by the headless host: keys, waits, the clock,
// presentation and the end of the program.
#include "console/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/headless/headless.h"
#include "console/keyboard.h"
#include "console/render.h"

namespace console {
namespace {

using namespace std::string_literals;

// Drops trailing spaces. On an empty or all-space string find_last_not_of gives npos, and npos + 1
// wraps to 0, so everything is erased and "" results.
std::string Trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

class ConsoleTest : public ::testing::Test {
 protected:
  // Each fixture console is initialised before the test body runs, as the standalone tests below
  // do by hand.
  ConsoleTest() { console.InitScreen(12); }

  // Reads the host's last frame, so it sees only what has been presented, not what has just been
  // printed.
  std::string ShownRow(int row) { return Trimmed(DecodeRow(host.LastFrame(), row)); }
  // Each ReadKey takes one string from the queue, and an empty string means the queue is empty,
  // which ends the loop.
  std::vector<std::string> DrainKeys() {
    std::vector<std::string> keys;
    for (std::string key; !(key = console.ReadKey()).empty();) keys.push_back(key);
    return keys;
  }
  // ReadKeyCode gives 0 for an empty queue. Releases come back as negative codes, so they are
  // collected too.
  std::vector<int> DrainCodes() {
    std::vector<int> codes;
    for (int code; (code = console.ReadKeyCode()) != 0;) codes.push_back(code);
    return codes;
  }

  // The host is declared before the console, so it is built first and is alive when the console
  // takes a reference to it.
  HeadlessHost host;
  Console console{host};
};

// A tap is a press then a release. The string queue gets one entry per press and none for Shift.
// The code queue gets each press and its negated release. F1 gives a two-byte string starting with
// NUL, and its code is scan 0x3B times 256.
TEST_F(ConsoleTest, EachPressReachesBothQueues) {
  host.TapAt(0.1, CharacterKey('a'));
  host.TapAt(0.2, CharacterKey('Z'));
  host.TapAt(0.3, ScanKey(scan::kF1));
  host.TapAt(0.4, ModifierKey(Modifier::kLeftShift));
  host.TapAt(0.5, CharacterKey('\r'));
  console.Delay(1);
  EXPECT_EQ(DrainKeys(), (std::vector<std::string>{"a", "Z", "\0;"s, "\r"}));
  EXPECT_EQ(DrainCodes(), (std::vector<int>{97, -97, 90, -90, 0x3B * 256, -0x3B * 256, 100304,
                                            -100304, 13, -13}));
  EXPECT_EQ(console.ReadKey(), "");
  EXPECT_EQ(console.ReadKeyCode(), 0);
}

TEST_F(ConsoleTest, QueuesKeepTheirLimits) {
  // 8200 presses without releases: the strings keep the first 15, the codes the newest 8191.
  for (int i = 0; i < 8200; ++i)
    host.PressAt(0.001 * i, CharacterKey(static_cast<char>('a' + i % 26)));
  console.Delay(10);
  const auto keys = DrainKeys();
  ASSERT_EQ(keys.size(), 15u);
  EXPECT_EQ(keys.front(), "a");
  // The 15th press is i = 14, 'a' + 14, which is 'o'.
  EXPECT_EQ(keys.back(), "o");
  const auto codes = DrainCodes();
  ASSERT_EQ(codes.size(), 8191u);
  // 8200 presses less the 8191 kept leaves 9 dropped, so the first code is press i = 9, 'j'.
  EXPECT_EQ(codes.front(), 'a' + 9 % 26);  // the 9 oldest were dropped
  EXPECT_EQ(codes.back(), 'a' + 8199 % 26);
}

TEST_F(ConsoleTest, WaitForKeyIgnoresKeysQueuedBeforeAndTakesNothing) {
  host.TapAt(0.5, CharacterKey('x'));
  host.TapAt(3.0, ModifierKey(Modifier::kRightShift));
  host.TapAt(4.0, CharacterKey('y'));
  console.Delay(1);
  // The 'x' tap at 0.5 s is already past when Delay(1) ends, so the wait returns at the Shift
  // press at 3.0 s, before 'y' at 4.0 s.
  console.WaitForKey();
  EXPECT_DOUBLE_EQ(host.Now(), 3.0);  // Shift counts as a press
  EXPECT_EQ(DrainKeys(), (std::vector<std::string>{"x"}));
  // Shift's press code is queued, but not its release at 3.0 s, because the wait returned at the
  // press.
  EXPECT_EQ(DrainCodes(), (std::vector<int>{'x', -'x', 100303}));
}

TEST_F(ConsoleTest, TimerGivesWholeMillisecondsAndWrapsAtMidnight) {
  HeadlessHost lateHost(86400 - 1.5);
  Console late(lateHost);
  // The clock starts 1.5 s before midnight. 86398.5 + 1.2345678 = 86399.7345678 is cut to whole
  // milliseconds, giving .734. Another 0.5 s passes 86400 and wraps to 0.2345678, shown as 0.234.
  EXPECT_DOUBLE_EQ(late.TimerSeconds(0.001), 86398.5);
  late.Delay(1.2345678);
  EXPECT_DOUBLE_EQ(late.TimerSeconds(0.001), 86399.734);
  late.Delay(0.5);
  EXPECT_NEAR(late.TimerSeconds(0.001), 0.234, 1e-9);
}

TEST_F(ConsoleTest, PresentScreenHoldsFramesUntilAutoPresent) {
  console.PrintText("first", true);
  console.Delay(0.1);  // automatic presentation shows it
  EXPECT_EQ(ShownRow(1), "first");

  // After PresentScreen, printing is held back from the host, so Delay(1) adds no frames and row 2
  // stays blank.
  console.PresentScreen();
  const int frames = host.FramesShown();
  console.PrintText("second", true);
  console.Delay(1);
  EXPECT_EQ(host.FramesShown(), frames);
  EXPECT_EQ(ShownRow(2), "");

  console.PresentScreen();  // shows page 0 now
  EXPECT_EQ(ShownRow(2), "second");
  console.PrintText("third", true);
  // AutoPresent brings back automatic frames, so the next Delay shows row 3.
  console.AutoPresent();
  console.Delay(0.1);
  EXPECT_EQ(ShownRow(3), "third");
}

TEST_F(ConsoleTest, AutomaticPresentationShowsABurstOfPrintingAsOneFrame) {
  console.Delay(0.1);
  const int frames = host.FramesShown();
  for (int row = 1; row <= 28; ++row) console.PrintText("line " + std::to_string(row), true);
  console.Delay(0.1);
  // Twenty-eight prints with no wait between them reach the host as exactly one frame.
  EXPECT_EQ(host.FramesShown(), frames + 1);
  EXPECT_EQ(ShownRow(28), "line 28");
}

TEST_F(ConsoleTest, EndProgramShowsTheMessageAndEndsAtTheNextKey) {
  console.PrintText("The story so far", true);
  host.TapAt(0.5, CharacterKey('q'));                  // queued before: discarded
  host.TapAt(2.0, ModifierKey(Modifier::kLeftShift));  // gives no key string
  host.TapAt(3.0, CharacterKey('k'));
  console.Delay(1);
  try {
    console.EndProgram();
    FAIL() << "EndProgram returned";
  } catch (const ProgramEnded& end) {
    // EndProgram leaves by throwing ProgramEnded. closed is false because a key, not a window
    // close, ended it.
    EXPECT_EQ(end.status, 0);
    EXPECT_FALSE(end.closed);
  }
  EXPECT_GE(host.Now(), 3.0);
  EXPECT_LE(host.Now(), 3.1 + 1e-9);  // polled every 100 ms
  EXPECT_EQ(ShownRow(1), "The story so far");
  // The message goes to row 30 while row 1 keeps what was printed before.
  EXPECT_EQ(ShownRow(30), "Press any key to continue");
}

// Enter held down from the command that ended the game: its auto-repeats (presses with no
// release between) run on into the end message, which must wait for a key pressed for it.
TEST(EndMessage, AKeyHeldIntoItDoesNothingUntilPressedAgain) {
  const Key enter = CharacterKey('\r');
  struct Case {
    const char* name;
    std::function<void(HeadlessHost&)> more;  // besides Enter held from 0.5 s to 3 s
    double endsAt;                            // -1: still waiting at the horizon
  };
  const Case cases[] = {
      {"Enter pressed again", [&](HeadlessHost& host) { host.TapAt(4.0, enter); }, 4.0},
      {"another key while Enter is down",
       [](HeadlessHost& host) { host.TapAt(2.0, CharacterKey('x')); }, 2.0},
      {"nothing more", [](HeadlessHost&) {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessHost host;
    Console console(host);
    console.InitScreen(12);
    host.PressAt(0.5, enter);
    // Repeats every 0.04 s from 1.0 s until just before 3.0 s: presses with no release between,
    // which must not end the wait.
    for (double t = 1.0; t < 3.0; t += 0.04) host.PressAt(t, enter);
    host.ReleaseAt(3.0, enter);
    c.more(host);
    // The script stops at 8 s. A wait still running then gets ScriptExhausted, which only the
    // "nothing more" case expects.
    host.SetHorizon(8.0);
    // Delay(1) leaves the clock at 1 s, while Enter is held, before EndProgram starts its wait.
    console.Delay(1);
    try {
      console.EndProgram();
      FAIL() << "EndProgram returned";
    } catch (const ProgramEnded& end) {
      EXPECT_EQ(end.status, 0);
      // The return must come within one 100 ms poll of the deciding key.
      EXPECT_GE(host.Now(), c.endsAt);
      EXPECT_LE(host.Now(), c.endsAt + 0.1 + 1e-9);
    } catch (const ScriptExhausted&) {
      EXPECT_EQ(c.endsAt, -1) << "still waiting at " << host.Now() << " s";
    }
    EXPECT_EQ(Trimmed(DecodeRow(host.LastFrame(), 30)), "Press any key to continue");
  }
}

TEST_F(ConsoleTest, PauseHoldsTheGameUntilAKeyWhichIsSwallowed) {
  host.PauseAt(1.0);
  host.TapAt(5.0, CharacterKey('s'));  // ends the pause, goes nowhere
  host.TapAt(6.0, CharacterKey('t'));
  std::string key;
  while ((key = console.ReadKey()).empty()) console.Delay(0.01);
  EXPECT_EQ(key, "t");
  EXPECT_NEAR(host.Now(), 6.0, 0.011);
  console.Delay(0.1);
  // Only 't' left anything behind, its press and its release.
  EXPECT_EQ(DrainCodes(), (std::vector<int>{'t', -'t'}));
  // The host clock starts at noon, 12 * 3600 s, and counts through the pause: 6 s of script plus
  // the final 0.1 s Delay.
  EXPECT_NEAR(console.TimerSeconds(0.001), 12 * 3600 + 6.1, 0.011);  // the clock ran on
}

// Held across the next pause, the key that ended the last one still gives no release.
TEST_F(ConsoleTest, AKeyThatEndedAPauseGivesNoReleaseAfterTheNextPause) {
  host.PauseAt(1.0);
  host.PressAt(2.0, CharacterKey('y'));  // ends the pause, goes nowhere
  host.PauseAt(3.0);
  host.ReleaseAt(4.0, CharacterKey('y'));
  host.TapAt(5.0, CharacterKey('s'));  // ends the second pause
  host.TapAt(6.0, CharacterKey('t'));
  std::string key;
  while ((key = console.ReadKey()).empty()) console.Delay(0.01);
  EXPECT_EQ(key, "t");
  console.Delay(0.1);
  // 'y' never reaches the code queue: its press ended the first pause, and its release fell in the
  // second.
  EXPECT_EQ(DrainCodes(), (std::vector<int>{'t', -'t'}));
}

TEST_F(ConsoleTest, CloseRequestEndsAWait) {
  host.CloseAt(2.0);
  try {
    console.WaitForKey();
    FAIL() << "WaitForKey returned";
  } catch (const ProgramEnded& end) {
    EXPECT_TRUE(end.closed);
    EXPECT_EQ(end.status, 0);
  }
  // The close ends the wait at once with no key pressed, reported as closed with status 0.
  EXPECT_DOUBLE_EQ(host.Now(), 2.0);
}

TEST_F(ConsoleTest, PacedLoopSleepsOnceAPassAndKeepsThirtyASecond) {
  console.LimitRate(30);
  const double start = host.Now();
  const int sleeps = host.SleepsAsked();
  // At 30 a second, 300 calls take 10 s of host time with one sleep per call. The call before the
  // loop is left out of both counts.
  for (int pass = 0; pass < 300; ++pass) console.LimitRate(30);
  EXPECT_EQ(host.SleepsAsked() - sleeps, 300);
  EXPECT_NEAR(host.Now() - start, 10.0, 1e-6);
}

TEST_F(ConsoleTest, CloseDuringAPacingWaitEndsTheGameAtOnce) {
  host.CloseAt(1.01);
  try {
    // The close at 1.01 s falls inside a pacing sleep and throws from there. The clock stops at
    // 1.01 s, not at the next thirtieth at about 1.033 s.
    for (;;) console.LimitRate(30);
  } catch (const ProgramEnded& end) {
    EXPECT_TRUE(end.closed);
  }
  EXPECT_DOUBLE_EQ(host.Now(), 1.01);
}

// The editor's pass at a turn's prompt: the saved page put back, the echo, the countdown.
class PromptPassTest : public ConsoleTest {
 protected:
  // Fills rows 1 to 23, leaves the prompt on row 24 and saves the whole page as page 1, so each
  // pass can start from it.
  PromptPassTest() {
    for (int row = 1; row < 24; ++row) console.PrintText("Row " + std::to_string(row), true);
    console.PrintText("> ", false);
    console.CopyPage(0, 1);
  }
  // One editor pass: pace, put page 1 back over page 0, echo the typed text at row 24, column 3,
  // then draw the countdown at row 2, column 32, from 9:59.9 less a tenth per pass.
  void Pass(const std::string& typed, int tenths) {
    console.LimitRate(30);
    console.CopyPage(1, 0);
    console.MoveCursor(24, 3);
    console.PrintText(typed, true);
    console.MoveCursor(2, 32);
    console.PrintFormatted(" ###:##.###", {9, 59.9 - tenths / 10.0});
  }
};

TEST_F(PromptPassTest, EachPassSleepsOnceAndShowsOnlyTheRowsItChanged) {
  TextRows countdown, countdownAndEcho;
  // TextRows hold zero-based indices, so 2 - 1 is screen row 2.
  countdown.Add(2 - 1);
  countdownAndEcho.Add(2 - 1);
  countdownAndEcho.Add(24 - 1);
  Pass("", 0);
  Pass("", 1);
  const int sleeps = host.SleepsAsked();
  const int frames = host.FramesShown();
  // The typed line grows, holds and shrinks, so some passes change the echo row and some do not.
  const std::vector<std::string> typed = {"", "", "G", "G", "GO", "GO", "G", ""};
  for (std::size_t i = 0; i < typed.size(); ++i) {
    Pass(typed[i], static_cast<int>(i) + 2);
    // The frame goes out at the next pass's wait.
    if (i == 0) continue;
    // The frame taken here shows pass i - 1 compared with pass i - 2. At i = 2 both are "", so
    // only the countdown changed. At i = 3 "G" follows "", so row 24 is added.
    const bool echoChanged = typed[i - 1] != (i >= 2 ? typed[i - 2] : "");
    EXPECT_EQ(host.RowsShown().back(), echoChanged ? countdownAndEcho : countdown) << i;
  }
  console.LimitRate(30);
  // The last LimitRate flushes the final pass: eight passes plus that call give nine sleeps and
  // nine frames.
  EXPECT_EQ(host.SleepsAsked() - sleeps, static_cast<int>(typed.size()) + 1);
  EXPECT_EQ(host.FramesShown() - frames, static_cast<int>(typed.size()) + 1);
  EXPECT_EQ(ShownRow(24), ">");
  // The last pass had tenths = 9, so 59.9 - 0.9 = 59.0, shown as 9:59.000.
  EXPECT_EQ(ShownRow(2), "Row 2                             9:59.000");
  EXPECT_EQ(ShownRow(23), "Row 23");
}

// Frames built up from their changed rows alone must come out as the whole screen would:
// each case run once with a frame after every step, once shown only at the end.
TEST(ChangedRows, FramesOfChangedRowsAddUpToTheWholeScreen) {
  using Step = std::function<void(Console&)>;
  // Builds a step printing count numbered lines; 35 or 40 of them scroll past row 30.
  auto lines = [](int count, const std::string& word) {
    return [=](Console& c) {
      for (int i = 1; i <= count; ++i) c.PrintText(word + " " + std::to_string(i), true);
    };
  };
  const std::vector<std::pair<const char*, std::vector<Step>>> cases = {
      {"scrolling", {lines(20, "a"), lines(20, "b"), lines(3, "c")}},
      {"saved page put back after a scroll",
       {lines(10, "a"), [](Console& c) { c.CopyPage(0, 1); }, lines(40, "b"),
        [](Console& c) { c.CopyPage(1, 0); }, lines(2, "c")}},
      {"page saved after a scroll, put back over a cleared screen",
       {lines(35, "a"), [](Console& c) { c.CopyPage(0, 1); }, [](Console& c) { c.ClearScreen(); },
        lines(3, "b"), [](Console& c) { c.CopyPage(1, 0); }}},
      {"the empty page 1 copied over a written screen",
       {lines(5, "a"), [](Console& c) { c.CopyPage(1, 0); }, lines(1, "b")}},
      {"colours, clearing and row 30",
       {lines(3, "a"), [](Console& c) { c.SetColor(14, 1); }, [](Console& c) { c.ClearScreen(); },
        [](Console& c) { c.MoveCursor(30, 70); }, [](Console& c) { c.PrintText("bottom", false); },
        lines(2, "b")}},
  };
  for (const auto& [name, steps] : cases) {
    HeadlessHost live, whole;
    // As a host that shows pixels keeps them: one image, each frame's changed rows painted.
    PixelPage livePixels{};
    live.onFrame = [&](const Page& page, double) {
      PaintRows(page, live.RowsShown().back(), livePixels, kPaletteIndices);
    };
    Console liveConsole(live), wholeConsole(whole);
    liveConsole.InitScreen(12);
    wholeConsole.InitScreen(12);
    for (const Step& step : steps) {
      step(liveConsole);
      // Only the live console waits, so it presents the changed rows after every step, while the
      // other console shows a single frame at the end.
      liveConsole.Delay(0.05);
      step(wholeConsole);
    }
    liveConsole.PresentScreen();
    wholeConsole.PresentScreen();
    // The two consoles are compared three ways: decoded text, frame cells, and the pixels painted
    // row by row against a full render of the final frame.
    EXPECT_EQ(DecodeText(live.LastFrame()), DecodeText(whole.LastFrame())) << name;
    EXPECT_TRUE(live.LastFrame() == whole.LastFrame()) << name;
    EXPECT_TRUE(livePixels == Render(whole.LastFrame())) << name;
  }
}

}  // namespace
}  // namespace console
