// The key queues under one writer and one reader thread: order kept, limits kept, nothing torn.
#include "console/key_queues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <string>
#include <thread>

namespace console {
namespace {

TEST(KeyCodeQueue, ConcurrentWriterAndReaderKeepOrder) {
  // The writer outruns the reader, so codes get dropped; whatever is read must still come
  // in increasing order, and the last code written must arrive.
  KeyCodeQueue queue;
  constexpr int kCount = 200000;
  std::thread writer([&] {
    for (int code = 1; code <= kCount; ++code) queue.Push(code);
  });
  int last = 0;
  bool ordered = true;
  while (last != kCount) {
    const int code = queue.Pop();
    if (code == 0) {
      std::this_thread::yield();
      continue;
    }
    ordered = ordered && code > last;
    last = code;
  }
  writer.join();
  EXPECT_TRUE(ordered);
  EXPECT_EQ(queue.Pop(), 0);
}

TEST(KeyCodeQueue, ReadSteadilyFarPastItsCapacityKeepsTheNewestInOrder) {
  // Written and read in turn, as a game reads while the player types: the slots wrap around
  // many times, with the queue staying near empty, or filling and then dropping the oldest
  // on every round. Each read must be what a queue that drops its oldest would give.
  constexpr int kCapacity = static_cast<int>(KeyCodeQueue::kCapacity);
  struct Rate {
    int writes, reads;  // a round's
  };
  for (const Rate rate : {Rate{1, 1}, Rate{3, 2}, Rate{2, 1}, Rate{7, 3}}) {
    SCOPED_TRACE(testing::Message() << rate.writes << " written, " << rate.reads << " read");
    KeyCodeQueue queue;
    std::deque<int> expected;
    int code = 1;
    while (code < 6 * kCapacity) {
      for (int i = 0; i < rate.writes; ++i, ++code) {
        const bool room = static_cast<int>(expected.size()) < kCapacity;
        if (!room) expected.pop_front();
        expected.push_back(code);
        ASSERT_EQ(queue.Push(code), room) << "code " << code;
      }
      for (int i = 0; i < rate.reads && !expected.empty(); ++i) {
        ASSERT_EQ(queue.Pop(), expected.front()) << "after code " << code - 1;
        expected.pop_front();
      }
    }
    for (; !expected.empty(); expected.pop_front()) ASSERT_EQ(queue.Pop(), expected.front());
    EXPECT_EQ(queue.Pop(), 0);
  }
}

TEST(KeyStringQueue, ConcurrentWriterAndReaderLoseOnlyWhatFoundItFull) {
  KeyStringQueue queue;
  constexpr int kCount = 100000;
  int accepted = 0;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < kCount; ++i) {
      const char text[2] = {static_cast<char>('a' + i % 26), static_cast<char>('A' + i % 26)};
      if (queue.Push(std::string_view(text, 2))) ++accepted;
    }
    done.store(true);
  });
  int read = 0;
  bool wellFormed = true;
  for (;;) {
    const bool finished = done.load();
    const std::string text = queue.Pop();
    if (text.empty()) {
      if (finished) break;
      std::this_thread::yield();
      continue;
    }
    ++read;
    wellFormed = wellFormed && text.size() == 2 && text[1] - 'A' == text[0] - 'a';
  }
  writer.join();
  EXPECT_TRUE(wellFormed);
  EXPECT_EQ(read, accepted);
}

}  // namespace
}  // namespace console
