// The soft keyboard's text as key presses: characters to the physical keys of a US layout.
#include "typed_text.h"

#include <cstddef>

#include "web_keys.h"

namespace console {

namespace {

// The length of the UTF-8 sequence at `at`, or 0 when it is malformed (a stray continuation
// byte, a cut sequence, an overlong form, a surrogate or a value past U+10FFFF).
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    value = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    value = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3f);
  }
  const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (value < smallest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  return length;
}

// The physical key a US keyboard types `c` on, where the key layer looks at it; other
// characters come with no physical key, as from a keyboard the browser cannot name.
std::string CodeOf(char c) {
  if (c >= 'a' && c <= 'z') return std::string("Key") + static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return std::string("Key") + c;
  if (c >= '0' && c <= '9') return std::string("Digit") + c;
  if (c == ' ') return "Space";
  return "";
}

}  // namespace

std::vector<WebTypedKey> KeysOfTypedText(std::string_view text) {
  std::vector<WebTypedKey> keys;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == '\r' || c == '\n') {
      keys.push_back({"Enter", "Enter"});
      at += c == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
      continue;
    }
    const char* named = c == '\b'     ? "Backspace"
                        : c == '\x7f' ? "Delete"
                        : c == '\t'   ? "Tab"
                                      : nullptr;
    if (named != nullptr) {
      keys.push_back({named, named});
      ++at;
      continue;
    }
    const std::size_t length = Utf8Length(text, at);
    if (length == 0) {
      ++at;
      continue;
    }
    // Other control characters have no key that types them alone.
    if (length > 1 || static_cast<unsigned char>(c) >= 0x20) {
      keys.push_back({length == 1 ? CodeOf(c) : "", std::string(text.substr(at, length))});
    }
    at += length;
  }
  return keys;
}

void TypeText(std::string_view text, KeyInput& keys) {
  for (const WebTypedKey& typed : KeysOfTypedText(text)) {
    const WebKeyMeaning meaning = MeaningOfWebKey(typed.code, typed.key, {});
    if (meaning.kind != WebKeyMeaning::Kind::kKey) continue;
    keys.Press(meaning.key);
    keys.Release(meaning.key);
  }
}

}  // namespace console
