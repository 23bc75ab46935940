// Fuzzes the Windows window's key translation: key-down and key-up messages with any virtual
// key, scan code (any int), extended, repeat, Alt and Ctrl flags and typed UTF-16 character,
// and losses of focus, into the held keys by physical key as the window feeds them, and on to
// the key input.
//
// Input: records of 10 bytes: a type byte (0 or 1 key-down, 2 key-up, 3 the focus lost), the
// virtual key (2 bytes, little-endian), the scan code (4 bytes, little-endian, signed), a
// flags byte (1 extended, 2 repeat, 4 Alt, 8 Ctrl) and the typed character (2 bytes).
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "console/win32/win32_keys.h"
#include "fuzz_checks.h"

namespace {

using console::KeyMeaning;
using fuzzing::Check;

// The physical key a message is about, as the window tells keys apart: the scan code's byte
// of lParam and its E0 prefix, or the virtual key's byte for injected input without a scan
// code.
std::pair<unsigned, bool> PhysicalKey(const console::KeyMessage& message) {
  const unsigned code =
      message.scan != 0 ? static_cast<unsigned>(message.scan) : message.virtualKey;
  return {code & 0xff, message.extended};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  console::KeyInput keys;
  console::Win32Keyboard keyboard(keys);
  // Presses of each key code not yet matched by a release, as the game reads them (auto-
  // repeats count).
  std::map<int, long> pressed;
  // The physical keys held, with the code of the key each gave (0: none, a reserved key).
  std::map<std::pair<unsigned, bool>, int> down;
  bool paused = false;  // a Pause pressed: presses and releases may be swallowed since

  auto drain = [&] {
    std::multiset<int> released;
    for (std::string text = keys.ReadKey(); !text.empty(); text = keys.ReadKey()) {
      console::Key key;
      if (text.size() == 1) key = console::CharacterKey(text[0]);
      if (text.size() == 2) key = console::ScanKey(static_cast<unsigned char>(text[1]));
      Check(key.text == text && fuzzing::WindowCouldGive(key),
            "a key string the window could not give");
    }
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
    return released;
  };

  for (std::size_t at = 0; at + 10 <= size; at += 10) {
    const std::uint8_t* record = data + at;
    const unsigned type = record[0] % 4;
    console::KeyMessage message;
    message.virtualKey = record[1] | (record[2] << 8u);
    message.scan =
        static_cast<int>(static_cast<std::uint32_t>(record[3]) | (record[4] << 8u) |
                         (record[5] << 16u) | (static_cast<std::uint32_t>(record[6]) << 24u));
    message.extended = record[7] & 1;
    message.repeat = record[7] & 2;
    message.alt = record[7] & 4;
    message.ctrl = record[7] & 8;
    message.typed = static_cast<wchar_t>(record[8] | (record[9] << 8u));

    if (type == 3) {
      keyboard.ReleaseAll();
      std::multiset<int> expected;
      for (const auto& [which, code] : down) {
        if (code != 0) expected.insert(code);
      }
      down.clear();
      const std::multiset<int> released = drain();
      Check(paused || released == expected,
            "the keys held did not get their releases when the window lost the keyboard");
      continue;
    }
    if (type == 2) {
      keyboard.Up(message);
      const auto held = down.find(PhysicalKey(message));
      std::multiset<int> expected;
      if (held != down.end()) {
        if (held->second != 0) expected.insert(held->second);
        down.erase(held);
      }
      const std::multiset<int> released = drain();
      Check(paused || released == expected, "a key-up did not release what its key-down gave");
      continue;
    }
    const bool already = down.count(PhysicalKey(message)) != 0;
    const KeyMeaning action = console::ActionOfPress(message);
    if (action.kind == KeyMeaning::Kind::kKey) {
      Check(fuzzing::WindowCouldGive(action.key),
            "a key outside the window's tables: " + fuzzing::Describe(action.key));
    } else {
      Check(action.key == console::Key{}, "a key with a meaning that is no key");
    }
    const KeyMeaning::Kind kind = keyboard.Down(message);
    if (!already && message.repeat) {
      // Down since before the window had the keyboard: nothing until pressed again.
      Check(kind == KeyMeaning::Kind::kIgnored && drain().empty(),
            "a key held from before the window had the keyboard did something");
      continue;
    }
    if (!already) {
      if (action.kind == KeyMeaning::Kind::kPause) paused = true;
      down[PhysicalKey(message)] = action.kind == KeyMeaning::Kind::kKey ? action.key.code : 0;
      Check(kind == action.kind, "a first press did not do what it means");
      // A reserved key, or one the console has no use for, goes no further than the window.
      if (action.kind != KeyMeaning::Kind::kKey) {
        Check(drain().empty(), "a reserved or ignored key reached the game");
      }
    } else {
      // An auto-repeat repeats the first press's key, and reserved keys act once a press.
      const int code = down[PhysicalKey(message)];
      Check(kind == (code != 0 ? KeyMeaning::Kind::kKey : KeyMeaning::Kind::kIgnored),
            "an auto-repeat did more than repeat its key");
      const std::multiset<int> released = drain();
      Check(released.empty(), "an auto-repeat released a key");
    }
    drain();
  }
  return 0;
}
