// The key queues under one writer and one reader thread: order kept, limits kept, nothing torn.
#include "console/key_queues.h"

#include <gtest/gtest.h>

#include <atomic>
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
