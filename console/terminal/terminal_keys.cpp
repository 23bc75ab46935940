// Decoding the bytes a terminal sends for its keys.
#include "terminal_keys.h"

#include <array>
#include <optional>

namespace console {

namespace {

// Codes of the progressive keyboard enhancement for keys beyond Unicode's characters.
namespace extended {
constexpr int kCapsLock = 57358;
constexpr int kScrollLock = 57359;
constexpr int kNumLock = 57360;
constexpr int kPause = 57362;
constexpr int kKeypad0 = 57399;  // to keypad 9 at 57408
constexpr int kKeypadDecimal = 57409;
constexpr int kKeypadEnter = 57414;
constexpr int kKeypadLeft = 57417;  // to keypad Delete at 57426
constexpr int kKeypadBegin = 57427;
constexpr int kLeftShift = 57441;
constexpr int kLeftControl = 57442;
constexpr int kLeftAlt = 57443;
constexpr int kRightShift = 57447;
constexpr int kRightControl = 57448;
constexpr int kRightAlt = 57449;
constexpr int kLevel3Shift = 57453;  // AltGr
constexpr int kFirstPrivate = 57344;
}  // namespace extended

// Numbers of the physical keys without a code of their own, for pairing releases with presses.
constexpr int kTildeKeys = 0x110000;
constexpr int kLetterKeys = 0x120000;

// The keys of "CSI n ~" (VT220, the Linux console, rxvt, xterm's editing keys).
std::optional<int> TildeKeyScan(int number) {
  switch (number) {
    case 1:
    case 7:  // rxvt
      return scan::kHome;
    case 2:
      return scan::kInsert;
    case 3:
      return scan::kDelete;
    case 4:
    case 8:  // rxvt
      return scan::kEnd;
    case 5:
      return scan::kPageUp;
    case 6:
      return scan::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return scan::kF1 + (number - 11);  // F1 to F5 (VT220, rxvt)
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return scan::kF1 + 5 + (number - 17);  // F6 to F10
    case 23:
      return scan::kF11;
    case 24:
      return scan::kF12;
    default:
      return std::nullopt;
  }
}

// The keys of "CSI [1;m] X" and "SS3 X" (xterm and most terminals since).
std::optional<int> LetterKeyScan(char final) {
  switch (final) {
    case 'A':
      return scan::kUp;
    case 'B':
      return scan::kDown;
    case 'C':
      return scan::kRight;
    case 'D':
      return scan::kLeft;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return scan::kF1 + (final - 'P');  // F1 to F4
    default:
      return std::nullopt;
  }
}

// The parameters of a sequence: fields split by ';', each of sub-fields split by ':', -1
// where one is empty. Nothing for anything but digits and separators.
using Fields = std::vector<std::vector<int>>;
std::optional<Fields> ParseFields(std::string_view text) {
  Fields fields(1, std::vector<int>(1, -1));
  for (char c : text) {
    if (c == ';') {
      fields.emplace_back(1, -1);
    } else if (c == ':') {
      fields.back().push_back(-1);
    } else if (c >= '0' && c <= '9') {
      int& value = fields.back().back();
      if (value < 0) value = 0;
      if (value > 10'000'000) return std::nullopt;
      value = value * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  return fields;
}

int FieldAt(const Fields& fields, std::size_t field, std::size_t sub, int fallback) {
  if (field >= fields.size() || sub >= fields[field].size() || fields[field][sub] < 0) {
    return fallback;
  }
  return fields[field][sub];
}

bool Printable(int c) { return c >= 32 && c < 127; }

}  // namespace

void TerminalKeyDecoder::Feed(std::string_view bytes, std::vector<TerminalEvent>& events) {
  for (char byte : bytes) Byte(byte, events);
}

int TerminalKeyDecoder::WaitMs() const {
  const bool answer = state_ == State::kCsi && !sequence_.empty() && sequence_[0] == '?';
  return answer ? kAnswerWaitMs : kEscapeWaitMs;
}

void TerminalKeyDecoder::Timeout(std::vector<TerminalEvent>& events) {
  if (state_ == State::kEscape) {
    events.push_back({TerminalEvent::Kind::kTap, CharacterKey('\x1b')});
  } else if ((state_ == State::kCsi || state_ == State::kSs3) && sequence_.empty() && !overlong_) {
    // Alt+[ or Alt+O, which begin sequences too: the key without Alt, as in the window.
    events.push_back({TerminalEvent::Kind::kTap, CharacterKey(state_ == State::kCsi ? '[' : 'O')});
  }
  state_ = State::kGround;
}

void TerminalKeyDecoder::Byte(char byte, std::vector<TerminalEvent>& events) {
  const auto b = static_cast<unsigned char>(byte);
  const bool control = b < 0x20 || b >= 0x7f;
  switch (state_) {
    case State::kGround:
      Ground(byte, events);
      return;
    case State::kUtf8:
      if (b >= 0x80 && b < 0xC0) {
        // A character outside ASCII: the screen's font is not the keyboard's, so it goes.
        if (--utf8Left_ == 0) state_ = State::kGround;
        return;
      }
      state_ = State::kGround;
      Ground(byte, events);
      return;
    case State::kEscape:
      state_ = State::kGround;
      if (b == '[' || b == 'O') {
        state_ = b == '[' ? State::kCsi : State::kSs3;
        sequence_.clear();
        overlong_ = false;
      } else if (b == 0x1b) {
        events.push_back({TerminalEvent::Kind::kTap, CharacterKey('\x1b')});
        state_ = State::kEscape;
      } else if (b == '\r') {
        // Alt+Enter steps the window through full screen; a terminal has nothing to step.
      } else if (b == 0x7f || b == 0x08) {
        events.push_back({TerminalEvent::Kind::kTap, CharacterKey('\b')});
      } else if (Printable(b)) {
        events.push_back({TerminalEvent::Kind::kTap, CharacterKey(byte)});
      } else {
        Ground(byte, events);  // Alt with a control character: the control character
      }
      return;
    case State::kMouse:
      // An X10 mouse report's button and position, any bytes at all: none of them a key.
      if (--mouseLeft_ == 0) state_ = State::kGround;
      return;
    case State::kCsi:
    case State::kSs3:
    case State::kLinuxFunction:
      break;
  }
  // Inside a sequence: Escape or a control byte breaks it off, and the sequence is dropped.
  if (b == 0x1b) {
    state_ = State::kEscape;
    return;
  }
  if (control) {
    state_ = State::kGround;
    Ground(byte, events);
    return;
  }
  if (state_ == State::kLinuxFunction) {
    state_ = State::kGround;
    if (b >= 'A' && b <= 'E') {
      events.push_back({TerminalEvent::Kind::kTap, ScanKey(scan::kF1 + (b - 'A'))});
    }
    return;
  }
  if (state_ == State::kSs3) {
    if ((b >= '0' && b <= '9') || b == ';') {
      if (sequence_.size() < kLongestSequence)
        sequence_.push_back(byte);
      else
        overlong_ = true;
      return;
    }
    state_ = State::kGround;
    if (b >= 0x40 && !overlong_) Ss3(byte, events);
    return;
  }
  // CSI: parameter bytes 0x30-0x3f, intermediate bytes 0x20-0x2f, a final byte 0x40-0x7e.
  if (b == '[' && sequence_.empty() && !overlong_) {
    state_ = State::kLinuxFunction;
    return;
  }
  // rxvt ends its Shift+key sequences with '$' ("CSI 2 $"): after a lone number it is the final
  // byte. After more it is an intermediate byte, as in a mode report ("CSI ? 2026 ; 2 $ y",
  // "CSI 4 ; 2 $ y") whose final must go with it, not be typed.
  const bool rxvtShifted = b == '$' && !sequence_.empty() &&
                           sequence_.find_first_not_of("0123456789") == std::string::npos;
  if (b < 0x40 && !rxvtShifted) {
    if (sequence_.size() < kLongestSequence)
      sequence_.push_back(byte);
    else
      overlong_ = true;
    return;
  }
  if (b == 'M' && sequence_.empty() && !overlong_) {
    // Mouse reporting left on by another program: "CSI M" and three bytes of the report.
    state_ = State::kMouse;
    mouseLeft_ = 3;
    return;
  }
  // rxvt ends its Shift+key sequences with '$' (Ctrl with '^', both with '@').
  state_ = State::kGround;
  if (!overlong_) Csi(sequence_, byte, events);
}

void TerminalKeyDecoder::Ground(char byte, std::vector<TerminalEvent>& events) {
  const auto b = static_cast<unsigned char>(byte);
  using Kind = TerminalEvent::Kind;
  if (b == 0x1b) {
    state_ = State::kEscape;
  } else if (b == 0x03) {
    events.push_back({Kind::kBreak, {}});
  } else if (b == 0x1a) {
    events.push_back({Kind::kSuspend, {}});
  } else if (b == 0x7f || b == 0x08) {
    events.push_back({Kind::kTap, CharacterKey('\b')});
  } else if (b == 0) {
    // Ctrl+Space: a NUL would read as "no key" in the code queue.
  } else if (b < 0x7f) {
    events.push_back({Kind::kTap, CharacterKey(byte)});  // Enter is 13, Tab 9, Ctrl+A 1 ...
  } else if (b >= 0xC2 && b <= 0xF4) {
    utf8Left_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    state_ = State::kUtf8;
  }
}

void TerminalKeyDecoder::Ss3(char final, std::vector<TerminalEvent>& events) {
  using Kind = TerminalEvent::Kind;
  if (const auto scanCode = LetterKeyScan(final)) {
    events.push_back({Kind::kTap, ScanKey(*scanCode)});
    return;
  }
  // The keypad in application mode.
  static constexpr std::string_view kKeypad = "*+,-./0123456789";
  if (final == 'M') {
    events.push_back({Kind::kTap, CharacterKey('\r')});
  } else if (final == 'X') {
    events.push_back({Kind::kTap, CharacterKey('=')});
  } else if (final >= 'j' && final <= 'y') {
    events.push_back({Kind::kTap, CharacterKey(kKeypad[static_cast<std::size_t>(final - 'j')])});
  }
}

void TerminalKeyDecoder::Csi(std::string_view parameters, char final,
                             std::vector<TerminalEvent>& events) {
  using Kind = TerminalEvent::Kind;
  if (!parameters.empty() && parameters[0] == '?') {
    // Answers to the questions asked at start-up.
    const bool mode = !parameters.empty() && parameters.back() == '$';
    const auto fields = ParseFields(parameters.substr(1, parameters.size() - 1 - (mode ? 1 : 0)));
    if (!fields) return;
    if (final == 'u' && !mode) {
      events.push_back({Kind::kKeyboardFlags, {}, FieldAt(*fields, 0, 0, 0)});
    } else if (final == 'c' && !mode) {
      events.push_back({Kind::kDeviceAttributes, {}});
    } else if (final == 'y' && mode && FieldAt(*fields, 0, 0, 0) == 2026) {
      const int setting = FieldAt(*fields, 1, 0, 0);
      events.push_back({Kind::kSyncOutput, {}, setting >= 1 && setting <= 3 ? 1 : 0});
    }
    return;
  }
  const auto fields = ParseFields(parameters);
  if (!fields) return;  // private parameters ('<', '=', '>') are no keys
  const int first = FieldAt(*fields, 0, 0, -1);
  const int modifiers = FieldAt(*fields, 1, 0, 1);
  const int eventType = FieldAt(*fields, 1, 1, 1);
  switch (final) {
    case 'u': {
      if (first < 0) return;
      std::u32string text;
      if (fields->size() > 2) {
        for (int point : (*fields)[2]) {
          if (point > 0) text.push_back(static_cast<char32_t>(point));
        }
      }
      ExtendedKey(first, FieldAt(*fields, 0, 1, -1), modifiers, eventType, text, events);
      return;
    }
    case '~':
      if (first == 27) {
        // xterm's modifyOtherKeys: "CSI 27 ; modifiers ; character ~".
        ExtendedKey(FieldAt(*fields, 2, 0, -1), -1, modifiers, 1, {}, events);
        return;
      }
      [[fallthrough]];
    case '$':
    case '^':
    case '@':
      if (final != '~' && fields->size() > 1) return;
      if (const auto scanCode = TildeKeyScan(first)) {
        Report(ScanKey(*scanCode), eventType, kTildeKeys + first, events);
      }
      return;
    case 'Z':
      if (first <= 1)
        Report(CharacterKey('\t'), eventType, kLetterKeys + 'Z', events);  // Shift+Tab
      return;
    default:
      // "CSI X", "CSI 1 ; modifiers X"; the Pause key under the keyboard enhancement aside.
      if (first > 1) return;
      if (const auto scanCode = LetterKeyScan(final)) {
        Report(ScanKey(*scanCode), eventType, kLetterKeys + final, events);
      }
      return;
  }
}

void TerminalKeyDecoder::Report(const Key& key, int eventType, int identity,
                                std::vector<TerminalEvent>& events) {
  using Kind = TerminalEvent::Kind;
  if (!releases_) {
    if (eventType != 3) events.push_back({Kind::kTap, key});
    return;
  }
  if (eventType == 3) {
    events.push_back({Kind::kRelease, {}, identity});
  } else {
    events.push_back({eventType == 2 ? Kind::kRepeat : Kind::kPress, key, identity});
  }
}

void TerminalKeyDecoder::ExtendedKey(int code, int shifted, int modifiers, int eventType,
                                     std::u32string_view text, std::vector<TerminalEvent>& events) {
  using Kind = TerminalEvent::Kind;
  const int bits = modifiers > 0 ? modifiers - 1 : 0;
  const bool shift = bits & 1, alt = bits & 2, ctrl = bits & 4, capsLock = bits & 64;
  auto report = [&](const Key& key) { Report(key, eventType, code, events); };
  // The keys the console keeps for itself act once, at their press.
  auto reserved = [&](Kind kind) {
    if (eventType == 1) events.push_back({kind, {}});
  };
  switch (code) {
    case extended::kLeftShift:
      return report(ModifierKey(Modifier::kLeftShift));
    case extended::kRightShift:
      return report(ModifierKey(Modifier::kRightShift));
    case extended::kLeftControl:
      return report(ModifierKey(Modifier::kLeftCtrl));
    case extended::kRightControl:
      return report(ModifierKey(Modifier::kRightCtrl));
    case extended::kLeftAlt:
      return report(ModifierKey(Modifier::kLeftAlt));
    case extended::kRightAlt:
    case extended::kLevel3Shift:
      return report(ModifierKey(Modifier::kRightAlt));
    case extended::kCapsLock:
      return report(ModifierKey(Modifier::kCapsLock));
    case extended::kNumLock:
      return report(ModifierKey(Modifier::kNumLock));
    case extended::kScrollLock:
      return report(ModifierKey(Modifier::kScrollLock));
    case extended::kPause:
      return reserved(ctrl ? Kind::kBreak : Kind::kPause);  // Ctrl+Pause is Break
    case '\r':
    case extended::kKeypadEnter:
      if (alt) return;  // Alt+Enter: the window's full-screen key, nothing in a terminal
      return report(CharacterKey('\r'));
    case '\t':
      return report(CharacterKey('\t'));
    case 0x1b:
      return report(CharacterKey('\x1b'));
    case 0x7f:
    case 0x08:
      return report(CharacterKey('\b'));
    default:
      break;
  }
  if (ctrl && !alt && (code == 'c' || code == 'z')) {
    return reserved(code == 'c' ? Kind::kBreak : Kind::kSuspend);
  }
  if (code >= extended::kKeypadLeft && code < extended::kKeypadBegin) {
    static constexpr std::array<int, 10> kKeypadScans = {
        scan::kLeft,     scan::kRight, scan::kUp,  scan::kDown,   scan::kPageUp,
        scan::kPageDown, scan::kHome,  scan::kEnd, scan::kInsert, scan::kDelete};
    return report(ScanKey(kKeypadScans[static_cast<std::size_t>(code - extended::kKeypadLeft)]));
  }
  if (code >= extended::kKeypad0 && code <= extended::kKeypadDecimal) {
    // Keypad digits with Num Lock off stand for the keys printed under them.
    static constexpr std::array<int, 11> kKeypadScans = {
        scan::kInsert, scan::kEnd,  scan::kDown, scan::kPageDown, scan::kLeft,  0,
        scan::kRight,  scan::kHome, scan::kUp,   scan::kPageUp,   scan::kDelete};
    if (text.size() == 1 && Printable(static_cast<int>(text[0]))) {
      return report(CharacterKey(static_cast<char>(text[0])));
    }
    const int scanCode = kKeypadScans[static_cast<std::size_t>(code - extended::kKeypad0)];
    if (scanCode != 0) report(ScanKey(scanCode));
    return;
  }
  if (ctrl && code >= 'a' && code <= 'z') return report(CharacterKey(static_cast<char>(code - 96)));
  // A character: the text the terminal says it types, else the key with Shift (and Caps
  // Lock on letters) applied.
  int typed = code;
  if (text.size() == 1) {
    typed = static_cast<int>(text[0]);
  } else if (shift && shifted > 0) {
    typed = shifted;
  } else if (code >= 'a' && code <= 'z' && shift != capsLock) {
    typed = code - 32;
  }
  if (!Printable(typed) || code >= extended::kFirstPrivate) {
    // Characters outside ASCII, and keys the console has no use for (F13 on, media keys).
    return;
  }
  report(CharacterKey(static_cast<char>(typed)));
}

}  // namespace console
