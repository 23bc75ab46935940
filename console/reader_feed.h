// Works out, frame by frame, what a screen reader is given (ReaderState) and what is news.
//
// Every host with an accessibility layer feeds each frame it shows to one ReaderFeed and
// raises the news it returns, so every host reads the screen out the same way. What the
// screen means (which row not to read, the time left it shows, where the caret stands) comes
// from ReadingRules, which the program gives; when to read is decided here:
//
// - Each frame handed over is a settled one. With automatic presentation the console shows
//   the screen only when the game pauses (a wait for a key, a sleep, a paced pass) or after a
//   whole frame's time of drawing, and the game prints a screen whole between two pauses; so
//   the frame in which a new screen first shows is that screen whole, and it is given at once,
//   once. (A screen drawn over more than a frame's time, on a machine too slow for it, comes
//   as a new screen and then its continuation.)
// - A new screen is one that changes a heard row above the live part of the last frame: the
//   rows from the caret's (or, with no caret, the last heard row) down. Changes only in the
//   live part continue the screen (a letter typed or rubbed out at the caret, a line added).
// - The final message is news in the frame it appears in. While it stands nothing else is
//   live: no caret, no time left (the program ends at the next key).
// - The time left follows the screen's whole seconds; a new figure is taken at most once a
//   second of steady time, while its coming and going is taken at once. It is announced as
//   it passes a whole minute, 30 or 10 seconds from one frame to the next while it stays on
//   the screen, in the words of the time then left. A time left that comes back with a
//   screen starts afresh: a mark passed while it was away is not announced.
// - `text` is the rows down to the last heard one (or the caret's, if lower); a caret past its
//   row's last character stands at the row's end.
// - A frame that changes nothing the reader is given brings no news.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "page.h"
#include "reader_state.h"

namespace console {

// A frame's text rows from the top, exactly as shown (trailing spaces are allowed).
using ScreenRows = std::span<const std::string_view, kRows>;

// What the screen means to a reader: the program's answers. Rows come to them with their
// trailing spaces removed. The defaults read every row, see no time left and no final
// message, and put the caret at the console's cursor.
class ReadingRules {
 public:
  virtual ~ReadingRules() = default;

  // Whether `row` (1-30), showing `text`, is one a reader should not hear: one that changes
  // every pass. It reads as an empty row.
  virtual bool Unheard(int row, std::string_view text) const;
  // The whole seconds of time left the screen shows; none when it shows none.
  virtual std::optional<int> SecondsLeft(ScreenRows rows) const;
  // `seconds` of time left, in the words a reader says.
  virtual std::string TimeLeftInWords(int seconds) const;
  // Whether the last row, showing `text`, holds a message that ends the program at the next
  // key.
  virtual bool IsFinalMessage(std::string_view text) const;
  // Where the player's next key acts, or none; `cursor` is the console's cursor.
  virtual std::optional<ScreenPosition> Caret(ScreenRows rows, ScreenPosition cursor) const;
};

class ReaderFeed {
 public:
  // `rules` must outlive the feed.
  explicit ReaderFeed(const ReadingRules& rules) : rules_(rules) {}

  // Takes the frame just shown, the console's cursor at the time and the host's steady clock;
  // returns what the frame brings. The state is empty before the first frame.
  ReaderNews Frame(ScreenRows rows, ScreenPosition cursor, std::int64_t steadyNanoseconds);
  const ReaderState& State() const { return state_; }

 private:
  // Brings `state_.timeLeft` up to a frame showing `seconds` left, at steady time `now`.
  void TakeTimeLeft(std::optional<int> seconds, std::int64_t now, ReaderNews& news);

  const ReadingRules& rules_;
  ReaderState state_;
  // The last frame's heard rows, trailing spaces removed, and its live part's first row (0-29;
  // 30 when nothing is heard).
  std::array<std::string, kRows> heard_;
  int liveFrom_ = kRows;
  // The whole seconds `state_.timeLeft` says, when it says any, and when that figure last
  // changed from another figure.
  std::optional<int> secondsLeft_;
  std::int64_t secondsChangedAt_ = 0;
};

}  // namespace console
