// Fuzzes the soft keyboard's text on its way to the game's key queues: any bytes (UTF-8 or
// not, pastes, line ends, emoji, accents, malformed sequences), in pieces as the page passes
// them to the module.
//
// Input: a byte giving the length of each piece (1 to 255; 0 is 255, the page's largest),
// then the text, typed piece by piece before the game reads, as one input event arrives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "console/web/typed_text.h"
#include "console/web/web_keys.h"
#include "fuzz_checks.h"

namespace {

using console::Key;
using fuzzing::Check;

// What a hardware keyboard gives for the text, worked out byte by byte: printable ASCII as
// its own key, a line end (CR LF as one) as Enter, Backspace, Tab and Delete as their keys;
// no key for other control characters, nor for any byte of a character beyond ASCII (every
// byte of a multi-byte UTF-8 sequence, or of a malformed one, is 0x80 or above).
void AddExpectedKeys(std::string_view piece, std::vector<Key>& keys) {
  for (std::size_t at = 0; at < piece.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(piece[at]);
    if (c == '\r' || c == '\n') {
      keys.push_back(console::CharacterKey('\r'));
      if (c == '\r' && at + 1 < piece.size() && piece[at + 1] == '\n') ++at;
    } else if (c == '\b' || c == '\t' || (c >= 0x20 && c <= 0x7e)) {
      keys.push_back(console::CharacterKey(static_cast<char>(c)));
    } else if (c == 0x7f) {
      keys.push_back(console::ScanKey(console::scan::kDelete));
    }
  }
}

// Every press is a key a hardware keyboard gives, and means nothing but a key: typed text
// never pauses or ends the game, nor goes to full screen.
void CheckMeanings(std::string_view piece) {
  for (const console::WebTypedKey& typed : console::KeysOfTypedText(piece)) {
    const console::WebKeyMeaning meaning = console::MeaningOfWebKey(typed.code, typed.key, {});
    if (meaning.kind == console::WebKeyMeaning::Kind::kKey) {
      Check(fuzzing::WindowCouldGive(meaning.key),
            "a typed key outside the window's tables: " + fuzzing::Describe(meaning.key));
    } else {
      Check(meaning.kind == console::WebKeyMeaning::Kind::kIgnored,
            "typed text that is a reserved key");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t pieceLength = data[0] == 0 ? 255 : data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  console::KeyInput keys;
  std::vector<Key> expected;
  for (std::size_t at = 0; at < text.size(); at += pieceLength) {
    const std::string_view piece = text.substr(at, pieceLength);
    CheckMeanings(piece);
    AddExpectedKeys(piece, expected);
    console::TypeText(piece, keys);
  }

  // The codes the game reads: each key's press, then its release with nothing between, in
  // the text's order; a queue that filled up has dropped its oldest codes only.
  std::vector<int> wanted;
  for (const Key& key : expected) {
    wanted.push_back(key.code);
    wanted.push_back(-key.code);
  }
  std::vector<int> codes;
  for (int code = keys.ReadKeyCode(); code != 0; code = keys.ReadKeyCode()) codes.push_back(code);
  const std::size_t kept = std::min(wanted.size(), console::KeyCodeQueue::kCapacity);
  Check(codes.size() == kept,
        "key codes read: " + std::to_string(codes.size()) + ", wanted " + std::to_string(kept));
  Check(std::equal(codes.begin(), codes.end(), wanted.end() - static_cast<std::ptrdiff_t>(kept)),
        "key codes other than the text's presses and releases, in order");
  Check(keys.Presses() == expected.size(), "presses counted other than the text's keys");

  // The key strings: the first keys' strings, as many as the queue holds.
  std::vector<std::string> strings;
  for (std::string s = keys.ReadKey(); !s.empty(); s = keys.ReadKey()) strings.push_back(s);
  const std::size_t held = std::min(expected.size(), console::KeyStringQueue::kCapacity);
  Check(strings.size() == held, "key strings other than the first keys'");
  for (std::size_t i = 0; i < held; ++i) {
    Check(strings[i] == expected[i].text, "key string " + std::to_string(i) + " not the text's");
  }
  return 0;
}
