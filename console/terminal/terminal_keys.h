// The terminal's key layer: the bytes a terminal sends, decoded into the console's keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"

namespace console {

// One thing the bytes from the terminal said.
struct TerminalEvent {
  enum class Kind {
    kTap,  // a key as terminals report it, pressed only: its press, then its release
    // Where the terminal reports releases too, of the physical key numbered `value`:
    kPress,    // a press of it, as `key`
    kRepeat,   // its auto-repeat, as `key`
    kRelease,  // it let go
    kPause,    // the Pause key (only terminals that report every key have it)
    kBreak,    // Ctrl+C or Ctrl+Break: the game ends at once
    kSuspend,  // Ctrl+Z: the game stops, the terminal back as it was, until resumed
    // The terminal's answers to the console's questions at start-up:
    kKeyboardFlags,     // the progressive keyboard enhancement is offered; `value`: its flags
    kSyncOutput,        // whether synchronized output (mode 2026) is offered; `value` 1 or 0
    kDeviceAttributes,  // the primary device attributes: never asked for, kept from the keys
  };
  Kind kind = Kind::kTap;
  Key key;
  int value = 0;
  friend bool operator==(const TerminalEvent&, const TerminalEvent&) = default;
};

// Decodes a terminal's key bytes: characters, Ctrl+letters, Backspace (0x7f or 0x08), Enter,
// Tab, Escape, and the sequences of xterm, VT220, the Linux console and rxvt for the arrows,
// Home, End, Page Up and Down, Insert, Delete and F1 to F12; with the progressive keyboard
// enhancement, its key events with releases. Modifiers on keys without a character are
// ignored, as in the window; Alt+key gives the key. Characters outside ASCII are dropped, as
// the window drops them, and so is every sequence it cannot read, whole.
class TerminalKeyDecoder {
 public:
  // The Escape wait: a lone Escape byte is the Escape key only once nothing follows it for
  // this long, since it also begins every sequence.
  static constexpr int kEscapeWaitMs = 100;
  // The wait once the bytes can only be the terminal's answer to a question ("CSI ?"): no
  // one types those, and an answer may come in pieces over a slow line.
  static constexpr int kAnswerWaitMs = 1000;
  // The longest sequence kept: a longer one is read to its end and dropped.
  static constexpr std::size_t kLongestSequence = 40;

  // Decodes `bytes`, adding what they mean to `events`. A sequence may be cut anywhere.
  void Feed(std::string_view bytes, std::vector<TerminalEvent>& events);
  // True while the bytes so far are the start of something: wait kEscapeWaitMs for more.
  bool Waiting() const { return state_ != State::kGround; }
  // How long to wait for more while Waiting(), in milliseconds.
  int WaitMs() const;
  // Nothing more came: a lone Escape is the Escape key, Alt with '[' or 'O' is that
  // character; anything else begun is dropped.
  void Timeout(std::vector<TerminalEvent>& events);
  // Set once the terminal reports key releases (the keyboard enhancement with event types).
  void SetReleasesReported(bool reported) { releases_ = reported; }
  // The bytes of the sequence being read that are kept so far.
  std::size_t BufferedBytes() const { return sequence_.size(); }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxFunction, kUtf8, kMouse };
  void Byte(char byte, std::vector<TerminalEvent>& events);
  void Ground(char byte, std::vector<TerminalEvent>& events);
  void Csi(std::string_view parameters, char final, std::vector<TerminalEvent>& events);
  void Ss3(char final, std::vector<TerminalEvent>& events);
  // A key with the terminal's event type (1 press, 2 repeat, 3 release) and the number of its
  // physical key, which pairs a release with its press.
  void Report(const Key& key, int eventType, int identity, std::vector<TerminalEvent>& events);
  void ExtendedKey(int code, int shifted, int modifiers, int eventType, std::u32string_view text,
                   std::vector<TerminalEvent>& events);

  State state_ = State::kGround;
  std::string sequence_;   // the parameter and intermediate bytes of the sequence being read
  bool overlong_ = false;  // the sequence outgrew any the decoder knows: dropped at its end
  int utf8Left_ = 0;
  int mouseLeft_ = 0;  // the bytes of an X10 mouse report still to come
  bool releases_ = false;
};

}  // namespace console
