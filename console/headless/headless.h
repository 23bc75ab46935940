// A host without a window: scripted keys on a virtual clock, every frame captured as cells,
// and the text and colours a page shows. Tests drive the console through it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "console/keyboard.h"

namespace console {

// Thrown by HeadlessHost::Exit, and when a scripted close request arrives, to unwind the game.
struct ProgramEnded {
  int status = 0;
  bool closed = false;  // true: the window was closed, not EndProgram
};

// Thrown when the game would wait past the script's end (no key left to come), or when the
// virtual clock passes the horizon: the game was still running.
struct ScriptExhausted {};

class HeadlessHost final : public Host {
 public:
  // `localSecondsAtStart`: the time of day the virtual clock starts at (noon by default).
  explicit HeadlessHost(double localSecondsAtStart = 12 * 3600.0);

  // --- the script, in virtual seconds from the start ---
  void PressAt(double seconds, const Key& key);
  void ReleaseAt(double seconds, const Key& key);
  // A press and, `hold` seconds later, its release.
  void TapAt(double seconds, const Key& key, double hold = 0.02);
  // Taps each character of `text` ('\n' is Enter, '\b' Backspace), one every `gap` seconds.
  // Returns the time after the last tap.
  double TypeAt(double seconds, std::string_view text, double gap = 0.1);
  void PauseAt(double seconds);
  void CloseAt(double seconds);
  // Virtual time past which a game still running is stopped with ScriptExhausted.
  void SetHorizon(double seconds) { horizon_ = ToNanoseconds(seconds); }

  // --- what happened ---
  double Now() const { return static_cast<double>(now_) / 1e9; }
  const Page& LastFrame() const { return lastFrame_; }
  int FramesShown() const { return framesShown_; }
  // How many times the console has asked this host to sleep, and the text rows each frame
  // shown so far brought, in order: what a real host would have had to wake for and convert.
  int SleepsAsked() const { return sleepsAsked_; }
  const std::vector<TextRows>& RowsShown() const { return rowsShown_; }
  // Called with every frame shown and the virtual time it was shown at.
  std::function<void(const Page&, double)> onFrame;
  // What a screen reader was given, once the console has reading rules: each frame that
  // brought news, in order, with the state after it.
  struct Reading {
    double time;
    int frame;  // the frame it came with: 1 for the first frame shown
    ReaderNews news;
    ReaderState state;
  };
  const std::vector<Reading>& Readings() const { return readings_; }
  // Where the frame last shown said the player's next key acts.
  ScreenPosition CursorPlace() const { return cursorPlace_; }

  // --- Host ---
  std::int64_t SteadyNanoseconds() override { return now_; }
  double LocalSecondsAtStart() override { return localAtStart_; }
  void Sleep(std::int64_t nanoseconds) override;
  KeyInput& Keys() override { return keys_; }
  void WaitForKeyEvent(std::uint64_t seenEvents) override;
  void ShowFrame(const Page& page, TextRows changed, bool waitUntilShown) override;
  bool Reads() const override { return true; }
  void PlaceCursor(ScreenPosition place) override { cursorPlace_ = place; }
  void ShowReading(const ReaderState& state, const ReaderNews& news) override;
  [[noreturn]] void Exit(int status) override;

 private:
  enum class Action { kPress, kRelease, kPause, kClose };
  struct Event {
    Action action;
    Key key;
  };
  static std::int64_t ToNanoseconds(double seconds);
  void Schedule(double seconds, Event event);
  // Delivers every event due by `until` in order, then sets the clock to `until`.
  void AdvanceTo(std::int64_t until);
  void Deliver(const Event& event);

  double localAtStart_;
  std::int64_t now_ = 0;
  std::int64_t horizon_;
  std::multimap<std::int64_t, Event> script_;
  KeyInput keys_;
  Page lastFrame_{};
  int framesShown_ = 0;
  int sleepsAsked_ = 0;
  std::vector<TextRows> rowsShown_;
  std::vector<Reading> readings_;
  ScreenPosition cursorPlace_;
};

// The key a character gives when typed: '\n' and '\r' are Enter, '\b' is Backspace.
Key KeyForCharacter(char c);

// The 30 rows of 80 characters a page shows, each cell's character code as a byte.
std::vector<std::string> DecodeText(const Page& page);
// One row (1-30) of DecodeText.
std::string DecodeRow(const Page& page, int row);
// The palette indices that appear anywhere on the page as it is drawn in pixels.
std::set<int> ColoursUsed(const Page& page);

}  // namespace console
