// Text the page's soft keyboard types as input events, without key events, turned into the
// key events a hardware keyboard would have sent for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace console {

// One press as a browser's keydown names it: the physical key and what it types.
struct WebTypedKey {
  std::string code;
  std::string key;
  bool operator==(const WebTypedKey&) const = default;
};

// The presses for `text`, UTF-8 as an input event carries it, in order: one per character,
// a line end (LF, CR or CR LF) as Enter, a tab as Tab. The page passes a deletion backward
// (the soft keyboard's Backspace) as '\b' and one forward as DEL (0x7f). Characters the
// screen's font has no key for (accents, emoji) are passed on as typed, for the key layer
// to treat as a hardware keyboard's; bytes that are not UTF-8 give nothing.
std::vector<WebTypedKey> KeysOfTypedText(std::string_view text);

}  // namespace console
