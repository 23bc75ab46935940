// The two key queues: one writer (the host's input side) and one reader (the game), no locks.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace console {

// Key strings for ReadKey. Holds 15; a press that arrives while it is full is lost,
// as on the classic keyboard buffer.
class KeyStringQueue {
 public:
  static constexpr std::size_t kCapacity = 15;

  // Writer side. Returns false when the queue was full and the string was dropped.
  // Strings longer than two characters are cut to two.
  bool Push(std::string_view text);
  // Reader side: the oldest string, or "" when none is waiting.
  std::string Pop();

 private:
  struct Entry {
    char chars[2];
    std::uint8_t length;
  };
  // Counters only grow; slot = counter % (kCapacity + 1).
  std::array<Entry, kCapacity + 1> slots_{};
  std::atomic<std::uint64_t> head_{0};  // next to read; written by the reader
  std::atomic<std::uint64_t> tail_{0};  // next to write; written by the writer
};

// Key codes for ReadKeyCode. Holds 8191; when full, the writer drops the oldest code so the
// newest presses and releases always get through.
class KeyCodeQueue {
 public:
  static constexpr std::size_t kCapacity = 8191;

  // Writer side. Returns false when an old code had to be dropped to make room.
  bool Push(int code);
  // Reader side: the oldest code, or 0 when none is waiting.
  int Pop();

 private:
  // Both sides may advance head_ (the writer only to drop the oldest), so it moves by
  // compare-and-swap; slots are atomics because a dropping writer may overwrite the slot a
  // reader is looking at, whose compare-and-swap then fails and retries.
  std::array<std::atomic<int>, kCapacity> slots_{};
  std::atomic<std::uint64_t> head_{0};
  std::atomic<std::uint64_t> tail_{0};
};

}  // namespace console
