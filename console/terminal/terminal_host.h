// The console in a terminal: the screen on the terminal's alternate screen, keys from its
// input, for machines without a display. And the entry point that runs a game there.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "console/held_keys.h"
#include "console/threaded_host.h"
#include "terminal_keys.h"
#include "terminal_screen.h"

namespace console {

class Console;

// Why the game cannot play in the terminal, for a line on stderr ("TERM is dumb"); empty when it
// can: standard input and standard output are both terminals, and one that can show the
// screen (not "dumb", nor of no type at all).
std::string WhyNotInTerminal();

// Runs `game` on a thread of its own with a Console on the terminal of standard input and
// output, and the terminal on the calling thread (which must be the main thread). Never
// returns: the process ends with status 0 when the game returns or ends through EndProgram,
// at Ctrl+C, when the terminal closes (SIGHUP, or its input ends) and at SIGTERM, SIGINT,
// SIGQUIT and every other signal that ends a process quietly; with status 1 when the game
// fails; and by the signal itself at a crash. Each time with the terminal's modes, its main
// screen and its cursor as found, even when the terminal has stopped reading.
[[noreturn]] void RunInTerminal(std::function<void(Console&)> game);

// The game's thread makes the Host calls and writes its frames; the main thread reads keys
// and follows the terminal's size and signals. The terminal has no Pause key, except where it
// reports every key (the progressive keyboard enhancement), nor Alt+Enter's full screen.
class TerminalHost final : public ThreadedHost {
 public:
  TerminalHost();
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Takes the terminal over, starts the game's thread and serves the terminal until the end.
  [[noreturn]] void Run(std::function<void(Console&)> game);

  // --- Host, for the game's thread ---
  void ShowFrame(const Page& page, TextRows changed, bool waitUntilShown) override;
  // Terminal screen readers read the screen itself, where the cursor stands: it rests where
  // the player's next key acts, written with the frame.
  bool Reads() const override { return true; }
  void PlaceCursor(ScreenPosition place) override;
  [[noreturn]] void Exit(int status) override;

 private:
  void GameEnded(const GameOutcome& outcome) override;
  // Asks the main thread to end the process (from the game's thread) and waits for it.
  [[noreturn]] void RequestEnd(int status, std::string message);
  // --- main thread only ---
  void ReadInput(bool hungUp);
  void Handle(const std::vector<TerminalEvent>& events);
  void HandleSignals();
  void Suspend();
  // --- either thread, with output_ held ---
  void FollowSize();
  void Redraw();  // the whole screen again, after a resize or a suspension
  void WriteOut(std::string_view bytes);

  HeldKeys held_{keys_};  // where the terminal reports releases
  // What the terminal is sent. The game's thread writes its frames itself, which costs a
  // frame no wake-up of another thread; the main thread redraws after a resize or a
  // suspension and writes the keyboard's modes. Never taken in a signal handler.
  std::mutex output_;
  TerminalScreen screen_;  // guarded by output_
  Page cells_{};           // guarded by output_: the newest frame's cells
  // --- an end asked for by the game's thread ---
  int endFd_;  // an eventfd the main thread polls
  std::atomic<bool> endRequested_{false};
  int endStatus_ = 0;       // set before endRequested_
  std::string endMessage_;  // set before endRequested_: a line for stderr once restored
  // --- main thread only ---
  TerminalKeyDecoder decoder_;
  std::int64_t lastInput_ = 0;     // when the last byte came in, for the Escape wait
  bool keyboardEnhanced_ = false;  // the terminal offers the keyboard enhancement
};

}  // namespace console
