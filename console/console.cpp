// The console's operations, on the screen value, the key input and the host.
#include "console.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "keyboard.h"
#include "picture_format.h"

namespace console {

namespace {
// 1e9 / 30 in integers: 33,333,333 ns, the longest automatic presentation lets drawing go unshown.
constexpr std::int64_t kFrameInterval = 1'000'000'000 / 30;
// One day in nanoseconds; TimerSeconds wraps its time of day on it.
constexpr std::int64_t kDay = 86'400LL * 1'000'000'000;
// EndProgram looks for a fresh key every 100 ms.
constexpr std::int64_t kEndPoll = 100'000'000;

// The cell of offset `at` in a reader's text, whose rows are the screen's from the top.
ScreenPosition PositionOf(std::string_view text, int at) {
  // Example: text "ab\ncd" with `at` 4 gives before "ab\nc", lineStart 3, one newline: row 2,
  // column 2.
  const std::string_view before = text.substr(0, static_cast<std::size_t>(at));
  const std::size_t lineStart = before.rfind('\n') + 1;  // npos + 1 is 0: the first row
  return {static_cast<int>(std::count(before.begin(), before.end(), '\n')) + 1,
          static_cast<int>(before.size() - lineStart) + 1};
}
}  // namespace

Console::Console(Host& host)
    : host_(host),
      pacer_([this] { return host_.SteadyNanoseconds(); },
             [this](std::int64_t ns) { SleepFor(ns); }),
      steadyAtStart_(host.SteadyNanoseconds()),
      localAtStart_(std::llround(host.LocalSecondsAtStart() * 1e9)) {}

Console::~Console() = default;

void Console::SetReadingRules(const ReadingRules& rules) {
  // reading_ stays null on a host that does not read, and Publish then skips all reader work.
  if (host_.Reads()) reading_ = std::make_unique<Reading>(rules);
}

void Console::InitScreen(int /*mode*/) {
  Step();
  screen_.Reset();
  Step();
}

void Console::SetColor(int foreground, int background) {
  Step();
  screen_.SetColor(foreground, background);
}

void Console::ClearScreen() {
  Step();
  screen_.Clear();
  // Only calls that change cells go through PresentPending; cursor moves and colour changes do
  // not.
  PresentPending();
}

void Console::PrintText(std::string_view text, bool lineEnd) {
  Step();
  screen_.Print(text, lineEnd);
  PresentPending();
}

void Console::PrintFormatted(std::string_view picture, std::initializer_list<double> numbers) {
  Step();
  const std::vector<double> values(numbers);
  screen_.Print(FormatPicture(picture, values), true, /*fit=*/false);
  PresentPending();
}

void Console::MoveCursor(int row, int column) {
  Step();
  screen_.MoveCursor(row, column);
}

int Console::CursorRow() {
  Step();
  return screen_.CursorRow();
}

int Console::CursorColumn() {
  Step();
  return screen_.CursorColumn();
}

void Console::CopyPage(int source, int destination) {
  Step();
  screen_.CopyPage(source, destination);
  PresentPending();
}

void Console::PresentScreen() {
  Step();
  // If automatic presentation was on, this last automatic frame is waited for until shown; later
  // calls do not wait.
  const bool wasAuto = autoPresent_;
  autoPresent_ = false;
  Publish(/*waitUntilShown=*/wasAuto);
}

void Console::AutoPresent() {
  Step();
  autoPresent_ = true;
  PresentPending();
}

std::string Console::ReadKey() {
  Step();
  return host_.Keys().ReadKey();
}

int Console::ReadKeyCode() {
  Step();
  return host_.Keys().ReadKeyCode();
}

void Console::WaitForKey() {
  Step();
  // Drawing not yet shown is published before blocking, so the player sees the screen they answer.
  if (autoPresent_ && changedSince_ >= 0) Publish(false);
  KeyInput& keys = host_.Keys();
  const std::uint64_t seen = keys.Presses();
  for (;;) {
    // The event count is taken before presses are checked, so a press landing between the check
    // and the wait changes the count the wait is given.
    const std::uint64_t events = keys.Events();
    if (keys.Presses() != seen) return;
    host_.WaitForKeyEvent(events);
  }
}

void Console::LimitRate(int passesPerSecond) {
  Step();
  pacer_.Limit(passesPerSecond);
}

double Console::TimerSeconds(double accuracy) {
  Step();
  // Example: started at 23:59:59.5 local, one second later this gives 0.5 s, not 86,400.5.
  const std::int64_t sinceMidnight =
      (localAtStart_ + (host_.SteadyNanoseconds() - steadyAtStart_)) % kDay;
  // Example: accuracy 0.001 makes step 1,000,000; 12,345,678,901 ns becomes 12,345 steps, 12.345
  // s. An accuracy of 0 or below would make step 0 and divide by zero, hence the floor of 1.
  std::int64_t step = std::llround(accuracy * 1e9);
  if (step <= 0) step = 1;
  return static_cast<double>(sinceMidnight / step) * static_cast<double>(step) / 1e9;
}

void Console::Delay(double seconds) {
  Step();
  // Zero or negative returns at once, without sleeping or publishing.
  if (seconds > 0) SleepFor(static_cast<std::int64_t>(seconds * 1e9));
}

void Console::EndProgram() {
  Step();
  // The message is written to screen_ directly, bypassing PrintText's Step and PresentPending.
  screen_.ClearRow(kRows);
  screen_.MoveCursor(kRows, 1);
  screen_.Print(kEndMessage, false);
  KeyInput& keys = host_.Keys();
  // Only a press made for the message ends it: not a key held down into it (Enter after
  // QUIT), whose auto-repeat would otherwise end the program before it could be read.
  keys.HoldBackHeldKeys();
  keys.DiscardKeyStrings();
  // Presentation is forced on so the message is shown even if the game had turned it off; the
  // message's write guarantees changed rows, so Publish does not return early.
  autoPresent_ = true;
  Publish(false);
  for (;;) {
    Step();
    if (keys.FreshKeyStrings() != 0) host_.Exit(0);
    SleepFor(kEndPoll);
  }
}

void Console::Step() {
  KeyInput& keys = host_.Keys();
  // Fast path: unpaused, Step costs one check.
  if (!keys.Paused()) return;
  if (autoPresent_ && changedSince_ >= 0) Publish(false);
  for (;;) {
    // Events are read before Paused is checked again, so an unpause between the two changes the
    // count the wait is given.
    const std::uint64_t events = keys.Events();
    if (!keys.Paused()) return;
    host_.WaitForKeyEvent(events);
  }
}

void Console::PresentPending() {
  if (!autoPresent_) return;
  const std::int64_t now = host_.SteadyNanoseconds();
  // The first write starts the clock; later writes publish once a whole frame has passed since it.
  if (changedSince_ < 0) {
    changedSince_ = now;
  } else if (now - changedSince_ >= kFrameInterval) {
    // The game has been drawing for a whole frame without pausing: show what it has.
    Publish(false);
  }
}

void Console::Publish(bool waitUntilShown) {
  // Cleared first, so writes during the hosts' calls start a new interval.
  changedSince_ = -1;
  const TextRows changed = screen_.TakeChanged();
  // Automatic presentation has nothing new to show; an explicit presentation still counts.
  if (changed.empty() && autoPresent_) return;
  if (!reading_) {
    host_.ShowFrame(screen_.Visible(), changed, waitUntilShown);
    return;
  }
  Reading& reading = *reading_;
  reading.text.Update(screen_.Visible(),
                      std::exchange(reading.whole, false) ? TextRows::All() : changed);
  const ScreenPosition cursor{screen_.CursorRow(), screen_.CursorColumn()};
  const ReaderNews news =
      reading.feed.Frame(reading.text.Views(), cursor, host_.SteadyNanoseconds());
  const ReaderState& state = reading.feed.State();
  // The feed's caret, when it has one, is turned from an offset in its text into a screen cell;
  // otherwise the screen cursor is used.
  host_.PlaceCursor(state.caret < 0 ? cursor : PositionOf(state.text, state.caret));
  host_.ShowFrame(screen_.Visible(), changed, waitUntilShown);
  if (news.any()) host_.ShowReading(state, news);
}

void Console::SleepFor(std::int64_t nanoseconds) {
  // Pending drawing is shown before sleeping, so the screen never sleeps with unshown changes.
  if (autoPresent_ && changedSince_ >= 0) Publish(false);
  host_.Sleep(nanoseconds);
}

}  // namespace console
