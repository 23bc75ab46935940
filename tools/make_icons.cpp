// Makes the game's icons from its one source picture (an XPM): PNG files for the hicolor icon
// theme, and a C++ source holding the icons the window carries. Part of the build.
//
// Usage: make_icons SOURCE.xpm NAME PNG_DIR WINDOW_ICON.cpp
//        make_icons --web SOURCE.xpm SITE_DIR
//
// Every size is the picture scaled by the largest whole number that fits, nearest neighbour,
// centred on the colour of its top left pixel: each source pixel stays a crisp square. PNGs go
// to PNG_DIR/NxN/apps/NAME.png for the theme's usual sizes, as indexed colour; the C++ source
// defines app::WindowIcon() with the sizes whole multiples of the picture in _NET_WM_ICON's
// layout (width, height, then 0xAARRGGBB pixels). With --web: the web page's icons for its
// manifest, SITE_DIR/icon-192.png and SITE_DIR/icon-512.png.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kThemeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int kWindowSizes[] = {16, 32, 48, 64};
// The sizes a web app manifest needs for the home screen and the splash screen.
constexpr int kWebSizes[] = {192, 512};

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "make_icons: " << message << "\n";
  std::exit(1);
}

// A picture of palette indices; index `transparent` (if any) is see-through.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB
  int transparent = -1;
  std::vector<int> pixels;  // row by row from the top
  int At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The quoted strings of an XPM file, in order (comments may not hold quotes).
std::vector<std::string> QuotedStrings(const std::string& text) {
  std::vector<std::string> strings;
  for (std::size_t i = text.find('"'); i != std::string::npos; i = text.find('"', i + 1)) {
    const std::size_t end = text.find('"', i + 1);
    if (end == std::string::npos) Fail("unterminated string");
    strings.push_back(text.substr(i + 1, end - i - 1));
    i = end;
  }
  return strings;
}

// XPM 3 with one character per pixel and colours given as "c #RRGGBB" or "c None".
Picture ReadXpm(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot read " + path);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  const std::vector<std::string> strings = QuotedStrings(text);
  if (strings.empty()) Fail(path + ": no XPM values");
  Picture picture;
  int colours = 0, perPixel = 0;
  if (std::sscanf(strings[0].c_str(), "%d %d %d %d", &picture.width, &picture.height, &colours,
                  &perPixel) != 4 ||
      picture.width <= 0 || picture.height <= 0 || colours <= 0 || colours > 256 || perPixel != 1) {
    Fail(path + ": need \"W H COLOURS 1\"");
  }
  if (strings.size() != static_cast<std::size_t>(1 + colours + picture.height)) {
    Fail(path + ": wrong number of lines");
  }
  std::map<char, int> index;
  for (int i = 0; i < colours; ++i) {
    const std::string& line = strings[1 + i];
    std::istringstream fields(line.substr(1));
    std::string key, value;
    fields >> key >> value;
    if (line.empty() || key != "c") Fail(path + ": bad colour \"" + line + "\"");
    if (value == "None") {
      picture.transparent = i;
      picture.palette.push_back(0);
    } else if (value.size() == 7 && value[0] == '#') {
      picture.palette.push_back(
          static_cast<std::uint32_t>(std::stoul(value.substr(1), nullptr, 16)));
    } else {
      Fail(path + ": colours must be #RRGGBB or None: \"" + line + "\"");
    }
    index[line[0]] = i;
  }
  for (int y = 0; y < picture.height; ++y) {
    const std::string& row = strings[1 + colours + y];
    if (row.size() != static_cast<std::size_t>(picture.width)) Fail(path + ": bad row length");
    for (char c : row) {
      const auto found = index.find(c);
      if (found == index.end()) Fail(path + ": pixel of no colour: " + std::string(1, c));
      picture.pixels.push_back(found->second);
    }
  }
  return picture;
}

// The picture as a size x size icon: palette indices, row by row.
std::vector<int> Scaled(const Picture& picture, int size) {
  const int scale = std::max(1, std::min(size / picture.width, size / picture.height));
  if (picture.width * scale > size || picture.height * scale > size) {
    Fail("the picture is larger than a " + std::to_string(size) + " pixel icon");
  }
  const int left = (size - picture.width * scale) / 2;
  const int top = (size - picture.height * scale) / 2;
  std::vector<int> icon(static_cast<std::size_t>(size) * size, picture.At(0, 0));
  for (int y = 0; y < picture.height * scale; ++y) {
    for (int x = 0; x < picture.width * scale; ++x) {
      icon[static_cast<std::size_t>(top + y) * size + left + x] = picture.At(x / scale, y / scale);
    }
  }
  return icon;
}

