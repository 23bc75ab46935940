// The held keys' rules, as every host feeds them: what the game reads for a host's presses,
// repeats, releases and losses of the keyboard.
#include "console/held_keys.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace console {
namespace {

using Kind = KeyMeaning::Kind;

// One thing a host tells the held keys, or the game puts up its end message.
struct Down {
  HeldKeys::Id id;
  KeyMeaning meaning;
  bool repeat = false;
};
struct Up {
  HeldKeys::Id id;
};
struct KeyboardLost {};
struct EndMessage {};
using Step = std::variant<Down, Up, KeyboardLost, EndMessage>;

KeyMeaning Typed(char c) { return {Kind::kKey, CharacterKey(c)}; }
KeyMeaning Scan(int scanCode) { return {Kind::kKey, ScanKey(scanCode)}; }
const KeyMeaning kShift{Kind::kKey, ModifierKey(Modifier::kLeftShift)};
const int kShiftCode = ModifierKey(Modifier::kLeftShift).code;
const int kUp = ScanKey(scan::kUp).code;

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<int> codes;  // what the game reads, releases negative
  std::vector<Kind> acts;  // what each key-down tells the host to do
};

TEST(HeldKeys, GiveTheGameEachKeysPressAndItsOneRelease) {
  const Case cases[] = {
      {"shift_let_go_first",
       {Down{50, kShift}, Down{38, Typed('A')}, Up{50}, Up{38}},
       {kShiftCode, 'A', -kShiftCode, -'A'},
       {Kind::kKey, Kind::kKey}},
      // A layout switched or Shift let go while the key repeats: it stays the key it was.
      {"repeats_give_the_first_press",
       {Down{38, Typed('A')}, Down{38, Typed('a'), true}, Down{38, Typed('a'), true}, Up{38}},
       {'A', 'A', 'A', -'A'},
       {Kind::kKey, Kind::kKey, Kind::kKey}},
      {"a_key_without_a_character_repeats_the_same",
       {Down{111, Scan(scan::kUp)}, Down{111, Scan(scan::kUp), true}, Up{111}},
       {kUp, kUp, -kUp},
       {Kind::kKey, Kind::kKey}},
      {"release_without_its_press_gives_nothing", {Up{98}, Up{98}}, {}, {}},
      // Down before this game began or before the host had the keyboard.
      {"held_from_before_does_nothing_until_pressed_again",
       {Down{7, Typed('a'), true}, Down{7, Typed('a'), true}, Up{7}, Down{7, Typed('a')}, Up{7}},
       {'a', -'a'},
       {Kind::kIgnored, Kind::kIgnored, Kind::kKey}},
      {"keyboard_lost_releases_every_key_held_once",
       {Down{2, Typed('b')}, Down{1, Typed('a')}, Down{3, Typed('c')}, Up{3}, KeyboardLost{}, Up{1},
        Down{2, Typed('b'), true}},
       {'b', 'a', 'c', -'c', -'a', -'b'},
       {Kind::kKey, Kind::kKey, Kind::kKey, Kind::kIgnored}},
      // A press the host does not call a repeat, of a key still held: its release was lost.
      {"a_new_press_of_a_key_held_gives_its_lost_release_first",
       {Down{4, Typed('a')}, Down{4, Typed('b')}, Up{4}},
       {'a', -'a', 'b', -'b'},
       {Kind::kKey, Kind::kKey}},
      {"reserved_keys_act_once_a_press_and_reach_no_queue",
       {Down{9, {Kind::kFullScreen, {}}}, Down{9, {Kind::kFullScreen, {}}, true}, Up{9},
        Down{9, {Kind::kBreak, {}}}, Down{10, {}}, Down{10, {}, true}, Up{10}},
       {},
       {Kind::kFullScreen, Kind::kIgnored, Kind::kBreak, Kind::kIgnored, Kind::kIgnored}},
      // Pause's own press ends nothing; the next key's press ends the pause, its release too.
      {"pause_holds_until_a_press_which_goes_nowhere",
       {Down{127, {Kind::kPause, {}}}, Down{127, {Kind::kPause, {}}, true}, Up{127},
        Down{38, Typed('s')}, Up{38}, Down{39, Typed('t')}},
       {'t'},
       {Kind::kPause, Kind::kIgnored, Kind::kKey, Kind::kKey}},
      // Enter held from the command that ended the game into its end message.
      {"held_into_the_end_message_repeats_nothing_until_pressed_again",
       {Down{36, Typed('\r')}, EndMessage{}, Down{36, Typed('\r'), true}, Up{36},
        Down{36, Typed('\r')}},
       {'\r', -'\r', '\r'},
       {Kind::kKey, Kind::kKey, Kind::kKey}},
      // The keypad's Enter gives the same code as the Enter held back, but is another key.
      {"another_key_with_the_code_of_one_held_into_the_end_message_counts",
       {Down{36, Typed('\r')}, EndMessage{}, Down{104, Typed('\r')}, Down{36, Typed('\r'), true},
        Up{104}, Up{36}},
       {'\r', '\r', -'\r', -'\r'},
       {Kind::kKey, Kind::kKey, Kind::kKey}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyInput keys;
    HeldKeys held(keys);
    std::vector<int> codes;
    std::vector<Kind> acts;
    for (const Step& step : c.steps) {
      if (const auto* down = std::get_if<Down>(&step)) {
        acts.push_back(held.Press(down->id, down->meaning, down->repeat));
      } else if (const auto* up = std::get_if<Up>(&step)) {
        held.Release(up->id);
      } else if (std::holds_alternative<KeyboardLost>(step)) {
        held.ReleaseAll();
      } else {
        keys.HoldBackHeldKeys();
      }
      for (int code; (code = keys.ReadKeyCode()) != 0;) codes.push_back(code);
    }
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(acts, c.acts);
  }
}

}  // namespace
}  // namespace console
