// The reading hand-over between threads: the newest state, and no news lost on the way.
#include "console/reading_handover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace console {
namespace {

ReaderState Screen(const char* text) {
  ReaderState state;
  state.text = text;
  return state;
}

TEST(ReadingHandover, PostsNotYetTakenKeepTheNewestStateAndEveryPieceOfNews) {
  int wakes = 0;
  ReadingHandover handover([&] { ++wakes; });
  EXPECT_FALSE(handover.Take());

  ReaderState ending = Screen("the end");
  ending.finalMessage = "Press any key to continue";
  handover.Post(Screen("a new screen"), {.newScreen = true});
  handover.Post(ending, {.finalMessage = true});
  handover.Post(ending, {.timeLeftChanged = true});
  EXPECT_EQ(wakes, 1);  // one wake for the batch
  const auto taken = handover.Take();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->state, ending);
  EXPECT_TRUE(taken->news.newScreen);
  EXPECT_TRUE(taken->news.finalMessage);
  EXPECT_TRUE(taken->news.timeLeftChanged);
  EXPECT_FALSE(taken->news.textChanged || taken->news.caretMoved || taken->news.announceTimeLeft);

  // Taken news is not given twice, and the next post wakes again.
  EXPECT_FALSE(handover.Take());
  handover.Post(Screen("typed"), {.textChanged = true});
  EXPECT_EQ(wakes, 2);
  const auto next = handover.Take();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->state.text, "typed");
  EXPECT_FALSE(next->news.newScreen);
  EXPECT_TRUE(next->news.textChanged);
}

TEST(ReadingHandover, EachWakeBringsATakeAcrossThreads) {
  // The host's thread takes while the game's thread posts: a post that lands just after a take
  // must wake the host again, or its news would wait for the next frame's (or for ever).
  constexpr int kPosts = 20'000;
  std::atomic<int> wakes{0};
  ReadingHandover handover([&] { wakes.fetch_add(1); });
  std::thread game([&] {
    for (int i = 1; i <= kPosts; ++i) {
      handover.Post(Screen(std::to_string(i).c_str()), {.newScreen = i == kPosts});
    }
  });
  int taken = 0;
  std::optional<ReadingHandover::Taken> last;
  while (!last || last->state.text != std::to_string(kPosts)) {
    if (auto got = handover.Take()) {
      ++taken;
      last = std::move(got);
    }
  }
  game.join();
  EXPECT_TRUE(last->news.newScreen);
  EXPECT_FALSE(handover.Take());
  EXPECT_EQ(wakes.load(), taken);
}

}  // namespace
}  // namespace console
