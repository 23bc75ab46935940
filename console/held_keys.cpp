// The held keys' rules: repeats, releases paired with presses, the keyboard lost.
#include "held_keys.h"

namespace console {

KeyMeaning::Kind HeldKeys::Press(Id id, const KeyMeaning& meaning, bool repeat) {
  using Kind = KeyMeaning::Kind;
  if (const auto held = held_.find(id); held != held_.end()) {
    if (repeat) {
      // A repeat re-sends only the key itself, so pause, break and full screen act once per
      // physical press.
      if (held->second.kind != Kind::kKey) return Kind::kIgnored;
      keys_.Press(held->second.key);
      return Kind::kKey;
    }
    // The earlier press's release is sent first, with the meaning it had then.
    Release(id);
  } else if (repeat) {
    // A repeat of a key not held is not recorded, so its later Release finds nothing and sends
    // nothing either.
    return Kind::kIgnored;
  }
  held_.emplace(id, meaning);
  // Marked as a first press, so KeyInput counts it even while a key with the same code is held
  // back.
  if (meaning.kind == Kind::kKey) keys_.Press(meaning.key, true);
  if (meaning.kind == Kind::kPause) keys_.Pause();
  return meaning.kind;
}

void HeldKeys::Release(Id id) {
  const auto held = held_.find(id);
  if (held == held_.end()) return;
  if (held->second.kind == KeyMeaning::Kind::kKey) keys_.Release(held->second.key);
  held_.erase(held);
}

void HeldKeys::ReleaseAll() {
  for (const auto& [id, meaning] : held_) {
    if (meaning.kind == KeyMeaning::Kind::kKey) keys_.Release(meaning.key);
  }
  held_.clear();
}

}  // namespace console
