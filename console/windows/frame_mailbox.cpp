// The frame hand-over between the game's thread and the Windows window's thread.
#include "frame_mailbox.h"

#include <algorithm>
#include <cstring>

namespace console {

namespace {

void CopyRows(const Page& from, Page& to, RowSpan rows) {
  if (rows.empty()) return;
  const std::size_t begin = static_cast<std::size_t>(rows.first) * kScreenWidth;
  const std::size_t count = static_cast<std::size_t>(rows.last - rows.first) * kScreenWidth;
  std::memcpy(to.data() + begin, from.data() + begin, count);
}

RowSpan Merged(RowSpan a, RowSpan b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

}  // namespace

void FrameMailbox::Publish(const Page& page, RowSpan changed, bool waitUntilShown) {
  changed.first = std::clamp(changed.first, 0, kScreenHeight);
  changed.last = std::clamp(changed.last, 0, kScreenHeight);
  std::uint64_t version = 0;
  {
    std::lock_guard lock(mutex_);
    CopyRows(page, newest_, changed);
    pending_ = Merged(pending_, changed);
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
