// Hands finished frames from the game's thread to a host's own thread, whole and newest first.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "page.h"

namespace console {

// The game's thread publishes frames; the host's thread takes the newest one, shows it and
// reports it shown. Frames the host had no time for are merged into the next: it always gets
// every changed row, and never half of a frame. The host is woken once per batch of frames,
// so a still screen wakes it never.
class FrameHandover {
 public:
  // `wake` asks the host's thread to call Take: it makes an eventfd readable, or posts a
  // window message. Called on the game's thread, and not again until Take has run.
  explicit FrameHandover(std::function<void()> wake) : wake_(std::move(wake)) {}
  FrameHandover(const FrameHandover&) = delete;
  FrameHandover& operator=(const FrameHandover&) = delete;

  // --- game's thread ---
  // Copies the `changed` rows of `page`; with `waitUntilShown`, returns once this frame (or
  // a later one) is on the screen.
  void Publish(const Page& page, TextRows changed, bool waitUntilShown);

  // --- host's thread ---
  struct Taken {
    std::uint64_t version = 0;  // 0: nothing new since the last call
    TextRows changed;           // rows of `into` brought up to date, of every frame merged
  };
  // Brings `into` up to the newest frame. A host woken through a descriptor empties it
  // before this call, so that a wake sent from here on is one it will see.
  Taken Take(Page& into);
  // Everything up to `version` is on the screen; wakes a waiting publisher.
  void MarkShown(std::uint64_t version);

 private:
  std::function<void()> wake_;
  std::atomic<bool> woken_{false};  // a wake is on its way and no Take has run since
  std::mutex mutex_;
  Page newest_{};                // guarded: the latest published frame's cells
  TextRows pending_;             // guarded: rows of newest_ not yet taken
  std::uint64_t published_ = 0;  // guarded: version of newest_
  std::uint64_t taken_ = 0;      // host's thread only
  std::uint64_t shown_ = 0;      // guarded: every frame up to this version is on the screen
  std::condition_variable shownChanged_;
};

}  // namespace console
