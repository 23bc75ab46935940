// The reader's state and news from each frame, by the program's reading rules.
#include "reader_feed.h"

#include <algorithm>

namespace console {

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

std::string_view TrimmedRight(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// Whether a time left going from `before` to `after` whole seconds passes a moment that is
// said aloud: a whole minute, 30 or 10 seconds.
bool PassesMark(int before, int after) {
  if (after >= before) return false;
  constexpr int kMarks[] = {30, 10};
  const int minute = (before - 1) / 60 * 60;  // the last whole minute below `before`
  if (minute >= 60 && minute >= after) return true;
  return std::any_of(std::begin(kMarks), std::end(kMarks),
                     [&](int mark) { return before > mark && mark >= after; });
}

}  // namespace

bool ReadingRules::Unheard(int /*row*/, std::string_view /*text*/) const { return false; }

std::optional<int> ReadingRules::SecondsLeft(ScreenRows /*rows*/) const { return std::nullopt; }

std::string ReadingRules::TimeLeftInWords(int seconds) const { return std::to_string(seconds); }

bool ReadingRules::IsFinalMessage(std::string_view /*text*/) const { return false; }

std::optional<ScreenPosition> ReadingRules::Caret(ScreenRows /*rows*/,
                                                  ScreenPosition cursor) const {
  return cursor;
}

ReaderNews ReaderFeed::Frame(ScreenRows rows, ScreenPosition cursor,
                             std::int64_t steadyNanoseconds) {
  std::array<std::string_view, kRows> shown;
  for (int i = 0; i < kRows; ++i) shown[i] = TrimmedRight(rows[i]);
  const ScreenRows trimmed(shown);

  std::array<std::string, kRows> heard;
  int lastHeard = -1;
  for (int i = 0; i < kRows; ++i) {
    if (!rules_.Unheard(i + 1, shown[i])) heard[i] = shown[i];
    if (!heard[i].empty()) lastHeard = i;
  }
  const bool finalShown = rules_.IsFinalMessage(shown[kRows - 1]);
  std::optional<ScreenPosition> caret;
  if (!finalShown) caret = rules_.Caret(trimmed, cursor);
  if (caret) {
    caret->row = std::clamp(caret->row, 1, kRows);
    caret->column = std::max(caret->column, 1);
  }

  // `text` holds no trailing spaces, so a caret past its row's last character stands at the
  // row's end; the rows down to the caret's are all in it.
  std::string text;
  int caretOffset = -1;
  const int lastRow = std::max(lastHeard, caret ? caret->row - 1 : -1);
  for (int i = 0; i <= lastRow; ++i) {
    if (i > 0) text += '\n';
    if (caret && caret->row - 1 == i) {
      const auto column = static_cast<std::size_t>(caret->column - 1);
      caretOffset = static_cast<int>(text.size() + std::min(column, heard[i].size()));
    }
    text += heard[i];
  }

  ReaderNews news;
  const auto firstChange = std::mismatch(heard.begin(), heard.end(), heard_.begin()).first;
  if (firstChange != heard.end()) {
    news.newScreen = firstChange - heard.begin() < liveFrom_;
  }
  news.textChanged = !news.newScreen && text != state_.text;
  news.caretMoved = caretOffset != state_.caret;
  const std::string finalMessage = finalShown ? std::string(shown[kRows - 1]) : std::string();
  news.finalMessage = finalShown && finalMessage != state_.finalMessage;

  state_.text = std::move(text);
  state_.caret = caretOffset;
  state_.finalMessage = finalMessage;
  heard_ = std::move(heard);
  liveFrom_ = lastHeard < 0 ? kRows : std::min(lastHeard, caret ? caret->row - 1 : kRows);

  TakeTimeLeft(finalShown ? std::nullopt : rules_.SecondsLeft(trimmed), steadyNanoseconds, news);
  return news;
}

void ReaderFeed::TakeTimeLeft(std::optional<int> seconds, std::int64_t now, ReaderNews& news) {
  if (seconds == secondsLeft_) return;
  if (seconds && secondsLeft_) {
    if (now - secondsChangedAt_ < kSecond) return;
    news.announceTimeLeft = PassesMark(*secondsLeft_, *seconds);
    secondsChangedAt_ = now;
  } else if (seconds) {
    // The time left comes (back) on the screen: it starts afresh, and its next figure is taken
    // as it shows.
    secondsChangedAt_ = now - kSecond;
  }
  secondsLeft_ = seconds;
  state_.timeLeft = seconds ? rules_.TimeLeftInWords(*seconds) : std::string();
  news.timeLeftChanged = true;
}

}  // namespace console
