// Lock-free single-writer, single-reader key queues.
#include "key_queues.h"

#include <algorithm>

namespace console {

bool KeyStringQueue::Push(std::string_view text) {
  const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
  const std::uint64_t head = head_.load(std::memory_order_acquire);
  // The counters only grow; their difference is the number of strings waiting, and at 15 the new
  // string is dropped.
  if (tail - head >= kCapacity) return false;
  Entry& entry = slots_[tail % slots_.size()];
  entry.length = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), 2));
  std::copy_n(text.begin(), entry.length, entry.chars);
  // The release store makes the copied entry visible before the reader can see the new tail.
  tail_.store(tail + 1, std::memory_order_release);
  return true;
}

std::string KeyStringQueue::Pop() {
  const std::uint64_t head = head_.load(std::memory_order_relaxed);
  if (head == tail_.load(std::memory_order_acquire)) return {};
  const Entry& entry = slots_[head % slots_.size()];
  std::string text(entry.chars, entry.length);
  // Head moves only after the text is copied out, so the writer cannot reuse this slot while it is
  // still being read.
  head_.store(head + 1, std::memory_order_release);
  return text;
}

bool KeyCodeQueue::Push(int code) {
  const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
  std::uint64_t head = head_.load(std::memory_order_acquire);
  bool kept = true;
  if (tail - head >= kCapacity) {
    // Full: drop the oldest. If the reader took it meanwhile, the CAS fails and the room
    // it made is used instead.
    head_.compare_exchange_strong(head, head + 1, std::memory_order_acq_rel);
    kept = false;
  }
  // With 8191 slots and a full queue, tail and head share a slot, so this overwrites the code just
  // dropped.
  slots_[tail % kCapacity].store(code, std::memory_order_relaxed);
  tail_.store(tail + 1, std::memory_order_release);
  return kept;
}

int KeyCodeQueue::Pop() {
  std::uint64_t head = head_.load(std::memory_order_acquire);
  for (;;) {
    if (head == tail_.load(std::memory_order_acquire)) return 0;
    const int code = slots_[head % kCapacity].load(std::memory_order_relaxed);
    // Fails when the writer dropped this code meanwhile, or spuriously; head then holds the
    // current value and the slot is read again.
    if (head_.compare_exchange_weak(head, head + 1, std::memory_order_acq_rel)) return code;
  }
}

}  // namespace console
