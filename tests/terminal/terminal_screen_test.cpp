// What the terminal is sent: the screen's characters read off its pages, only the cells that
// changed, centred, and the message in a terminal too small.
#include "console/terminal/terminal_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "console/font.h"
#include "console/screen.h"
#include "console/terminal/code_page.h"
#include "console/screen_cells.h"

namespace console {
namespace {

Cells CellsOf(const Screen& screen) {
  Cells cells{};
  CellReader().Read(screen.Visible(), {0, kScreenHeight}, cells);
  return cells;
}

// The terminal is told to show what the console drew: each cell read back, drawn again from
// the font, gives the same pixels (a glyph and its inverse in swapped colours are one picture).
TEST(CellReader, ReadsEveryCharacterOfTheFontInItsColours) {
  Screen screen;
  screen.Reset();
  screen.SetColor(14, 1);
  std::string all;
  for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
  screen.MoveCursor(1, 1);
  screen.Print(all, false);
  const Cells cells = CellsOf(screen);
  const Page& page = screen.Visible();
  for (int code = 0; code < 256; ++code) {
    const int row = code / kColumns, column = code % kColumns;
    const Cell& cell = cells[static_cast<std::size_t>(code)];
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        const bool lit = (GlyphFor(static_cast<char>(cell.code))[y] & (0x80 >> x)) != 0;
        const int pixel = page[static_cast<std::size_t>(row * kCellHeight + y) * kScreenWidth +
                               column * kCellWidth + x];
        ASSERT_EQ(lit ? cell.foreground : cell.background, pixel)
            << "code " << code << " read as " << int{cell.code} << " at " << x << "," << y;
      }
    }
  }
  // Printable ASCII reads as itself; a blank cell as a space.
  for (int code = 32; code < 127; ++code)
    EXPECT_EQ(cells[static_cast<std::size_t>(code)].code, code);
  EXPECT_EQ(cells[300].code, ' ');
}

TEST(CellReader, ReadsAgainOnlyWhatChangedAndGetsTheSameAsAFreshRead) {
  Screen screen;
  screen.Reset();
  screen.Print("> GO NORTH", false);
  CellReader reader;
  Cells cells{};
  reader.Read(screen.Visible(), {0, kScreenHeight}, cells);
  screen.MoveCursor(1, 3);
  screen.Print("LOOK", false);
  screen.MoveCursor(2, 1);
  screen.SetColor(15, 4);
  screen.Print("#", false);
  reader.Read(screen.Visible(), {0, 2 * kCellHeight}, cells);
  EXPECT_EQ(cells, CellsOf(screen));
  EXPECT_EQ(cells[2].code, 'L');
  EXPECT_EQ(cells[kColumns].background, 4);
}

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
  const Cells countdown = CellsOf(screen);
  terminal.Update(countdown);
  screen.MoveCursor(2, 39);
  screen.Print("467", false);
  // The changed digits at their place, nothing else.
  EXPECT_EQ(terminal.Update(CellsOf(screen)), "\x1b[2;39H467");
  EXPECT_EQ(terminal.Update(CellsOf(screen)), "");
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
