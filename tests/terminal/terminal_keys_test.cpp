// The terminal's key decoder: the bytes common terminals send, and what the game gets.
#include "console/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace console {

void PrintTo(const TerminalEvent& event, std::ostream* os) {
  static const char* const kKinds[] = {"tap",   "press",   "repeat", "release", "pause",
                                       "break", "suspend", "flags",  "sync",    "attributes"};
  *os << kKinds[static_cast<int>(event.kind)] << "(";
  for (char c : event.key.text) *os << static_cast<int>(static_cast<unsigned char>(c)) << " ";
  *os << "code " << event.key.code << ", value " << event.value << ")";
}

namespace {

using Kind = TerminalEvent::Kind;

TerminalEvent Tap(char c) { return {Kind::kTap, CharacterKey(c)}; }
TerminalEvent Tap(const Key& key) { return {Kind::kTap, key}; }
TerminalEvent TapScan(int scanCode) { return {Kind::kTap, ScanKey(scanCode)}; }
// Where releases are reported: events of the physical key numbered `id` (for a key with a
// character, its code in the keyboard enhancement).
TerminalEvent Press(const Key& key, int id) { return {Kind::kPress, key, id}; }
TerminalEvent Repeat(const Key& key, int id) { return {Kind::kRepeat, key, id}; }
TerminalEvent Release(int id) { return {Kind::kRelease, {}, id}; }
TerminalEvent Just(Kind kind, int value = 0) { return {kind, {}, value}; }

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<TerminalEvent> events;
  bool releases = false;  // the terminal reports releases (the keyboard enhancement is on)
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

std::vector<TerminalEvent> Decode(TerminalKeyDecoder& decoder, const std::string& bytes) {
  std::vector<TerminalEvent> events;
  decoder.Feed(bytes, events);
  if (decoder.Waiting()) decoder.Timeout(events);
  return events;
}

TEST_P(Decoding, GivesTheWindowsKeys) {
  const DecodeCase& c = GetParam();
  TerminalKeyDecoder decoder;
  decoder.SetReleasesReported(c.releases);
  EXPECT_EQ(Decode(decoder, c.bytes), c.events);
}

TEST_P(Decoding, GivesTheSameWhenTheBytesComeOneByOne) {
  const DecodeCase& c = GetParam();
  TerminalKeyDecoder decoder;
  decoder.SetReleasesReported(c.releases);
  std::vector<TerminalEvent> events;
  for (char byte : c.bytes) decoder.Feed(std::string(1, byte), events);
  if (decoder.Waiting()) decoder.Timeout(events);
  EXPECT_EQ(events, c.events);
}

const int F1 = scan::kF1;
// The number the decoder gives the Up arrow, which has no code in the keyboard enhancement.
const int kUpKey = 0x120000 + 'A';
INSTANTIATE_TEST_SUITE_P(
    Keys, Decoding,
    ::testing::Values(
        DecodeCase{"letters_digits_space", "aZ 7", {Tap('a'), Tap('Z'), Tap(' '), Tap('7')}},
        DecodeCase{"backspace_either_byte", "\x7f\x08", {Tap('\b'), Tap('\b')}},
        DecodeCase{"enter_tab_ctrl_letter", "\r\t\x01", {Tap('\r'), Tap('\t'), Tap('\x01')}},
        DecodeCase{"lone_escape_after_the_wait", "\x1b", {Tap('\x1b')}},
        DecodeCase{"escape_escape", "\x1b\x1b", {Tap('\x1b'), Tap('\x1b')}},
        DecodeCase{"alt_letter_is_the_letter", "\x1bx", {Tap('x')}},
        DecodeCase{"alt_enter_is_nothing", "\x1b\r", {}},
        DecodeCase{"ctrl_c_breaks_ctrl_z_suspends",
                   "\x03\x1a",
                   {Just(Kind::kBreak), Just(Kind::kSuspend)}},
        DecodeCase{"xterm_arrows_home_end",
                   "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F",
                   {TapScan(scan::kUp), TapScan(scan::kDown), TapScan(scan::kRight),
                    TapScan(scan::kLeft), TapScan(scan::kHome), TapScan(scan::kEnd)}},
        DecodeCase{"application_mode_arrows",
                   "\x1bOA\x1bOD\x1bOH",
                   {TapScan(scan::kUp), TapScan(scan::kLeft), TapScan(scan::kHome)}},
        DecodeCase{"modifiers_ignored_as_in_the_window",
                   "\x1b[1;5A\x1b[3;2~\x1b[1;3P",
                   {TapScan(scan::kUp), TapScan(scan::kDelete), TapScan(F1)}},
        DecodeCase{"vt220_editing_keys",
                   "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
                   {TapScan(scan::kHome), TapScan(scan::kInsert), TapScan(scan::kDelete),
                    TapScan(scan::kEnd), TapScan(scan::kPageUp), TapScan(scan::kPageDown)}},
        DecodeCase{"rxvt_home_end_and_shifted",
                   "\x1b[7~\x1b[8~\x1b[2$\x1b[5^",
                   {TapScan(scan::kHome), TapScan(scan::kEnd), TapScan(scan::kInsert),
                    TapScan(scan::kPageUp)}},
        DecodeCase{"xterm_f1_to_f4",
                   "\x1bOP\x1bOQ\x1bOR\x1bOS",
                   {TapScan(F1), TapScan(F1 + 1), TapScan(F1 + 2), TapScan(F1 + 3)}},
        DecodeCase{
            "vt220_f1_to_f5",
            "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
            {TapScan(F1), TapScan(F1 + 1), TapScan(F1 + 2), TapScan(F1 + 3), TapScan(F1 + 4)}},
        DecodeCase{"f5_to_f12",
                   "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
                   {TapScan(F1 + 4), TapScan(F1 + 5), TapScan(F1 + 6), TapScan(F1 + 7),
                    TapScan(F1 + 8), TapScan(F1 + 9), TapScan(scan::kF11), TapScan(scan::kF12)}},
        DecodeCase{"linux_console_f1_to_f5", "\x1b[[A\x1b[[E", {TapScan(F1), TapScan(F1 + 4)}},
        DecodeCase{
            "keypad_application_mode", "\x1bOM\x1bOq\x1bOk", {Tap('\r'), Tap('1'), Tap('+')}},
        DecodeCase{"shift_tab_is_tab", "\x1b[Z", {Tap('\t')}},
        DecodeCase{"alt_bracket_after_the_wait", "\x1b[", {Tap('[')}},
        // Broken and unknown sequences go whole; what follows them still counts.
        DecodeCase{"unknown_final_dropped", "\x1b[99~\x1b[1;5Ex", {Tap('x')}},
        DecodeCase{"cut_by_escape", "\x1b[1;5\x1b[A", {TapScan(scan::kUp)}},
        DecodeCase{"cut_by_a_control_byte", "\x1b[12\rq", {Tap('\r'), Tap('q')}},
        DecodeCase{"incomplete_at_the_wait", "\x1b[1;", {}},
        DecodeCase{"overlong_dropped_whole", "\x1b[" + std::string(200, '1') + "Ab", {Tap('b')}},
        DecodeCase{"mouse_and_private_dropped", "\x1b[<0;3;4M\x1b[>1u", {}},
        // X10 mouse reports: "CSI M", then button, column and row as bytes of any value.
        DecodeCase{"x10_mouse_clicks_dropped_whole",
                   "\x1b[M THx\x1b[M#HH\x1b[M\x1b\x03\x1a"
                   "y",
                   {Tap('x'), Tap('y')}},
        DecodeCase{"non_ascii_characters_dropped",
                   "\xc3\xa9"
                   "a\xe2\x82\xac\xff"
                   "b",
                   {Tap('a'), Tap('b')}},
        DecodeCase{"nul_dropped", std::string("\0a", 2), {Tap('a')}},
        // The terminal's answers are no keys.
        DecodeCase{"answers",
                   "\x1b[?0u\x1b[?2026;2$y\x1b[?62;22c\x1b[?2026;0$y",
                   {Just(Kind::kKeyboardFlags, 0), Just(Kind::kSyncOutput, 1),
                    Just(Kind::kDeviceAttributes), Just(Kind::kSyncOutput, 0)}},
        // The progressive keyboard enhancement, without and with the releases.
        DecodeCase{"enhanced_text_keys_as_taps",
                   "\x1b[97;;97u\x1b[97;2;65u\x1b[13u\x1b[127u",
                   {Tap('a'), Tap('A'), Tap('\r'), Tap('\b')}},
        DecodeCase{"enhanced_press_and_release",
                   "\x1b[97;;97u\x1b[97;1:3u",
                   {Press(CharacterKey('a'), 'a'), Release('a')},
                   true},
        // Shift let go first: its release and the letter's name their keys, not what they
        // type now (the held keys give back what each press gave).
        DecodeCase{"enhanced_releases_name_their_keys",
                   "\x1b[57441;2u\x1b[97;2;65u\x1b[57441;1:3u\x1b[97;1:3u",
                   {Press(ModifierKey(Modifier::kLeftShift), 57441), Press(CharacterKey('A'), 'a'),
                    Release(57441), Release('a')},
                   true},
        DecodeCase{"enhanced_repeat_and_release_of_a_key_without_a_character",
                   "\x1b[1;1:1A\x1b[1;1:2A\x1b[1;1:3A",
                   {Press(ScanKey(scan::kUp), kUpKey), Repeat(ScanKey(scan::kUp), kUpKey),
                    Release(kUpKey)},
                   true},
        DecodeCase{"enhanced_ctrl_letters_and_shifted_key",
                   "\x1b[97;5u\x1b[49:33;2u",
                   {Tap('\x01'), Tap('!')}},
        DecodeCase{
            "enhanced_reserved_keys",
            "\x1b[99;5u\x1b[99;5:3u\x1b[122;5u\x1b[57362u\x1b[57362;5u",
            {Just(Kind::kBreak), Just(Kind::kSuspend), Just(Kind::kPause), Just(Kind::kBreak)},
            true},
        DecodeCase{"enhanced_keypad",
                   "\x1b[57414u\x1b[57400;129;49u\x1b[57400u\x1b[57419u",
                   {Tap('\r'), Tap('1'), TapScan(scan::kEnd), TapScan(scan::kUp)}},
        DecodeCase{"modify_other_keys", "\x1b[27;5;97~\x1b[27;2;65~", {Tap('\x01'), Tap('A')}},
        // Keys outside ASCII type nothing, as in the window (the screen's font is not the
        // keyboard's): by their own code, by the text they type, and on a layout that is not
        // Latin, where the key's place on the US layout (a, here) must not stand in for it.
        DecodeCase{"enhanced_non_ascii_keys_dropped",
                   "\x1b[233u\x1b[233;2;201u\x1b[101;;233u\x1b[1092::97u\x1b[1092::97;;1092u"
                   "\x1b[20320;;20320u\x1b[128512u"
                   "\x1b[98u",
                   {Tap('b')}},
        DecodeCase{"enhanced_non_ascii_press_and_release_dropped",
                   "\x1b[1092::97u\x1b[1092::97;1:3u\x1b[98u",
                   {Press(CharacterKey('b'), 'b')},
                   true},
        // Shift, Caps Lock, Alt and Ctrl applied where the terminal sends no text.
        DecodeCase{"enhanced_letters_with_modifiers_and_no_text",
                   "\x1b[97;2u\x1b[97;65u\x1b[97;66u\x1b[97;3u\x1b[97;6u\x1b[122;9u",
                   {Tap('A'), Tap('A'), Tap('a'), Tap('a'), Tap('\x01'), Tap('z')}},
        // Modifier keys alone: key codes for the game, no text.
        DecodeCase{"enhanced_modifier_keys_alone",
                   "\x1b[57441;2u\x1b[57447;2u\x1b[57442;5u\x1b[57448;5u\x1b[57443;3u"
                   "\x1b[57449;3u\x1b[57453u\x1b[57358;65u\x1b[57360u\x1b[57359u",
                   {Tap(ModifierKey(Modifier::kLeftShift)), Tap(ModifierKey(Modifier::kRightShift)),
                    Tap(ModifierKey(Modifier::kLeftCtrl)), Tap(ModifierKey(Modifier::kRightCtrl)),
                    Tap(ModifierKey(Modifier::kLeftAlt)), Tap(ModifierKey(Modifier::kRightAlt)),
                    Tap(ModifierKey(Modifier::kRightAlt)), Tap(ModifierKey(Modifier::kCapsLock)),
                    Tap(ModifierKey(Modifier::kNumLock)), Tap(ModifierKey(Modifier::kScrollLock))}},
        DecodeCase{"enhanced_keys_without_use_dropped",  // F13, F35, media play, Super
                   "\x1b[57376u\x1b[57398u\x1b[57428u\x1b[57444;9u\x1b[57444;9:3u",
                   {},
                   true},
        // Sequences another program left on, or answers to questions the game never asked:
        // focus reports, bracketed paste (its text still typed), a cursor position report,
        // secondary device attributes, a mode report, SGR mouse presses and releases, private
        // parameters and intermediate bytes, an unknown SS3 key.
        DecodeCase{"stray_and_private_sequences_type_nothing",
                   "\x1b[I\x1b[O\x1b[200~hi\x1b[201~\x1b[12;40R\x1b[>1;4000;15c\x1b[?1049;1$y"
                   "\x1b[<0;3;4M\x1b[<0;3;4m\x1b[=5u\x1b[>4;1m\x1b[2 q\x1b[4;2$y\x1bOz"
                   "!",
                   {Tap('h'), Tap('i'), Tap('!')}}),
    [](const ::testing::TestParamInfo<DecodeCase>& c) { return c.param.name; });

TEST(EscapeWait, EscapeIsHeldUntilTheWaitOrTheNextByte) {
  TerminalKeyDecoder decoder;
  std::vector<TerminalEvent> events;
  decoder.Feed("\x1b", events);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(decoder.Waiting());
  decoder.Feed("[", events);
  EXPECT_TRUE(decoder.Waiting());
  decoder.Feed("B", events);
  EXPECT_FALSE(decoder.Waiting());
  EXPECT_EQ(events, std::vector<TerminalEvent>{TapScan(scan::kDown)});
}

TEST(EscapeWait, AnAnswerInPiecesWaitsLongerThanAnEscapeAndIsNoKey) {
  TerminalKeyDecoder decoder;
  std::vector<TerminalEvent> events;
  decoder.Feed("\x1b[", events);
  EXPECT_EQ(decoder.WaitMs(), TerminalKeyDecoder::kEscapeWaitMs);
  decoder.Feed("?2026;", events);
  EXPECT_GT(decoder.WaitMs(), 5 * TerminalKeyDecoder::kEscapeWaitMs);
  decoder.Feed("2$", events);
  EXPECT_GT(decoder.WaitMs(), 5 * TerminalKeyDecoder::kEscapeWaitMs);
  decoder.Feed("y", events);
  EXPECT_EQ(events, std::vector<TerminalEvent>{Just(Kind::kSyncOutput, 1)});
  // Cut off for good: dropped, nothing typed.
  events.clear();
  decoder.Feed("\x1b[?1", events);
  decoder.Timeout(events);
  decoder.Feed("a", events);
  EXPECT_EQ(events, std::vector<TerminalEvent>{Tap('a')});
}

}  // namespace
}  // namespace console
