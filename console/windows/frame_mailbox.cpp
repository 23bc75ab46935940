// The frame hand-over between the game's thread and the Windows window's thread.
#include "frame_mailbox.h"

#include <algorithm>

namespace console {

void FrameMailbox::Publish(const Page& page, TextRows changed, bool waitUntilShown) {
  std::uint64_t version = 0;
  {
    std::lock_guard lock(mutex_);
    CopyRows(page, newest_, changed);
    pending_ |= changed;
    version = ++published_;
  }
  if (!woken_.exchange(true, std::memory_order_acq_rel)) wake_();
  if (waitUntilShown) {
    std::unique_lock lock(mutex_);
    shownChanged_.wait(lock, [&] { return shown_ >= version; });
  }
}

FrameMailbox::Taken FrameMailbox::Take(Page& into) {
  // Cleared before looking, so a frame published from here on sends a wake of its own.
  woken_.store(false, std::memory_order_release);
  std::lock_guard lock(mutex_);
  if (published_ == taken_) return {};
  CopyRows(newest_, into, pending_);
  Taken taken{published_, pending_};
  pending_ = {};
  taken_ = published_;
  return taken;
}

void FrameMailbox::MarkShown(std::uint64_t version) {
  {
    std::lock_guard lock(mutex_);
    shown_ = std::max(shown_, version);
  }
  shownChanged_.notify_all();
}

}  // namespace console
