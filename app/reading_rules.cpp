// The game's reading rules: the countdown's row, the prompt's caret, the time left in words.
#include "reading_rules.h"

#include "console/console.h"

namespace app {

namespace {

constexpr int kCountdownRow = 2;

// Whole seconds on a countdown row ("  9:56.237", "  0: 5.010"), or none for any other text.
// The seconds may read 60: the picture rounds 539.9999 s to "  8:60.000".
std::optional<int> SecondsOnClock(std::string_view row) {
  std::size_t at = 0;
  const auto number = [&](bool spaces) {
    while (spaces && at < row.size() && row[at] == ' ') ++at;
    const std::size_t start = at;
    int value = 0;
    while (at < row.size() && row[at] >= '0' && row[at] <= '9' && at - start < 6)
      value = value * 10 + (row[at++] - '0');
    return at == start ? -1 : value;
  };
  const int minutes = number(true);
  if (minutes < 0 || at >= row.size() || row[at++] != ':') return std::nullopt;
  const int seconds = number(true);
  if (seconds < 0 || seconds > 60 || at >= row.size() || row[at++] != '.') return std::nullopt;
  if (number(false) < 0 || at != row.size()) return std::nullopt;
  return minutes * 60 + seconds;
}

bool IsPromptRow(std::string_view row) { return row == ">" || row.starts_with("> "); }

}  // namespace

std::string TimeLeftInWords(int seconds) {
  const int minutes = seconds / 60;
  const int rest = seconds % 60;
  std::string words;
  if (minutes > 0) words = std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
  if (rest > 0 || minutes == 0) {
    if (!words.empty()) words += ' ';
    words += std::to_string(rest) + (rest == 1 ? " second" : " seconds");
  }
  return words + " left";
}

bool GameReadingRules::Unheard(int row, std::string_view text) const {
  return row == kCountdownRow && SecondsOnClock(text).has_value();
}

std::optional<int> GameReadingRules::SecondsLeft(console::ScreenRows rows) const {
  return SecondsOnClock(rows[kCountdownRow - 1]);
}

bool GameReadingRules::IsFinalMessage(std::string_view text) const {
  return text == console::kEndMessage;
}

std::optional<console::ScreenPosition> GameReadingRules::Caret(
    console::ScreenRows rows, console::ScreenPosition /*cursor*/) const {
  // The console's cursor ends each pass after the countdown, not at the prompt. The command
  // editor runs while its countdown shows; its echo follows "> ", or starts on the next row
  // when it is too long for the prompt's row, and runs on over the rows below.
  if (!SecondsLeft(rows)) return std::nullopt;
  int prompt = console::kRows;
  while (prompt > 0 && !IsPromptRow(rows[static_cast<std::size_t>(prompt - 1)])) --prompt;
  if (prompt == 0) return std::nullopt;
  int last = console::kRows;
  while (last > prompt && rows[static_cast<std::size_t>(last - 1)].empty()) --last;
  return console::ScreenPosition{
      last, static_cast<int>(rows[static_cast<std::size_t>(last - 1)].size()) + 1};
}

}  // namespace app
