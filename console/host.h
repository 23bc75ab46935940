// The contract between the console core and whatever shows its screen and feeds its keys.
//
// The console core (Console) runs on the game's thread and makes every call below from it.
// Each host lives in a folder of its own beside the core, named for what it runs on: the X
// window (x11/GlutWindow), the terminal (terminal/TerminalHost), the web page (web/WebHost),
// the Windows window (win32/Win32Window) and the test host (headless/HeadlessHost). What they
// share is in the core, written once:
// - ThreadedHost (threaded_host.h), for a host that runs the game on a thread of its own
//   beside its own loop: the game's thread, the clock, the pass's one sleep and the wait for
//   a key; FrameHandover (frame_handover.h) takes frames across to the host's loop, the
//   newest winning, with the rows that changed since the host last took one, and
//   ReadingHandover (reading_handover.h) what a reader is given, with every news since;
// - HeldKeys (held_keys.h): the rules of held keys (a release gives what its press gave,
//   auto-repeat gives presses only, focus loss releases every key, a key held into a new game
//   does nothing until pressed again), fed with each physical key's press, repeat and release
//   by an id of the host's own; KeyInput (keyboard.h) holds back the keys held into the end
//   message the same way;
// - PaintRows (render.h), for a host that shows pixels: the changed rows painted from the
//   cells into the one image it keeps;
// - ReaderState and ReaderNews (reader_state.h), for a host with a screen reader's layer:
//   what a reader is given, worked out from each frame by the program's rules;
// - ReportFailure (diagnostics.h): a one-line message, led by the program's name.
//
// Adding a host:
// 1. A folder console/NAME/ with its CMakeLists.txt (a library linking `console`), added to
//    console/CMakeLists.txt for the platforms it builds on.
// 2. A class implementing Host: usually ThreadedHost plus ShowFrame and Exit, its own window
//    or device opened, its events translated into HeldKeys, frames drawn from the cells.
//    Reads(), PlaceCursor() and ShowReading() where it gives screen readers the screen.
// 3. An entry point like RunInWindow(game) that runs the game on it and ends the process.
// 4. app/: where the program chooses this host (app/main.cpp, or a main of its own).
// 5. tests/NAME/: a driver that plays tests/games.json (tests/games.py or tests/web/games.mjs
//    read it) with the host's own keys, screen reading and end, registered in
//    tests/CMakeLists.txt; the headless host's fast test already plays the same table.
#pragma once

#include <cstdint>

#include "page.h"
#include "reader_state.h"

namespace console {

class KeyInput;

class Host {
 public:
  virtual ~Host() = default;

  // Nanoseconds on a steady clock that never jumps; the origin is arbitrary.
  virtual std::int64_t SteadyNanoseconds() = 0;
  // Local time of day, in seconds since midnight, read once when the host starts.
  // The console advances it by the steady clock, so a clock change during play
  // neither shortens nor stretches the game.
  virtual double LocalSecondsAtStart() = 0;
  // Sleeps at least the given time, as SteadyNanoseconds counts it, in one wait: no steps,
  // no polling, no busy-waiting, and no return before the time is up. The console paces the
  // game with one such sleep a pass, to the pass's due time, so the wait must be as precise
  // as the host's clock allows (well under a millisecond late on a desktop). A host that
  // must see a close request (or Ctrl+Break, or the end of the page) during the wait makes
  // the wait one that the request interrupts, and ends the program from there; a host whose
  // other thread ends the whole process needs nothing more than a plain sleep.
  virtual void Sleep(std::int64_t nanoseconds) = 0;

  // Where key presses arrive. The host is the only writer of its queues.
  virtual KeyInput& Keys() = 0;
  // Blocks until the key input's event count differs from `seenEvents`.
  virtual void WaitForKeyEvent(std::uint64_t seenEvents) = 0;

  // Shows `page`, the screen's cells. `changed` is the set of text rows whose cells differ
  // from the previous frame handed over (all rows for the first); every other row is exactly
  // as it was, so a host needs to take, draw and send only these. A host that shows pixels
  // keeps one image and paints the changed rows into it with PaintRows (render.h); one that
  // shows text takes the cells as they are. When `waitUntilShown` is set, returns only once
  // the frame is on the screen. The host may keep only the newest frame.
  virtual void ShowFrame(const Page& page, TextRows changed, bool waitUntilShown) = 0;

  // --- what a screen reader is given (reader_feed.h) ---
  // Whether this host hands the screen to a screen reader. Only for such a host, and only once
  // the program has given the console its reading rules (Console::SetReadingRules), does the
  // console work out from each frame what a reader is given and make the two calls below;
  // otherwise a frame costs nothing more.
  virtual bool Reads() const { return false; }
  // Called right before each ShowFrame, with where the player's next key acts on that frame:
  // the caret's cell (after the typed text at a prompt), or the console's cursor where there
  // is no caret. A terminal rests its cursor there, where terminal screen readers look.
  virtual void PlaceCursor(ScreenPosition /*place*/) {}
  // Called right after ShowFrame when the frame brings a reader news: what the reader is given
  // now and what of it is new, for the host to expose and announce.
  virtual void ShowReading(const ReaderState& /*state*/, const ReaderNews& /*news*/) {}

  // Ends the program with the given status. The window host closes the window and leaves
  // the process at once; the headless host unwinds the game with ProgramEnded.
  [[noreturn]] virtual void Exit(int status) = 0;
};

}  // namespace console
