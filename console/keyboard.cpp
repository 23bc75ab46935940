// Key strings and codes, and the pause hold.
#include "keyboard.h"

#include <algorithm>

namespace console {

Key CharacterKey(char typed) {
  // The code is the unsigned byte, so Enter ('\r') gives 13 and characters above 127 give 128 to
  // 255 rather than negative codes.
  return Key{std::string(1, typed), static_cast<unsigned char>(typed)};
}

Key ScanKey(int scanCode) {
  // For example, Up (0x48) gives the string '\0' then 0x48, and the code 256 x 72 = 18432.
  return Key{std::string{'\0', static_cast<char>(scanCode)}, 256 * scanCode};
}

// NumLock gives 100300 and LeftAlt, the ninth, gives 100308.
Key ModifierKey(Modifier modifier) { return Key{"", 100300 + static_cast<int>(modifier)}; }

namespace {

bool Contains(const std::vector<int>& codes, int code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

void Remove(std::vector<int>& codes, int code) {
  if (const auto found = std::find(codes.begin(), codes.end(), code); found != codes.end()) {
    codes.erase(found);
  }
}

}  // namespace

void KeyInput::Press(const Key& key, bool first) {
  NoteEndWait();
  // Code 0, as in the empty Key that a second Pause sends, is never tracked as held.
  if (key.code != 0) {
    if (!Contains(held_, key.code)) {
      held_.push_back(key.code);
    } else if (!first && Contains(heldBack_, key.code)) {
      return;  // still down from before the end message
    }
  }
  if (paused_.load(std::memory_order_relaxed)) {
    // Remembered so that this key's release is dropped too; its press reaches neither queue.
    if (key.code != 0) swallowedCodes_.push_back(key.code);
    paused_.store(false, std::memory_order_release);
    Bump();
    return;
  }
  if (!key.text.empty()) strings_.Push(key.text);
  codes_.Push(key.code);
  presses_.fetch_add(1, std::memory_order_acq_rel);
  // Counted only once NoteEndWait has seen the end message, so a press the writer took before it
  // never counts as fresh, however late it reaches the queue.
  if (endWaitSeen_ && !key.text.empty()) fresh_.fetch_add(1, std::memory_order_acq_rel);
  Bump();
}

void KeyInput::Release(const Key& key) {
  NoteEndWait();
  Remove(held_, key.code);
  Remove(heldBack_, key.code);
  if (const auto swallowed = std::find(swallowedCodes_.begin(), swallowedCodes_.end(), key.code);
      swallowed != swallowedCodes_.end()) {
    swallowedCodes_.erase(swallowed);
    return;
  }
  // A release goes to the code queue only, as the negated code.
  codes_.Push(-key.code);
  Bump();
}

void KeyInput::Pause() {
  if (paused_.load(std::memory_order_relaxed)) {
    Press(Key{});  // a second Pause is the press that ends the hold
    return;
  }
  paused_.store(true, std::memory_order_release);
  Bump();
}

void KeyInput::DiscardKeyStrings() {
  while (!strings_.Pop().empty()) {
  }
}

void KeyInput::NoteEndWait() {
  if (endWaitSeen_ || !endWait_.load(std::memory_order_acquire)) return;
  // Runs at the writer's first call after HoldBackHeldKeys, so the keys held back are the ones
  // down at that moment.
  endWaitSeen_ = true;
  heldBack_ = held_;
}

void KeyInput::Bump() {
  events_.fetch_add(1, std::memory_order_acq_rel);
  // The count is bumped after the change is made, then every waiter is woken, so a waiter that
  // read the count first cannot miss the change.
  events_.notify_all();
}

}  // namespace console
