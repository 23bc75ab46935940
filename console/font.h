// The built-in 8 x 16 VGA glyphs, in code page 437 order.
#pragma once

#include <array>
#include <cstdint>

namespace console {

// One glyph: 16 rows of 8 pixels, the leftmost pixel in the high bit.
using Glyph = std::array<std::uint8_t, 16>;

// Glyphs for all 256 character codes; codes 32 to 126 are printable ASCII.
extern const std::array<Glyph, 256> kFont;

inline const Glyph& GlyphFor(char c) { return kFont[static_cast<unsigned char>(c)]; }

}  // namespace console
