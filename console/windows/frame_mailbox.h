// Hands finished frames from the game's thread to the Windows window's thread, newest first.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "console/page.h"

namespace console {

// The game's thread publishes frames; the window's thread takes the newest one, draws it and
// reports it shown. Frames the window had no time for are merged into the next: the window
// always gets every changed row, and never half of a frame. The window is woken by one
// posted message per batch of frames, so a still screen wakes it never.
class FrameMailbox {
 public:
  // `wake` asks the window's thread to call Take (it posts a window message).
  explicit FrameMailbox(std::function<void()> wake) : wake_(std::move(wake)) {}

  // --- game's thread ---
  // Copies the `changed` rows of `page`; with `waitUntilShown`, returns once this frame (or
  // a later one) is on the screen.
  void Publish(const Page& page, TextRows changed, bool waitUntilShown);

  // --- window's thread ---
  struct Taken {
    std::uint64_t version = 0;  // 0: nothing new since the last call
    TextRows changed;           // rows of `into` that were brought up to date
  };
  Taken Take(Page& into);
  // Everything up to `version` is on the screen; wakes a waiting publisher.
  void MarkShown(std::uint64_t version);

 private:
  std::function<void()> wake_;
  std::atomic<bool> woken_{false};  // a wake is on its way and no Take has run since
  std::mutex mutex_;
  std::condition_variable shownChanged_;
  Page newest_{};                // guarded: the latest published frame's cells
  TextRows pending_;             // guarded: rows of newest_ not yet taken
  std::uint64_t published_ = 0;  // guarded
  std::uint64_t taken_ = 0;      // window's thread only
  std::uint64_t shown_ = 0;      // guarded
};

}  // namespace console
