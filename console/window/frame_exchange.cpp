// The frame hand-over between the game's thread and the window's thread.
#include "frame_exchange.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace console {

FrameExchange::FrameExchange() : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

FrameExchange::~FrameExchange() { close(wakeFd_); }

void FrameExchange::Publish(const Page& page, TextRows changed, bool waitUntilShown) {
  std::uint64_t version;
  {
    std::lock_guard lock(mutex_);
    CopyRows(page, newest_, changed);
    pending_ |= changed;
    version = ++published_;
  }
  const std::uint64_t one = 1;
  // Cannot fail short of a counter overflow, which 2^64 frames would take.
  [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
  if (!waitUntilShown) return;
  // A plain atomic wait, not a timed one: timed waits hang under libfaketime, and the window
  // ends the whole process if it closes while we wait here.
  for (std::uint64_t shown = shown_.load(std::memory_order_acquire); shown < version;
       shown = shown_.load(std::memory_order_acquire)) {
    shown_.wait(shown, std::memory_order_acquire);
  }
}

FrameExchange::Taken FrameExchange::Take(Page& into) {
  std::uint64_t count;
  [[maybe_unused]] const ssize_t got = read(wakeFd_, &count, sizeof count);
  std::lock_guard lock(mutex_);
  if (published_ == taken_) return {};
  Taken taken{published_, pending_};
  CopyRows(newest_, into, pending_);
  pending_ = {};
  taken_ = published_;
  return taken;
}

void FrameExchange::MarkShown(std::uint64_t version) {
  shown_.store(version, std::memory_order_release);
  shown_.notify_all();
}

}  // namespace console
