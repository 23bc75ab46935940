// The contract between the console core and whatever shows its screen and feeds its keys.
//
// The console core (Console) runs on the game's thread and makes every call below from it.
// Each host lives in a folder of its own beside the core: the real window (window/GlutWindow),
// the terminal (terminal/TerminalHost), the web page (web/WebHost) and the test driver
// (headless/HeadlessHost). A host that runs the game on a thread of its own, beside its own
// thread's loop, builds on ThreadedHost (threaded_host.h): the thread, the clock, the pass's
// sleep and the wait for a key are there, FrameHandover (frame_handover.h) takes frames
// across to its loop, and ReadingHandover (reading_handover.h) what a reader is given.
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
