// What the terminal is sent: the screen's cells as they are, only the ones that changed,
// centred, and the message in a terminal too small.
#include "console/terminal/terminal_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"
#include "console/terminal/code_page.h"

namespace console {
namespace {

// What the host hands the terminal: the cells of page 0 as they are.
Page CellsOf(const Screen& screen) { return screen.Visible(); }

TEST(CodePage, MapsTheFontsCharactersToUnicode) {
  EXPECT_EQ(UnicodeOf('A'), U'A');
  EXPECT_EQ(UnicodeOf(0), U' ');
  EXPECT_EQ(UnicodeOf(1), U'\u263A');
  EXPECT_EQ(UnicodeOf(0xC9), U'\u2554');
  EXPECT_EQ(UnicodeOf(0xDB), U'\u2588');
  EXPECT_EQ(Utf8Of(0x82), "\xc3\xa9");      // é
  EXPECT_EQ(Utf8Of(0xB0), "\xe2\x96\x91");  // ░
}

class TerminalScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.Reset();
    screen.Print("> ", false);
  }
  Screen screen;
  TerminalScreen terminal;
};

TEST_F(TerminalScreenTest, FirstFrameWhole_ThenOnlyChangesThenNothing) {
  terminal.Resize(80, 30);
  const std::string first = terminal.Update(CellsOf(screen));
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(first.find("\x1b[38;5;248;48;5;16m"), std::string::npos);  // grey on black
  EXPECT_NE(first.find("\x1b[1;1H> "), std::string::npos);
  screen.MoveCursor(2, 32);
  screen.Print("  9:59.500", false);
  const Page countdown = CellsOf(screen);
  terminal.Update(countdown);
  screen.MoveCursor(2, 39);
  screen.Print("467", false);
  // The changed digits at their place, nothing else.
  EXPECT_EQ(terminal.Update(CellsOf(screen)), "\x1b[2;39H467");
  EXPECT_EQ(terminal.Update(CellsOf(screen)), "");
}

// Once given a place, the cursor rests there after every update, in a larger terminal too:
// after the countdown's digits it goes back; a place moved on a still screen is the move
// alone; column 81 (after a full row) is column 80.
TEST_F(TerminalScreenTest, CursorRestsAtThePlaceGiven) {
  terminal.Resize(100, 40);  // the screen at column 11, row 6
  terminal.PlaceCursor({1, 3});
  EXPECT_TRUE(terminal.Update(CellsOf(screen)).ends_with("\x1b[6;13H"));
  screen.MoveCursor(2, 39);
  screen.Print("467", false);
  EXPECT_EQ(terminal.Update(CellsOf(screen)), "\x1b[7;49H467\x1b[6;13H");
  EXPECT_EQ(terminal.Update(CellsOf(screen)), "");
  terminal.PlaceCursor({30, 81});
  EXPECT_EQ(terminal.Update(CellsOf(screen)), "\x1b[35;90H");
}

TEST_F(TerminalScreenTest, SynchronizedOnlyWhereOfferedAndForFramesOfSeveralPieces) {
  terminal.Resize(80, 30);
  terminal.SetSyncOutput(true);
  const std::string whole = terminal.Update(CellsOf(screen));
  EXPECT_EQ(whole.rfind("\x1b[?2026h", 0), 0u);
  EXPECT_TRUE(whole.ends_with("\x1b[?2026l"));
  screen.MoveCursor(5, 1);
  screen.Print("X", false);
  EXPECT_EQ(terminal.Update(CellsOf(screen)), "\x1b[5;1HX");
  screen.MoveCursor(6, 1);
  screen.Print("Y", false);
  screen.MoveCursor(9, 70);
  screen.Print("Z", false);
  EXPECT_EQ(terminal.Update(CellsOf(screen)), "\x1b[?2026h\x1b[6;1HY\x1b[9;70HZ\x1b[?2026l");
}

TEST_F(TerminalScreenTest, CentredInALargerTerminal) {
  terminal.Resize(100, 40);
  const std::string whole = terminal.Update(CellsOf(screen));
  EXPECT_NE(whole.find("\x1b[6;11H> "), std::string::npos);
  screen.MoveCursor(30, 80);
  screen.Print("!", false);
  EXPECT_EQ(terminal.Update(CellsOf(screen)), "\x1b[35;90H!");
}

TEST_F(TerminalScreenTest, TooSmallShowsTheSizesOnceThenTheWholeScreenWhenLargeEnough) {
  terminal.Resize(60, 20);
  const std::string message = terminal.Update(CellsOf(screen));
  EXPECT_NE(message.find("\x1b[10;4HThe terminal must be at least 80 x 30; it is 60 x 20."),
            std::string::npos)
      << message;
  screen.Print("GO", false);
  EXPECT_EQ(terminal.Update(CellsOf(screen)), "");
  terminal.Resize(80, 30);
  const std::string whole = terminal.Update(CellsOf(screen));
  EXPECT_NE(whole.find("\x1b[1;1H> GO"), std::string::npos);
}

TEST(TooSmallMessage, FitsTheTerminalsWidth) {
  EXPECT_EQ(TerminalScreen::TooSmallMessage(30, 10), "Needs 80 x 30, is 30 x 10");
  EXPECT_EQ(TerminalScreen::TooSmallMessage(10, 5), "Needs 80 x");
}

}  // namespace
}  // namespace console
