// The game's thread and its waits, for the hosts that run the game on a thread of its own.
#include "threaded_host.h"

#include <cstdio>
#include <thread>
#include <utility>

namespace console {

void ThreadedHost::WaitForKeyEvent(std::uint64_t seenEvents) {
  keys_.EventCounter().wait(seenEvents, std::memory_order_acquire);
}

void ThreadedHost::StartGame(std::function<void(Console&)> game) {
  std::thread([this, game = std::move(game)] { GameEnded(PlayGame(*this, game)); }).detach();
}

void ThreadedHost::GameEnded(const GameOutcome& outcome) {
  if (!outcome.failure.empty()) std::fputs(outcome.failure.c_str(), stderr);
  Exit(outcome.status);
}

}  // namespace console
