// Reads a screenshot of the game's window (binary PPM on stdin) back as the console's screen:
// the 30 lines of text it shows, then the colours it uses. For tests.
//
// Usage: xwd -silent -id WIN | convert xwd:- ppm:- | decode_screenshot [X Y SCALE]
//
// Without arguments the image must be the 640 x 480 client area. With X Y SCALE the screen is
// the SCALE-times enlarged picture whose top left is at (X, Y) of a larger image (the window
// in full screen); every SCALE x SCALE block must then be one colour, and the colours outside
// the picture are listed separately.
//
// Output: 30 lines of text (bytes outside printable ASCII as \xNN, a cell matching no
// character as \x7f), then "colours R,G,B ..." for the screen, then, with X Y SCALE,
// "outside R,G,B ...". Colours not in the palette are listed too and make cells undecodable.
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "console/font.h"
#include "console/page.h"
#include "console/render.h"

namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  console::Rgb At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "decode_screenshot: " << message << "\n";
  std::exit(1);
}

// Skips white space and '#' comments between the header's fields.
int HeaderNumber(std::istream& in) {
  for (;;) {
    const int c = in.peek();
    if (c == '#') {
      std::string comment;
      std::getline(in, comment);
    } else if (std::isspace(c)) {
      in.get();
    } else {
      break;
    }
  }
  int value = -1;
  if (!(in >> value)) Fail("bad PPM header");
  return value;
}

Image ReadPpm(std::istream& in) {
  std::string magic(2, ' ');
  in.read(magic.data(), 2);
  if (magic != "P6") Fail("not a binary PPM (P6)");
  Image image;
  image.width = HeaderNumber(in);
  image.height = HeaderNumber(in);
  if (HeaderNumber(in) != 255) Fail("only 8-bit PPM is read");
  in.get();  // the single white-space byte before the pixels
  image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()),
          static_cast<std::streamsize>(image.rgb.size()));
  if (in.gcount() != static_cast<std::streamsize>(image.rgb.size())) Fail("PPM cut short");
  return image;
}

using Colour = std::tuple<int, int, int>;

std::string ColourList(const std::set<Colour>& colours) {
  std::string text;
  for (const auto& [r, g, b] : colours) {
    // Appended piece by piece: " " + std::to_string(...) draws a false -Wrestrict from g++ 12
    // at -O3.
    text += ' ';
    text += std::to_string(r);
    text += ',';
    text += std::to_string(g);
    text += ',';
    text += std::to_string(b);
  }
  return text;
}

std::uint8_t PaletteIndex(console::Rgb rgb) {
  for (std::size_t i = 0; i < console::kPalette.size(); ++i) {
    if (console::kPalette[i] == rgb) return static_cast<std::uint8_t>(i);
  }
  return 255;  // no screen colour: the cell will not decode
}

// Glyph pattern -> character; printable ASCII wins over other codes with the same pattern.
const std::map<console::Glyph, char>& GlyphIndex() {
  static const auto* index = [] {
    auto* map = new std::map<console::Glyph, char>();
    for (int c = 32; c < 127; ++c) map->emplace(console::kFont[c], static_cast<char>(c));
    for (int c = 0; c < 256; ++c) map->emplace(console::kFont[c], static_cast<char>(c));
    return map;
  }();
  return *index;
}

// The character a cell of the picture shows, row and column from 0. The cell's background is
// taken to be its top-left pixel's colour; if that gives no known glyph, the other colour is
// tried as the background (a glyph that fills its corner). A cell of more than two colours,
// or of a pattern the font lacks, reads as '\x7f'.
char DecodeCell(const console::PixelPage& pixels, int row, int column) {
  const std::uint8_t* cell =
      pixels.data() + static_cast<std::size_t>(row * console::kCellHeight) * console::kScreenWidth +
      column * console::kCellWidth;
  const std::uint8_t corner = cell[0];
  int other = -1;
  console::Glyph bits{};
  for (int y = 0; y < console::kCellHeight; ++y) {
    for (int x = 0; x < console::kCellWidth; ++x) {
      const std::uint8_t pixel = cell[y * console::kScreenWidth + x];
      if (pixel == corner) continue;
      if (other < 0) other = pixel;
      if (pixel != other) return '\x7f';
      bits[y] = static_cast<std::uint8_t>(bits[y] | (0x80 >> x));
    }
  }
  const auto& index = GlyphIndex();
  if (auto it = index.find(bits); it != index.end()) return it->second;
  for (auto& b : bits) b = static_cast<std::uint8_t>(~b);
  if (auto it = index.find(bits); it != index.end()) return it->second;
  return '\x7f';
}

std::string Escaped(const std::string& line) {
  std::string text;
  for (unsigned char c : line) {
    if (c >= 32 && c < 127 && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      text += hex;
    }
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  int left = 0, top = 0, scale = 1;
  if (argc == 4) {
    left = std::atoi(argv[1]);
    top = std::atoi(argv[2]);
    scale = std::atoi(argv[3]);
  } else if (argc != 1) {
    Fail("usage: decode_screenshot [X Y SCALE] < image.ppm");
  }
  std::ios::sync_with_stdio(false);
  const Image image = ReadPpm(std::cin);
  const bool whole = argc == 1;
  if (whole && (image.width != console::kScreenWidth || image.height != console::kScreenHeight)) {
    Fail("expected 640 x 480, got " + std::to_string(image.width) + " x " +
         std::to_string(image.height));
  }
  if (scale < 1 || left < 0 || top < 0 || left + scale * console::kScreenWidth > image.width ||
      top + scale * console::kScreenHeight > image.height) {
    Fail("the picture does not lie inside the image");
  }

  console::PixelPage page{};
  std::set<Colour> inside, outside;
  int blurred = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const console::Rgb rgb = image.At(x, y);
      const bool in = x >= left && y >= top && x < left + scale * console::kScreenWidth &&
                      y < top + scale * console::kScreenHeight;
      (in ? inside : outside).insert({rgb.r, rgb.g, rgb.b});
      if (!in) continue;
      const int sx = (x - left) / scale, sy = (y - top) / scale;
      const std::size_t at = static_cast<std::size_t>(sy) * console::kScreenWidth + sx;
      if ((x - left) % scale == 0 && (y - top) % scale == 0) {
        page[at] = PaletteIndex(rgb);
      } else if (!(image.At(left + sx * scale, top + sy * scale) == rgb)) {
        ++blurred;
      }
    }
  }
  for (int row = 0; row < console::kRows; ++row) {
    std::string line(console::kColumns, ' ');
    for (int column = 0; column < console::kColumns; ++column)
      line[static_cast<std::size_t>(column)] = DecodeCell(page, row, column);
    std::cout << Escaped(line) << "\n";
  }
  std::cout << "colours" << ColourList(inside) << "\n";
  if (!whole) std::cout << "outside" << ColourList(outside) << "\n";
  if (blurred > 0) {
    std::cerr << "decode_screenshot: " << blurred << " pixels differ from their block\n";
    return 3;
  }
  return 0;
}
