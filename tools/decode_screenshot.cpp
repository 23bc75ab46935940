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
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "console/headless/headless.h"
#include "console/page.h"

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

  console::Page page{};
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
  for (const std::string& line : console::DecodeText(page)) std::cout << Escaped(line) << "\n";
  std::cout << "colours" << ColourList(inside) << "\n";
  if (!whole) std::cout << "outside" << ColourList(outside) << "\n";
  if (blurred > 0) {
    std::cerr << "decode_screenshot: " << blurred << " pixels differ from their block\n";
    return 3;
  }
  return 0;
}
