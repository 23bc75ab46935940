// Key presses as the game sees them: key strings and key codes, and the pause key's hold.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "key_queues.h"

namespace console {

// PC scan codes (set 1) of the keys that have no character.
namespace scan {
inline constexpr int kF1 = 0x3B;  // F1 to F10 are 0x3B to 0x44
inline constexpr int kF11 = 0x57;
inline constexpr int kF12 = 0x58;
inline constexpr int kHome = 0x47;
inline constexpr int kUp = 0x48;
inline constexpr int kPageUp = 0x49;
inline constexpr int kLeft = 0x4B;
inline constexpr int kRight = 0x4D;
inline constexpr int kEnd = 0x4F;
inline constexpr int kDown = 0x50;
inline constexpr int kPageDown = 0x51;
inline constexpr int kInsert = 0x52;
inline constexpr int kDelete = 0x53;
}  // namespace scan

// Keys that change how others are typed. They give key codes but no key string.
enum class Modifier {
  kNumLock,
  kCapsLock,
  kScrollLock,
  kRightShift,
  kLeftShift,
  kRightCtrl,
  kLeftCtrl,
  kRightAlt,
  kLeftAlt
};

// What one key gives: the key string (empty for modifiers) and its key code when pressed.
// Its release gives -code.
struct Key {
  std::string text;
  int code = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

// A key with a character, as typed (Shift and Caps Lock already applied by the caller).
// Enter is 13 wherever it is, Backspace 8.
Key CharacterKey(char typed);
// A key without a character: the string is code 0 then the scan code; the code is 256 x scan.
Key ScanKey(int scanCode);
// Shift, Ctrl, Alt and the lock keys: codes above 100000.
Key ModifierKey(Modifier modifier);

// The game's keyboard: both queues, a count of presses for WaitForKey and the pause hold.
// The host calls the writer side from one thread; the console calls the reader side from
// the game's thread.
class KeyInput {
 public:
  // --- writer side ---
  // A press (also each auto-repeat of a held key: a press of a key not released since). While
  // paused, the press only ends the pause and goes nowhere; its release is dropped too.
  // `first`: the host knows it is a first press of its physical key, never a repeat, so it
  // counts even while another key with the same code (Enter and the keypad's) is held back.
  void Press(const Key& key, bool first = false);
  void Release(const Key& key);
  // The Pause key: the game halts at its next console call until the next press. Pressing
  // Pause again counts as that press.
  void Pause();

  // --- reader side ---
  std::string ReadKey() { return strings_.Pop(); }
  int ReadKeyCode() { return codes_.Pop(); }
  void DiscardKeyStrings();
  // The end message is up: every key held down now does nothing while it stays down (its
  // auto-repeats are dropped) until it is let go and pressed again. From the writer's next
  // call on, FreshKeyStrings counts the presses that give a key string.
  void HoldBackHeldKeys() { endWait_.store(true, std::memory_order_release); }
  std::uint64_t FreshKeyStrings() const { return fresh_.load(std::memory_order_acquire); }
  // Presses that reached the queues so far (modifiers included).
  std::uint64_t Presses() const { return presses_.load(std::memory_order_acquire); }
  bool Paused() const { return paused_.load(std::memory_order_acquire); }

  // Counts every change above; the host's wait blocks on it. Bumped after the change is
  // visible, so read it before testing a condition and wait while it is unchanged.
  std::uint64_t Events() const { return events_.load(std::memory_order_acquire); }
  const std::atomic<std::uint64_t>& EventCounter() const { return events_; }

 private:
  void Bump();
  // Writer only: takes up a HoldBackHeldKeys asked for since the last call.
  void NoteEndWait();

  KeyStringQueue strings_;
  KeyCodeQueue codes_;
  std::atomic<std::uint64_t> presses_{0};
  std::atomic<std::uint64_t> events_{0};
  std::atomic<bool> paused_{false};
  // Writer only: the codes of presses that ended a pause, whose releases are dropped too. A
  // key may still be held when the next pause begins, so there can be more than one.
  std::vector<int> swallowedCodes_;
  // Writer only: the codes pressed and not yet released, and those of them that were down
  // when the end message went up. Hosts that give no releases release each press at once.
  std::vector<int> held_;
  std::vector<int> heldBack_;
  bool endWaitSeen_ = false;
  std::atomic<bool> endWait_{false};
  // Presses with a key string the writer took after it saw the end message; a press it took
  // before then is one from before the message, even if it reaches the queue after it.
  std::atomic<std::uint64_t> fresh_{0};
};

}  // namespace console
