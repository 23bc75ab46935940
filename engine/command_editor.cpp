// The timed command editor: one key code a pass, thirty passes a second, redrawn from a
// snapshot so the echo and countdown of the last pass never linger.
#include "command_editor.h"

#include <cmath>

#include "story/endings.h"

namespace engine {

namespace {

constexpr int kPassesPerSecond = 30;
constexpr double kSecondsPerDay = 86400;
constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kSpace = 32;

// Throws away every key waiting in both queues. Each round takes one key code and two key
// strings, and the loop ends only when both queues have been seen empty in the same round.
void EmptyKeyboard(console::Console& console) {
  for (;;) {
    const int keyCode = console.ReadKeyCode();
    console.ReadKey();
    const bool noKeyString = console.ReadKey().empty();
    if (keyCode == 0 && noKeyString) return;
  }
}

void Edit(std::string& typed, int keyCode) {
  if (keyCode == kBackspace) {
    if (!typed.empty()) typed.pop_back();
    return;
  }
  const bool letter = (keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= 'a' && keyCode <= 'z');
  if (!letter && keyCode != kSpace) return;  // releases, digits, arrows, Shift, Enter ...
  typed += static_cast<char>(keyCode);
  for (char& c : typed) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

[[noreturn]] void ShowTimeOut(console::Console& console) {
  console.ClearScreen();
  for (std::string_view line : story::kTimeOutText) console.PrintText(line, true);
  console.PresentScreen();
  console.EndProgram();
}

// The seconds left before `state.deadline` at the timer reading `now`. The timer falls back
// to 0 at midnight while the deadline may lie past 86400, so a reading that leaves more than
// the whole limit can only have wrapped, and is taken as a day later. This keeps the
// countdown true and the time-out on time when the ten minutes straddle midnight.
double SecondsLeft(const GameState& state, double now) {
  double remaining = state.deadline - now;
  if (remaining > state.limitTotal) remaining -= kSecondsPerDay;
  return remaining;
}

}  // namespace

std::string ReadTimedCommand(console::Console& console, const GameState& state) {
  const int savedColumn = console.CursorColumn();
  const int savedRow = console.CursorRow();
  // Page 1 keeps the screen as it stands, prompt included; every pass starts again from it.
  console.CopyPage(0, 1);
  // Keys pressed while the turn screen was drawn must not reach the line.
  EmptyKeyboard(console);

  std::string typed;
  for (;;) {
    console.LimitRate(kPassesPerSecond);
    console.CopyPage(1, 0);
    // The echo is drawn before this pass's key is read: a key shows in the next frame.
    console.MoveCursor(savedRow, savedColumn);
    console.PrintText(typed, true);
    const int keyCode = console.ReadKeyCode();
    Edit(typed, keyCode);

    const double remaining = SecondsLeft(state, console.TimerSeconds(0.001));
    const auto minutes = static_cast<float>(std::trunc(remaining / 60));
    const auto seconds = static_cast<float>(remaining - minutes * 60.0);
    // Drawn after the echo, so the countdown stays on row 2 even when the echo scrolled.
    console.MoveCursor(2, 32);
    console.PrintFormatted(" ###:##.###", {minutes, seconds});

    // Before the frame is shown and before Enter counts: an Enter read in the pass that finds
    // the time up is lost.
    if (remaining <= 0) ShowTimeOut(console);
    console.PresentScreen();
    if (keyCode == kEnter) break;
  }
  console.AutoPresent();
  return typed;
}

}  // namespace engine
