// Floating-point std::to_chars in fixed notation for emscripten's libc++ 14, which has only
// the integer forms. The browser build includes it ahead of every file of the console core.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace std {

// The fewest digits after the point that read back as `value`, as the standard form gives:
// the console rounds a picture's numbers from that text.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format) {
  char text[400];
  int length = 0;
  for (int places = 0; places <= 340; ++places) {
    length = std::snprintf(text, sizeof text, "%.*f", places, value);
    if (length < 0 || length >= static_cast<int>(sizeof text)) break;
    if (std::strtod(text, nullptr) == value) break;
  }
  if (length < 0 || length > last - first) return {last, errc::value_too_large};
  std::memcpy(first, text, static_cast<std::size_t>(length));
  return {first + length, errc{}};
}

}  // namespace std
