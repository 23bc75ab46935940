// The built-in VGA font: the glyphs' shapes, every character painted in pixels, and every
// printable character read back off the screen.
#include "console/font.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/headless/headless.h"
#include "console/render.h"
#include "console/screen.h"

namespace console {
namespace {

Glyph Inverse(const Glyph& glyph) {
  Glyph inverse{};
  for (int row = 0; row < 16; ++row) inverse[row] = static_cast<std::uint8_t>(~glyph[row]);
  return inverse;
}

std::string Printable(int first, int last) {
  std::string text;
  for (int c = first; c <= last; ++c) text += static_cast<char>(c);
  return text;
}

// The text screen reads a cell in either colour, so no printable character may share a
// glyph with another, nor be another's inverse.
TEST(Font, PrintableAsciiGlyphsAreDistinctInEitherColour) {
  std::map<Glyph, int> seen;
  for (int c = 32; c <= 126; ++c) {
    const auto [it, fresh] = seen.emplace(kFont[c], c);
    EXPECT_TRUE(fresh) << "'" << static_cast<char>(c) << "' looks like '"
                       << static_cast<char>(it->second) << "'";
  }
  for (int c = 32; c <= 126; ++c) {
    if (const auto it = seen.find(Inverse(kFont[c])); it != seen.end()) {
      ADD_FAILURE() << "'" << static_cast<char>(c) << "' inverted looks like '"
                    << static_cast<char>(it->second) << "'";
    }
  }
}

TEST(Font, OnlyNulSpaceAndNoBreakSpaceAreBlank) {
  for (int c = 0; c < 256; ++c) {
    const bool blank = kFont[c] == Glyph{};
    EXPECT_EQ(blank, c == 0 || c == ' ' || c == 0xFF) << "code " << c;
  }
}

TEST(Font, GlyphsHaveTheVgaShapes) {
  struct Case {
    int code;
    Glyph rows;
  };
  const Case cases[] = {
      {'A', {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
      {'_', {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0}},
      {'g', {0, 0, 0, 0, 0, 0x76, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x7C, 0x0C, 0xCC, 0x78, 0}},
      // Code page 437 pictures: a smiling face, box drawings single and double.
      {0x01, {0, 0, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xA5, 0x99, 0x81, 0x81, 0x7E, 0, 0, 0, 0}},
      {0xB3,
       {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
        0x18}},
      {0xC4, {0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0xCD, {0, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(kFont[c.code], c.rows) << "code " << c.code;
}

// Pixels are what the window, the Windows window and the page show: each cell its glyph in
// its two colours, at its place.
TEST(Font, EveryCharacterIsPaintedInItsColoursAtItsCell) {
  Screen screen;
  screen.SetColor(14, 1);
  std::string all;
  for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
  screen.MoveCursor(1, 1);
  screen.Print(all, false);
  const PixelPage pixels = Render(screen.Visible());
  for (int code = 0; code < 256; ++code) {
    const int row = code / kColumns, column = code % kColumns;
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        const bool lit = (kFont[static_cast<std::size_t>(code)][y] & (0x80 >> x)) != 0;
        const int pixel = pixels[static_cast<std::size_t>(row * kCellHeight + y) * kScreenWidth +
                                 column * kCellWidth + x];
        ASSERT_EQ(lit ? 14 : 1, pixel) << "code " << code << " at " << x << "," << y;
      }
    }
  }
  // The cells not printed on stay black, as the screen started.
  EXPECT_EQ(pixels[static_cast<std::size_t>(4 * kCellHeight) * kScreenWidth], 0);
}

TEST(Font, EveryPrintableCharacterReadsBackOffTheScreen) {
  const std::string first = Printable(32, 79);
  const std::string second = Printable(80, 126);
  struct Colours {
    int foreground, background;
  };
  for (const Colours colours : {Colours{7, 0}, Colours{14, 1}, Colours{0, 15}}) {
    Screen screen;
    screen.SetColor(colours.foreground, colours.background);
    screen.Clear();
    screen.Print(first, true);
    screen.Print(second, true);
    const std::vector<std::string> text = DecodeText(screen.Visible());
    EXPECT_EQ(text[0].substr(0, first.size()), first)
        << colours.foreground << " on " << colours.background;
    EXPECT_EQ(text[1].substr(0, second.size()), second)
        << colours.foreground << " on " << colours.background;
  }
}

}  // namespace
}  // namespace console
