// Placeholder glyphs until the converted VGA font lands.
#include "font.h"

namespace console {

namespace {
constexpr std::array<Glyph, 256> MakeFont() {
  std::array<Glyph, 256> font{};
  for (int c = 33; c < 256; ++c) {
    for (int row = 2; row < 14; ++row) {
      font[c][row] = static_cast<std::uint8_t>((c * 37 + row * 101) & 0xFF) | 0x01;
    }
  }
  return font;
}
}  // namespace

const std::array<Glyph, 256> kFont = MakeFont();

}  // namespace console
