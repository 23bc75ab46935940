// The hand-over of what a screen reader is given, between the game's thread and a host's.
#include "reading_handover.h"

namespace console {

void ReadingHandover::Post(const ReaderState& state, const ReaderNews& news) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    state_ = state;
    news_ = news_ | news;
    wake = !std::exchange(pending_, true);
  }
  if (wake) wake_();
}

std::optional<ReadingHandover::Taken> ReadingHandover::Take() {
  std::lock_guard lock(mutex_);
  if (!pending_) return std::nullopt;
  pending_ = false;
  return Taken{std::move(state_), std::exchange(news_, {})};
}

}  // namespace console
