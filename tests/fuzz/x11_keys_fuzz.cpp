// Fuzzes the window's key translation: X key presses, releases and losses of focus with any
// keysym, keycode, modifier state and typed text, into the held keys by keycode as the window
// feeds them, and on to the key input.
//
// Input: records of a type byte (0 or 1 press, 2 release, 3 the focus lost), the keycode,
// the state (2 bytes), the keysym (4 bytes, little-endian), a length byte (0 to 7) and that
// many typed bytes.
#include <X11/Xlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "console/x11/x11_keys.h"
#include "fuzz_checks.h"

namespace {

using console::KeyMeaning;
using fuzzing::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  console::KeyInput keys;
  console::HeldKeys held(keys);
  // Presses of each key code not yet matched by a release, as the game reads them: auto-
  // repeats count, since a press swallowed by the pause may leave a repeat as the first.
  std::map<int, long> pressed;
  std::map<unsigned, int> down;  // the keycodes held with a key, and its code
  bool paused = false;           // a Pause pressed: presses and releases may be swallowed since

  // Every code the last event put in the queue; the releases among them.
  auto drain = [&] {
    std::multiset<int> released;
    for (int code = keys.ReadKeyCode(); code != 0; code = keys.ReadKeyCode()) {
      const int key = code > 0 ? code : -code;
      Check(fuzzing::WindowCouldGive(fuzzing::KeyOfCode(key)),
            "a key code the window's tables do not have: " + std::to_string(code));
      if (code > 0) ++pressed[code];
      if (code < 0) {
        Check(pressed[key]-- > 0, "a release without its press");
        released.insert(key);
      }
    }
    keys.DiscardKeyStrings();
    return released;
  };

  std::size_t at = 0;
  while (at + 9 <= size) {
    const unsigned type = data[at] % 4;
    const unsigned keycode = data[at + 1];
    const unsigned state = data[at + 2] | (data[at + 3] << 8u);
    const KeySym keysym = data[at + 4] | (data[at + 5] << 8u) | (data[at + 6] << 16u) |
                          (static_cast<KeySym>(data[at + 7]) << 24u);
    const std::size_t length = std::min<std::size_t>(data[at + 8] % 8, size - at - 9);
    const std::string_view typed(reinterpret_cast<const char*>(data) + at + 9, length);
    at += 9 + length;

    if (type == 3) {
      held.ReleaseAll();
      std::multiset<int> expected;
      for (const auto& [which, code] : down) expected.insert(code);
      down.clear();
      const std::multiset<int> released = drain();
      Check(paused || released == expected,
            "the keys held did not get their releases when the window lost the keyboard");
      continue;
    }
    if (type == 2) {
      held.Release(keycode);
      down.erase(keycode);
      drain();
      continue;
    }
    if (held.Down(keycode)) {
      held.Press(keycode, {}, true);
      drain();
      continue;
    }
    const KeyMeaning meaning = console::MeaningOfPress(keysym, state, typed);
    if (meaning.kind == KeyMeaning::Kind::kKey) {
      Check(fuzzing::WindowCouldGive(meaning.key),
            "a key outside the window's tables: " + fuzzing::Describe(meaning.key));
    } else {
      Check(meaning.key == console::Key{}, "a key with a meaning that is no key");
    }
    if (meaning.kind == KeyMeaning::Kind::kPause) paused = true;
    held.Press(keycode, meaning, false);
    if (meaning.kind == KeyMeaning::Kind::kKey) down[keycode] = meaning.key.code;
    drain();
  }
  return 0;
}
