// The frame hand-over between the game's thread and a host's own thread.
#include "frame_handover.h"

#include <algorithm>

namespace console {

void FrameHandover::Publish(const Page& page, TextRows changed, bool waitUntilShown) {
  std::uint64_t version = 0;
  {
    std::lock_guard lock(mutex_);
    CopyRows(page, newest_, changed);
    pending_ |= changed;
    version = ++published_;
  }
  if (!woken_.exchange(true, std::memory_order_acq_rel)) wake_();
  if (!waitUntilShown) return;
  // An untimed wait: timed waits hang under libfaketime, and the host ends the whole process
  // if it closes while the game waits here. A condition variable, not an atomic wait: in the
  // Windows build (MinGW's libstdc++, which has no futex to build it on) an atomic wait here
  // was seen to sleep on after the frame was shown, the game stuck at its first prompt.
  std::unique_lock lock(mutex_);
  shownChanged_.wait(lock, [&] { return shown_ >= version; });
}

FrameHandover::Taken FrameHandover::Take(Page& into) {
  // Cleared before looking, so a frame published from here on sends a wake of its own.
  woken_.store(false, std::memory_order_release);
  std::lock_guard lock(mutex_);
  if (published_ == taken_) return {};
  CopyRows(newest_, into, pending_);
  const Taken taken{published_, pending_};
  pending_ = {};
  taken_ = published_;
  return taken;
}

void FrameHandover::MarkShown(std::uint64_t version) {
  {
    std::lock_guard lock(mutex_);
    shown_ = std::max(shown_, version);
  }
  shownChanged_.notify_all();
}

}  // namespace console
