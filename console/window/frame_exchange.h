// Hands finished frames from the game's thread to the window's thread, whole and newest first.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "console/page.h"

namespace console {

// The game's thread publishes frames; the window's thread takes the newest one, draws it and
// reports it shown. Frames the window had no time for are merged into the next: the window
// always gets every changed row, and never half of a frame.
class FrameExchange {
 public:
  FrameExchange();
  ~FrameExchange();
  FrameExchange(const FrameExchange&) = delete;
  FrameExchange& operator=(const FrameExchange&) = delete;

  // Readable (an eventfd) while a published frame waits to be taken; the window polls it.
  int WakeFd() const { return wakeFd_; }

  // --- game's thread ---
  // Copies the `changed` rows of `page`; with `waitUntilShown`, returns once this frame (or
  // a later one) has been drawn and swapped.
  void Publish(const Page& page, TextRows changed, bool waitUntilShown);

  // --- window's thread ---
  struct Taken {
    std::uint64_t version = 0;  // 0: nothing new since the last call
    TextRows changed;           // rows of `into` that were brought up to date
  };
  // Brings `into` up to the newest frame and empties the wake descriptor.
  Taken Take(Page& into);
  // Everything up to `version` is on the screen; wakes a waiting publisher.
  void MarkShown(std::uint64_t version);

 private:
  int wakeFd_;
  std::mutex mutex_;
  Page newest_{};                // guarded: the latest published frame's cells
  TextRows pending_;             // guarded: rows of newest_ not yet taken
  std::uint64_t published_ = 0;  // guarded: version of newest_
  std::uint64_t taken_ = 0;      // window's thread only
  std::atomic<std::uint64_t> shown_{0};
};

}  // namespace console
