// What every host that runs the game on a thread of its own shares: the game's thread, the
// machine's clock, the pass's one sleep and the wait for a key.
#pragma once

#include <cstdint>
#include <functional>

#include "host.h"
#include "keyboard.h"
#include "play_game.h"
#include "system_clock.h"

namespace console {

class Console;

// A host whose own thread (the window's loop, the terminal's reader) feeds keys into Keys()
// and whose game runs on a thread StartGame starts. What is left to the host is its own:
// opening, translating events, showing frames, full screen, and how the program ends.
class ThreadedHost : public Host {
 public:
  // Reads the time of day: the moment the host starts is the game's start.
  ThreadedHost() : localAtStart_(LocalTimeOfDay()) {}

  // --- Host, for the game's thread ---
  std::int64_t SteadyNanoseconds() override { return MonotonicNanoseconds(); }
  double LocalSecondsAtStart() override { return localAtStart_; }
  // A plain sleep: the host's own thread ends the whole process on a close request, so no
  // request needs to interrupt it.
  void Sleep(std::int64_t nanoseconds) override { sleeper_.Sleep(nanoseconds); }
  KeyInput& Keys() override { return keys_; }
  void WaitForKeyEvent(std::uint64_t seenEvents) override;

 protected:
  // Starts the game's thread, which plays `game` and then hands its outcome to GameEnded.
  // Throws std::system_error when no thread can be made.
  void StartGame(std::function<void(Console&)> game);
  // On the game's thread once the game returned or failed: by default its failure line on
  // stderr, then Exit with its status.
  virtual void GameEnded(const GameOutcome& outcome);

  KeyInput keys_;  // written by the host's thread, read by the game's

 private:
  const double localAtStart_;
  PassSleeper sleeper_;  // the game's thread's only
};

}  // namespace console
