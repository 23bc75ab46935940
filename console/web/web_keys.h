// The page's key layer: a browser key event (its physical key and its typed key) turned into
// the console's keys and the reserved keys.
#pragma once

#include <string_view>

#include "console/held_keys.h"

namespace console {

// What one key press on the page means to the game, and whether the browser must not act on
// the key as well (scrolling on Space and the arrows, going back on Backspace, moving focus on
// Tab, help and reload on the function keys). Keys with Ctrl, Alt or Meta held stay the
// browser's shortcuts, Alt+Enter and Ctrl+Break excepted.
struct WebKeyMeaning : KeyMeaning {
  bool ownKey = false;
};

// Modifier keys held with the press, as the event's ctrlKey, altKey and metaKey tell.
struct WebModifiers {
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
};

// The meaning of a keydown: `code` is the event's physical key ("KeyA", "ArrowUp",
// "Numpad7"), `key` what it types with Shift and Caps Lock applied ("a", "A", "Home", "Enter").
// An empty `code` (Android's soft keyboards name no physical key) leaves `key` to say it.
WebKeyMeaning MeaningOfWebKey(std::string_view code, std::string_view key, WebModifiers held);

}  // namespace console
