// The frame hand-over between the game's thread and a host's own thread.
#include "frame_handover.h"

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
  // A plain atomic wait, not a timed one: timed waits hang under libfaketime, and the host
  // ends the whole process if it closes while the game waits here.
  for (std::uint64_t shown = shown_.load(std::memory_order_acquire); shown < version;
       shown = shown_.load(std::memory_order_acquire)) {
    shown_.wait(shown, std::memory_order_acquire);
  }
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
  shown_.store(version, std::memory_order_release);
  shown_.notify_all();
}

}  // namespace console
