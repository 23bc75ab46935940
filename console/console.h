// The text console the game is written against: screen, keyboard, clock, pacing, program end.
//
// Every call is made from the game's thread. The host behind it (host.h: a window, a terminal,
// a web page or the test host) shows the finished frames and feeds the keys.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "host.h"
#include "pacing.h"
#include "reader_feed.h"
#include "screen.h"
#include "screen_text.h"

namespace console {

// What EndProgram shows on row 30 while it waits for the last key.
inline constexpr std::string_view kEndMessage = "Press any key to continue";

class Console {
 public:
  explicit Console(Host& host);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console();

  // What the screen means to a screen reader, from the program (not the game): from the next
  // frame on, a host that Reads is given, with each frame, what a reader gets of it
  // (Host::PlaceCursor, Host::ShowReading). `rules` must outlive the console.
  void SetReadingRules(const ReadingRules& rules);

  // --- screen ---
  // Opens the 640 x 480, 16-colour screen (mode 12, the only one there is): black, cursor at
  // row 1, column 1, grey on black.
  void InitScreen(int mode);
  void SetColor(int foreground, int background);
  void ClearScreen();
  // The fit rule, the characters, then a line end if asked.
  void PrintText(std::string_view text, bool lineEnd);
  // The numbers through the picture (no fit rule), then a line end.
  void PrintFormatted(std::string_view picture, std::initializer_list<double> numbers);
  void MoveCursor(int row, int column);
  int CursorRow();
  int CursorColumn();
  void CopyPage(int source, int destination);
  // With automatic presentation on: turns it off after one last frame, returning once that
  // frame is shown. Otherwise shows page 0 now.
  void PresentScreen();
  // Turns automatic presentation (about 30 frames a second; on at start) back on.
  void AutoPresent();

  // --- keyboard, clock, pacing, end ---
  // The oldest key string, or "" at once.
  std::string ReadKey();
  // The oldest key code, or 0 at once.
  int ReadKeyCode();
  // Returns at the first key press after the call; takes nothing from either queue.
  void WaitForKey();
  void LimitRate(int passesPerSecond);
  // Local time of day in seconds since midnight, in steps of `accuracy` (0.001 gives whole
  // milliseconds); starts again from 0 at midnight.
  double TimerSeconds(double accuracy);
  // Sleeps about this long while the screen stays shown; for polling loops that must not
  // burn the processor.
  void Delay(double seconds);
  // Shows "Press any key to continue" on row 30 and ends the program at the next key pressed
  // after that; a key held down into the message counts once let go and pressed again.
  [[noreturn]] void EndProgram();

 private:
  // Runs at every call: holds while paused, shows a pending frame when one is due.
  void Step();
  // Shows page 0 if it changed and automatic presentation is on.
  void PresentPending();
  void Publish(bool waitUntilShown);
  void SleepFor(std::int64_t nanoseconds);

  // What a reader is given of the screen: its rows as text, kept up to date row by row as
  // frames change them, and the feed that reads them.
  struct Reading {
    explicit Reading(const ReadingRules& rules) : feed(rules) {}
    ScreenText text;
    ReaderFeed feed;
    bool whole = true;  // the next frame's text is taken whole
  };

  Host& host_;
  Screen screen_;
  Pacer pacer_;
  bool autoPresent_ = true;
  std::int64_t changedSince_ = -1;  // steady time of the first write since the last frame; -1: none
  std::int64_t steadyAtStart_;
  std::int64_t localAtStart_;         // nanoseconds since midnight when the host started
  std::unique_ptr<Reading> reading_;  // null: no rules, or a host that does not read
};

}  // namespace console
