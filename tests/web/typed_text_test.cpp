// The soft keyboard's text as key presses: what a hardware keyboard would have sent, in order.
#include "console/web/typed_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/web/web_keys.h"

namespace console {
namespace {

// What the game receives for `text`: each press's key string, as the key layer gives it.
std::vector<Key> GameKeys(std::string_view text) {
  std::vector<Key> keys;
  for (const WebTypedKey& typed : KeysOfTypedText(text)) {
    const WebKeyMeaning meaning = MeaningOfWebKey(typed.code, typed.key, {});
    if (meaning.kind == WebKeyMeaning::Kind::kKey) keys.push_back(meaning.key);
  }
  return keys;
}

TEST(TypedText, CharactersAreTheirHardwareKeys) {
  EXPECT_EQ(KeysOfTypedText("wE 7."),
            (std::vector<WebTypedKey>{
                {"KeyW", "w"}, {"KeyE", "E"}, {"Space", " "}, {"Digit7", "7"}, {"", "."}}));
  // What a soft keyboard's Backspace, Delete, Enter and Tab stand for.
  EXPECT_EQ(
      KeysOfTypedText("\b\x7f\n\t"),
      (std::vector<WebTypedKey>{
          {"Backspace", "Backspace"}, {"Delete", "Delete"}, {"Enter", "Enter"}, {"Tab", "Tab"}}));
}

struct Case {
  const char* what;
  std::string text;
  std::vector<Key> keys;
};

TEST(TypedText, TheGameGetsWhatAHardwareKeyboardGives) {
  const Key enter{"\r", 13};
  const Case cases[] = {
      {"a swipe or paste, in order",
       "enter hotel",
       {{"e", 101},
        {"n", 110},
        {"t", 116},
        {"e", 101},
        {"r", 114},
        {" ", 32},
        {"h", 104},
        {"o", 111},
        {"t", 116},
        {"e", 101},
        {"l", 108}}},
      {"every line end one Enter",
       "w\r\ns\rn\n",
       {{"w", 119}, enter, {"s", 115}, enter, {"n", 110}, enter}},
      {"a deletion backward is Backspace", "\b", {{"\b", 8}}},
      {"a deletion forward is Delete", "\x7f", {{std::string("\0\x53", 2), 0x5300}}},
      // No key of the screen's font types these; a hardware keyboard's give nothing too.
      {"accents and emoji give nothing", "\xc3\xa9\xf0\x9f\x98\x80n\xc3\x9f", {{"n", 110}}},
      {"control characters give nothing", std::string("\x01\x1b\0e", 4), {{"e", 101}}},
      // A stray continuation byte, a cut sequence, an overlong slash, a surrogate, past
      // U+10FFFF: each malformed byte dropped, the letters after them kept.
      {"malformed UTF-8 gives nothing",
       "\x80w\xe2\x82s\xc0\xaf"
       "e\xed\xa0\x80n\xf4\x90\x80\x80",
       {{"w", 119}, {"s", 115}, {"e", 101}, {"n", 110}}},
      {"a sequence cut at the end", "w\xf0\x9f", {{"w", 119}}},
  };
  for (const Case& c : cases) EXPECT_EQ(GameKeys(c.text), c.keys) << c.what;
}

}  // namespace
}  // namespace console
