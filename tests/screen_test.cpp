// Printing on the text screen: the fit rule, column 80, scrolling and the cursor, read back
// from the pixels.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "console/headless/headless.h"

namespace console {
namespace {

// Drops trailing spaces so a row compares by its text alone. For "row 2" followed by 75 spaces it
// keeps "row 2"; for an all-space row, find_last_not_of gives npos, which plus one wraps to 0 and
// erases everything.
std::string Trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

// Fills rows 1-30 with "row N" so scrolling shows which rows moved.
void NumberRows(Screen& screen) {
  // Moving the cursor before each print, with no line end, keeps every label on its own row at
  // column 1, so no print scrolls while the rows are filled.
  for (int row = 1; row <= kRows; ++row) {
    screen.MoveCursor(row, 1);
    screen.Print("row " + std::to_string(row), false);
  }
}

// One printing case: `act` runs on a fresh Screen, then only the rows listed in `rows` are
// compared, and the cursor must end at (cursorRow, cursorColumn), both counted from 1.
struct PrintCase {
  const char* name;
  std::function<void(Screen&)> act;
  std::map<int, std::string> rows;  // row -> its text (trailing spaces dropped)
  int cursorRow;
  int cursorColumn;
};

// Lets gtest show a failing case by its name instead of the bytes of the struct.
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class Printing : public ::testing::TestWithParam<PrintCase> {};

TEST_P(Printing, ShowsRowsAndCursor) {
  const PrintCase& c = GetParam();
  Screen screen;
  c.act(screen);
  // The text is read back from the visible page's pixels, one string per row indexed from 0, hence
  // row - 1 below.
  const auto text = DecodeText(screen.Visible());
  for (const auto& [row, expected] : c.rows) {
    EXPECT_EQ(Trimmed(text[row - 1]), expected) << "row " << row;
  }
  EXPECT_EQ(screen.CursorRow(), c.cursorRow);
  EXPECT_EQ(screen.CursorColumn(), c.cursorColumn);
}

// 74 characters leave columns 75 to 80 free, six in all; 80 characters fill a row exactly.
const std::string k74(74, 'a');
const std::string k80(80, 'b');

INSTANTIATE_TEST_SUITE_P(
    Rules, Printing,
    ::testing::Values(PrintCase{"LineEndMovesToNextRow",
                                [](Screen& s) { s.Print("Hello", true); },
                                {{1, "Hello"}, {2, ""}},
                                2,
                                1},
                      PrintCase{"WithoutLineEndStaysOnRow",
                                [](Screen& s) {
                                  s.Print("Hi", false);
                                  s.Print("!", false);
                                },
                                {{1, "Hi!"}},
                                1,
                                4},
                      PrintCase{"FitRuleStartsTextThatWouldNotFitOnNewRow",
                                [](Screen& s) {
                                  // 74 + 7 = 81 columns, one too many, so "1234567" starts on row
                                  // 2 and the cursor ends at column 8.
                                  s.Print(k74, false);
                                  s.Print("1234567", false);
                                },
                                {{1, k74}, {2, "1234567"}},
                                2,
                                8},
                      PrintCase{"TextThatJustFitsStaysOnRow",
                                [](Screen& s) {
                                  // 74 + 6 = 80 fills row 1 exactly, so the text stays there and
                                  // the cursor is reported at row 2, column 1.
                                  s.Print(k74, false);
                                  s.Print("123456", false);
                                },
                                {{1, k74 + "123456"}, {2, ""}},
                                2,
                                1},
                      PrintCase{"FitRuleNotInColumnOne",
                                [](Screen& s) { s.Print(k80 + "cd", true); },
                                {{1, k80}, {2, "cd"}},
                                3,
                                1},
                      PrintCase{"LongTextFromMidRowBreaksFirstThenWraps",
                                [](Screen& s) {
                                  // From column 3 the 81 characters do not fit, so they first move
                                  // to row 2 and then wrap after 80, leaving "c" on row 3. From
                                  // column 1, as in the case above, moving would not help, so the
                                  // text simply wraps.
                                  s.Print("xy", false);
                                  s.Print(k80 + "c", true);
                                },
                                {{1, "xy"}, {2, k80}, {3, "c"}},
                                4,
                                1},
                      PrintCase{"EightyWithLineEndTakesOneRow",
                                [](Screen& s) {
                                  s.Print(k80, true);
                                  s.Print("next", true);
                                },
                                {{1, k80}, {2, "next"}, {3, ""}},
                                3,
                                1},
                      PrintCase{"EightyWithoutLineEndWaitsForNextText",
                                [](Screen& s) {
                                  // A full row without a line end leaves a wrap waiting: the next
                                  // text goes to row 2, and its own line end moves the cursor to
                                  // row 3, as if the 80 characters had ended the line.
                                  s.Print(k80, false);
                                  s.Print("next", true);
                                },
                                {{1, k80}, {2, "next"}, {3, ""}},
                                3,
                                1},
                      PrintCase{"EmptyTextKeepsTheWaitingWrap",
                                [](Screen& s) {
                                  s.Print(k80, false);
                                  s.Print("", false);
                                  s.Print("x", false);
                                },
                                {{1, k80}, {2, "x"}},
                                2,
                                2},
                      PrintCase{"LoneLineEndAfterEightyMakesOneLineEnd",
                                [](Screen& s) {
                                  // The waiting wrap and the lone line end together move down one
                                  // row only, so "x" lands on row 2, not row 3.
                                  s.Print(k80, false);
                                  s.Print("", true);
                                  s.Print("x", false);
                                },
                                {{1, k80}, {2, "x"}, {3, ""}},
                                2,
                                2},
                      PrintCase{"MoveCursorClearsTheWaitingWrap",
                                [](Screen& s) {
                                  // Moving the cursor drops the waiting wrap, so row 2 stays empty
                                  // and "x" prints at row 5, column 3.
                                  s.Print(k80, false);
                                  s.MoveCursor(5, 3);
                                  s.Print("x", false);
                                },
                                {{1, k80}, {2, ""}, {5, "  x"}, {6, ""}},
                                5,
                                4},
                      PrintCase{"WaitingWrapOnRow29ReportsRow29",
                                [](Screen& s) {
                                  // On row 29 the waiting wrap does not scroll yet; the cursor is
                                  // reported at row 29, column 1.
                                  s.MoveCursor(29, 1);
                                  s.Print(k80, false);
                                },
                                {{29, k80}},
                                29,
                                1},
                      PrintCase{
                          "LineEndOnRow29Scrolls",
                          [](Screen& s) {
                            // "last" overwrites the first four characters of "row 29", giving
                            // "last29". The line end then scrolls rows 1 to 29 up by one, blanks
                            // row 29 and leaves row 30 untouched.
                            NumberRows(s);
                            s.MoveCursor(29, 1);
                            s.Print("last", true);
                          },
                          {{1, "row 2"}, {27, "row 28"}, {28, "last29"}, {29, ""}, {30, "row 30"}},
                          29,
                          1},
                      PrintCase{"LineEndOnRow30ScrollsRowsAbove",
                                [](Screen& s) {
                                  // Even from row 30, a line end scrolls only rows 1 to 29 and
                                  // puts the cursor on row 29, so "low 30" stays where it was
                                  // printed.
                                  NumberRows(s);
                                  s.MoveCursor(30, 1);
                                  s.Print("low", true);
                                },
                                {{1, "row 2"}, {28, "row 29"}, {29, ""}, {30, "low 30"}},
                                29,
                                1},
                      PrintCase{"TextRunningPastRow29Scrolls",
                                [](Screen& s) {
                                  NumberRows(s);
                                  // From column 75, ten characters would reach column 84, so the
                                  // fit rule starts them on a new row. Past row 29 that means
                                  // scrolling, and the text ends on row 29 with the cursor at
                                  // column 11.
                                  s.MoveCursor(29, 75);
                                  s.Print("0123456789", false);
                                },
                                {{1, "row 2"}, {28, "row 29"}, {29, "0123456789"}, {30, "row 30"}},
                                29,
                                11},
                      PrintCase{"ClearResetsCursor",
                                [](Screen& s) {
                                  s.Print("gone", true);
                                  // Clear blanks the page and puts the cursor back at row 1,
                                  // column 1.
                                  s.Clear();
                                },
                                {{1, ""}},
                                1,
                                1}),
    [](const ::testing::TestParamInfo<PrintCase>& param) { return param.param.name; });

TEST(Screen, ColoursAreForegroundOnBackground) {
  Screen screen;
  // Foreground 14 on background 1; Clear fills the page with the background, so after "A" exactly
  // colours 1 and 14 are used.
  screen.SetColor(14, 1);
  screen.Clear();
  screen.Print("A", false);
  EXPECT_EQ(ColoursUsed(screen.Visible()), (std::set<int>{1, 14}));
  screen.SetColor(16, -1);  // out of range: unchanged
  // "B" is still drawn 14 on 1, so the set of colours does not grow.
  screen.Print("B", false);
  EXPECT_EQ(ColoursUsed(screen.Visible()), (std::set<int>{1, 14}));
}

TEST(Screen, CopyPageRestoresPixelsNotCursor) {
  Screen screen;
  screen.Print("kept", true);
  // Copies page 0 to page 1; the second call copies it back, so "extra" printed in between
  // disappears while the cursor stays on row 3, after the two line ends.
  screen.CopyPage(0, 1);
  screen.Print("extra", true);
  screen.CopyPage(1, 0);
  const auto text = DecodeText(screen.Visible());
  EXPECT_EQ(Trimmed(text[0]), "kept");
  EXPECT_EQ(Trimmed(text[1]), "");
  EXPECT_EQ(screen.CursorRow(), 3);
}

TEST(Screen, PageOneStartsBlack) {
  // Page 1 was never written to, so copying it onto page 0 leaves only colour 0 on the visible
  // page.
  Screen screen;
  screen.Print("text", true);
  screen.CopyPage(1, 0);
  EXPECT_EQ(ColoursUsed(screen.Visible()), (std::set<int>{0}));
}

}  // namespace
}  // namespace console
