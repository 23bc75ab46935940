// Fuzzes the held keys' rules, which every host feeds: presses, auto-repeats, releases, losses
// of the keyboard and the end message in any order, of keys numbered as any host numbers them.
//
// Input: records of 3 bytes: what happens (bits 0-2: 0 to 2 a press, 3 an auto-repeat, 4 a
// release, 5 the keyboard lost, 6 the end message up, 7 a press), which key (its number,
// little-endian with the next byte's top bit over the first byte, so few keys collide), and
// what the press means (an index into kMeanings).
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "console/held_keys.h"
#include "fuzz_checks.h"

namespace {

using console::HeldKeys;
using console::KeyMeaning;
using fuzzing::Check;
using Kind = KeyMeaning::Kind;

const KeyMeaning kMeanings[] = {
    {Kind::kKey, console::CharacterKey('a')},
    {Kind::kKey, console::CharacterKey('A')},
    {Kind::kKey, console::CharacterKey('\r')},
    {Kind::kKey, console::ScanKey(console::scan::kHome)},
    {Kind::kKey, console::ModifierKey(console::Modifier::kLeftShift)},
    {Kind::kKey, console::ModifierKey(console::Modifier::kRightAlt)},
    {Kind::kIgnored, {}},
    {Kind::kPause, {}},
    {Kind::kBreak, {}},
    {Kind::kFullScreen, {}},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  console::KeyInput keys;
  HeldKeys held(keys);
  // The model: what each key held gave at its first press; the presses of each code not yet
  // matched by a release, as the game reads them.
  std::map<HeldKeys::Id, KeyMeaning> down;
  std::map<int, long> pressed;
  bool paused = false;      // a Pause pressed: presses and releases may be swallowed since
  bool endMessage = false;  // up: the key input holds back the keys then down, by code

  auto drain = [&] {
    std::vector<int> codes;
    for (int code = keys.ReadKeyCode(); code != 0; code = keys.ReadKeyCode()) {
      codes.push_back(code);
      const int key = code > 0 ? code : -code;
      if (code > 0) ++pressed[key];
      if (code < 0) Check(pressed[key]-- > 0, "a release without its press");
    }
    keys.DiscardKeyStrings();
    return codes;
  };
  // What the game reads for the steps so far is exact until a pause or the end message.
  auto exact = [&] { return !paused && !endMessage; };
  auto codeOf = [](const KeyMeaning& meaning) {
    return meaning.kind == Kind::kKey ? meaning.key.code : 0;
  };

  for (std::size_t at = 0; at + 3 <= size; at += 3) {
    const unsigned what = data[at] % 8;
    const HeldKeys::Id id = data[at + 1] | ((data[at] & 0x80u) << 1u);
    const KeyMeaning& meaning = kMeanings[data[at + 2] % std::size(kMeanings)];
    const auto found = down.find(id);
    const bool wasDown = found != down.end();
    const KeyMeaning first = wasDown ? found->second : KeyMeaning{};

    if (what == 6) {
      keys.HoldBackHeldKeys();
      endMessage = true;
      Check(drain().empty(), "the end message gave a key");
      continue;
    }
    if (what == 5) {
      held.ReleaseAll();
      std::multiset<int> expected;
      for (const auto& [key, given] : down) {
        if (codeOf(given) != 0) expected.insert(-codeOf(given));
      }
      down.clear();
      const std::vector<int> codes = drain();
      Check(paused || std::multiset<int>(codes.begin(), codes.end()) == expected,
            "the keys held did not get their releases when the keyboard was lost");
      continue;
    }
    if (what == 4) {
      held.Release(id);
      down.erase(id);
      const std::vector<int> codes = drain();
      const std::vector<int> expected =
          codeOf(first) != 0 ? std::vector<int>{-codeOf(first)} : std::vector<int>{};
      Check(paused ? codes.size() <= expected.size() && (codes.empty() || codes == expected)
                   : codes == expected,
            "a release did not give back exactly what its press gave");
      continue;
    }
    const bool repeat = what == 3;
    const Kind kind = held.Press(id, meaning, repeat);
    const std::vector<int> codes = drain();
    if (repeat) {
      Check(kind == (codeOf(first) != 0 ? Kind::kKey : Kind::kIgnored),
            "an auto-repeat did more than repeat its key");
      for (int code : codes) {
        Check(code == codeOf(first), "an auto-repeat gave another key, or a release");
      }
      if (exact()) {
        Check(codes.size() == (codeOf(first) != 0 ? 1u : 0u), "an auto-repeat went missing");
      }
      // A key not down (held from before the game or the keyboard) does nothing at all.
      if (!wasDown) Check(codes.empty(), "a key held from before did something");
      continue;
    }
    Check(kind == meaning.kind, "a press did not do what it means");
    std::vector<int> expected;
    if (wasDown && codeOf(first) != 0) expected.push_back(-codeOf(first));
    if (codeOf(meaning) != 0) expected.push_back(codeOf(meaning));
    if (exact()) Check(codes == expected, "a press gave the game something else");
    if (!exact()) {
      for (int code : codes) {
        Check(code == codeOf(meaning) || code == -codeOf(first), "a press gave another key");
      }
    }
    if (meaning.kind == Kind::kPause) paused = true;
    down[id] = meaning;
  }
  return 0;
}
