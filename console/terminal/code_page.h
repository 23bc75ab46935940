// The screen's characters as a terminal shows them: code page 437 mapped to Unicode.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

// The Unicode character code page 437 shows for `code` (0 shows as a space).
char32_t UnicodeOf(std::uint8_t code);
// The same character as UTF-8 (one to three bytes).
std::string_view Utf8Of(std::uint8_t code);

}  // namespace console
