// Fuzzes the page's key meanings with any `code` and `key` strings and modifiers.
//
// Input: records of a modifiers byte (1 Ctrl, 2 Alt, 4 Meta), a length byte and that many
// bytes of `code`, then a length byte and that many bytes of `key`.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/web/web_keys.h"
#include "fuzz_checks.h"

namespace {

using console::WebKeyMeaning;
using fuzzing::Check;

std::string_view Take(const std::uint8_t* data, std::size_t size, std::size_t& at) {
  if (at >= size) return {};
  const std::size_t wanted = data[at++];
  const std::size_t length = std::min(wanted, size - at);
  const std::string_view text(reinterpret_cast<const char*>(data) + at, length);
  at += length;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t bits = data[at++];
    const console::WebModifiers held{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    const std::string_view code = Take(data, size, at);
    const std::string_view key = Take(data, size, at);
    const WebKeyMeaning meaning = console::MeaningOfWebKey(code, key, held);
    if (meaning.kind == WebKeyMeaning::Kind::kKey) {
      Check(fuzzing::WindowCouldGive(meaning.key),
            "a key outside the window's tables: " + fuzzing::Describe(meaning.key));
    } else {
      Check(meaning.key == console::Key{}, "a key with a meaning that is no key");
    }
    // The browser keeps its shortcuts: with Ctrl, Alt or Meta held only the console's own
    // keys, the function keys and the reserved keys are taken from it.
    const bool shortcut = held.ctrl || held.alt || held.meta;
    if (shortcut && meaning.ownKey && meaning.kind == WebKeyMeaning::Kind::kKey) {
      // A key with no physical key named is known by what it types.
      Check((code.empty() ? key : code).starts_with('F'), "a browser shortcut taken by the game");
    }
    if (meaning.kind == WebKeyMeaning::Kind::kIgnored) {
      Check(!meaning.ownKey, "an ignored key kept from the browser");
    }
  }
  return 0;
}
