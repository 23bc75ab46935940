// Text the page's soft keyboard types as input events, without key events, turned into the
// key events a hardware keyboard would have sent for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"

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

// Types `text` into `keys` as the key layer means its presses (no modifier held: a soft
// keyboard's Shift is already in the character): each key's press, then at once its release,
// so no key stays held; presses that are no key to the game are left out.
void TypeText(std::string_view text, KeyInput& keys);

}  // namespace console
