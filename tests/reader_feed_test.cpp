// The reader's feed with rules of no game: what it gives a screen reader, and when.
#include "console/reader_feed.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <string>
#include <vector>

namespace console {
namespace {

constexpr std::int64_t kFrame = 1'000'000'000 / 30;

// Row 1 may hold a clock, "T" and the seconds left: not heard, said as "<n>s".
class ClockRules : public ReadingRules {
 public:
  bool Unheard(int row, std::string_view text) const override {
    return row == 1 && text.starts_with('T');
  }
  std::optional<int> SecondsLeft(ScreenRows rows) const override {
    int seconds = 0;
    if (!rows[0].starts_with('T')) return std::nullopt;
    std::from_chars(rows[0].data() + 1, rows[0].data() + rows[0].size(), seconds);
    return seconds;
  }
  std::string TimeLeftInWords(int seconds) const override { return std::to_string(seconds) + "s"; }
};

// A frame of rows, given from the top; the rest are blank. Rows keep their trailing spaces,
// as a screen shows them.
struct Frame {
  explicit Frame(std::vector<std::string> top) {
    for (std::size_t i = 0; i < rows.size(); ++i)
      rows[i] = i < top.size() ? top[i] : std::string(kColumns, ' ');
    for (std::size_t i = 0; i < rows.size(); ++i) views[i] = rows[i];
  }
  std::array<std::string, kRows> rows;
  std::array<std::string_view, kRows> views;
};

// With the default rules a program that prints line after line continues its screen, the
// caret following the cursor; one that clears and prints from the top begins a new one.
TEST(ReaderFeed, DefaultRulesFollowTheCursor) {
  const ReadingRules rules;
  ReaderFeed feed(rules);
  const ReaderNews first = feed.Frame(Frame({"", "Hello   "}).views, {3, 1}, 0);
  EXPECT_TRUE(first.newScreen);
  EXPECT_EQ(feed.State().text, "\nHello\n");
  EXPECT_EQ(feed.State().caret, 7);

  EXPECT_FALSE(feed.Frame(Frame({"", "Hello"}).views, {3, 1}, kFrame).any());

  const ReaderNews more = feed.Frame(Frame({"", "Hello", "there"}).views, {3, 6}, 2 * kFrame);
  EXPECT_FALSE(more.newScreen);
  EXPECT_TRUE(more.textChanged && more.caretMoved);
  EXPECT_EQ(feed.State().text, "\nHello\nthere");
  EXPECT_EQ(feed.State().caret, 12);

  const ReaderNews cleared = feed.Frame(Frame({"Bye"}).views, {1, 40}, 3 * kFrame);
  EXPECT_TRUE(cleared.newScreen);
  EXPECT_EQ(feed.State().text, "Bye");
  EXPECT_EQ(feed.State().caret, 3);  // past the row's last character: its end
}

// A clock running thirty times too fast, one second a frame: the time left takes a new figure
// once a second of steady time (the first after the clock came, at once), the one then shown,
// and says it when a mark was passed.
TEST(ReaderFeed, TimeLeftOnceASecondInTheFigureThenShown) {
  const ClockRules rules;
  ReaderFeed feed(rules);
  std::vector<std::string> changes;
  std::vector<std::string> said;
  for (int frame = 0; frame <= 100; ++frame) {
    // Appended rather than "T" + ...: GCC 12 at -O3 warns wrongly (-Wrestrict) of the latter.
    std::string figure = "T";
    figure += std::to_string(100 - frame);
    const Frame shown({figure, "Run"});
    const ReaderNews news = feed.Frame(shown.views, {2, 4}, frame * 1'000'000'000LL / 30);
    if (frame > 0) {
      EXPECT_FALSE(news.newScreen || news.textChanged || news.caretMoved) << frame;
    }
    if (news.timeLeftChanged) changes.push_back(feed.State().timeLeft);
    if (news.announceTimeLeft) said.push_back(feed.State().timeLeft);
  }
  EXPECT_EQ(feed.State().text, "\nRun");
  EXPECT_EQ(changes, (std::vector<std::string>{"100s", "99s", "69s", "39s", "9s"}));
  EXPECT_EQ(said, (std::vector<std::string>{"39s", "9s"}));

  // The clock goes and comes back: at once each way, and nothing is said for what passed.
  feed.Frame(Frame({"", "Away"}).views, {2, 5}, 4'000'000'000);
  EXPECT_EQ(feed.State().timeLeft, "");
  const ReaderNews back = feed.Frame(Frame({"T5", "Run"}).views, {2, 4}, 4'100'000'000);
  EXPECT_TRUE(back.timeLeftChanged);
  EXPECT_FALSE(back.announceTimeLeft);
  EXPECT_EQ(feed.State().timeLeft, "5s");
}

}  // namespace
}  // namespace console