// --- PNG: indexed colour, stored (uncompressed) deflate blocks; small at 1 bit a pixel ---

std::uint32_t Crc(const std::string& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void PutBig(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void Chunk(std::string& png, const char* type, const std::string& data) {
  PutBig(png, static_cast<std::uint32_t>(data.size()));
  const std::string typed = type + data;
  png += typed;
  PutBig(png, Crc(typed));
}

std::string Zlib(const std::string& raw) {
  std::string out = "\x78\x01";  // deflate, 32 KiB window, no preset dictionary
  std::size_t at = 0;
  do {
    const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
    const bool last = at + length == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(~length & 0xFF);
    out += static_cast<char>((~length >> 8) & 0xFF);
    out.append(raw, at, length);
    at += length;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBig(out, (b << 16) | a);
  return out;
}

std::string Png(const Picture& picture, const std::vector<int>& icon, int size) {
  const int colours = static_cast<int>(picture.palette.size());
  const int depth = colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
  std::string header;
  PutBig(header, static_cast<std::uint32_t>(size));
  PutBig(header, static_cast<std::uint32_t>(size));
  header += static_cast<char>(depth);
  header += '\x03';                // indexed colour
  header += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
  std::string palette;
  for (std::uint32_t rgb : picture.palette) {
    palette += static_cast<char>(rgb >> 16);
    palette += static_cast<char>((rgb >> 8) & 0xFF);
    palette += static_cast<char>(rgb & 0xFF);
  }
  std::string raw;
  const int perByte = 8 / depth;
  for (int y = 0; y < size; ++y) {
    raw += '\0';  // filter: none
    for (int x = 0; x < size; x += perByte) {
      unsigned byte = 0;
      for (int k = 0; k < perByte; ++k) {
        const int value = x + k < size ? icon[static_cast<std::size_t>(y) * size + x + k] : 0;
        byte |= static_cast<unsigned>(value) << (8 - depth * (k + 1));
      }
      raw += static_cast<char>(byte);
    }
  }
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", header);
  Chunk(png, "PLTE", palette);
  if (picture.transparent >= 0) {
    Chunk(png, "tRNS", std::string(static_cast<std::size_t>(picture.transparent), '\xff') + '\0');
  }
  Chunk(png, "IDAT", Zlib(raw));
  Chunk(png, "IEND", "");
  return png;
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out.flush()) Fail("cannot write " + path.string());
}

std::string WindowIconSource(const Picture& picture, const std::string& source) {
  std::ostringstream out;
  out << "// Made by tools/make_icons from " << source << ": the icons the window carries.\n"
      << "#include \"app/window_icon.h\"\n\nnamespace app {\n\nnamespace {\n"
      << "constexpr std::uint32_t kIcons[] = {\n";
  char word[16];
  for (int size : kWindowSizes) {
    if (size % picture.width != 0 || size % picture.height != 0) continue;
    out << "    " << size << ", " << size << ",";
    const std::vector<int> icon = Scaled(picture, size);
    for (std::size_t i = 0; i < icon.size(); ++i) {
      const std::uint32_t alpha = icon[i] == picture.transparent ? 0 : 0xFF000000u;
      std::snprintf(
          word, sizeof word, "0x%08x,",
          static_cast<unsigned>(alpha | picture.palette[static_cast<std::size_t>(icon[i])]));
      out << (i % 8 == 0 ? "\n    " : " ") << word;
    }
    out << "\n";
  }
  out << "};\n}  // namespace\n\n"
      << "std::span<const std::uint32_t> WindowIcon() { return kIcons; }\n\n"
      << "}  // namespace app\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--web") {
    const Picture picture = ReadXpm(argv[2]);
    for (int size : kWebSizes) {
      Write(std::filesystem::path(argv[3]) / ("icon-" + std::to_string(size) + ".png"),
            Png(picture, Scaled(picture, size), size));
    }
    return 0;
  }
  if (argc != 5) {
    std::cerr << "usage: make_icons SOURCE.xpm NAME PNG_DIR WINDOW_ICON.cpp\n"
                 "       make_icons --web SOURCE.xpm SITE_DIR\n";
    return 2;
  }
  const Picture picture = ReadXpm(argv[1]);
  const std::string name = argv[2];
  const std::filesystem::path pngDir = argv[3];
  for (int size : kThemeSizes) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    Write(pngDir / folder / "apps" / (name + ".png"), Png(picture, Scaled(picture, size), size));
  }
  Write(argv[4], WindowIconSource(picture, std::filesystem::path(argv[1]).filename().string()));
  return 0;
}
