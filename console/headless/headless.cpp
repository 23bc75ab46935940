// The headless host, and a page's text and colours.
#include "headless.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "console/render.h"

namespace console {

// The virtual clock always starts at zero whatever `localSecondsAtStart` is; that value is only
// handed back through LocalSecondsAtStart. The horizon starts at three virtual hours until
// SetHorizon moves it.
HeadlessHost::HeadlessHost(double localSecondsAtStart)
    : localAtStart_(localSecondsAtStart), horizon_(ToNanoseconds(3 * 3600.0)) {}

// Rounds to the nearest nanosecond instead of truncating, so a time like 0.3 s, whose product with
// 1e9 can fall just short of a whole number in a double, still lands on its intended nanosecond.
std::int64_t HeadlessHost::ToNanoseconds(double seconds) {
  return static_cast<std::int64_t>(std::llround(seconds * 1e9));
}

void HeadlessHost::Schedule(double seconds, Event event) {
  // A multimap keeps events with equal times in the order they were scheduled, so a press and its
  // release at the same instant are delivered press first.
  script_.emplace(ToNanoseconds(seconds), std::move(event));
}

void HeadlessHost::PressAt(double seconds, const Key& key) {
  Schedule(seconds, {Action::kPress, key});
}

void HeadlessHost::ReleaseAt(double seconds, const Key& key) {
  Schedule(seconds, {Action::kRelease, key});
}

// With `hold` 0 both events share one time, and the press still comes first because it was
// scheduled first.
void HeadlessHost::TapAt(double seconds, const Key& key, double hold) {
  PressAt(seconds, key);
  ReleaseAt(seconds + hold, key);
}

// For example, "ab" from 1.0 s with the default gap: 'a' is pressed at 1.0 and released at 1.05,
// 'b' is pressed at 1.1 and released at 1.15, and 1.2 is returned.
double HeadlessHost::TypeAt(double seconds, std::string_view text, double gap) {
  for (char c : text) {
    TapAt(seconds, KeyForCharacter(c), gap / 2);
    seconds += gap;
  }
  return seconds;
}

void HeadlessHost::PauseAt(double seconds) { Schedule(seconds, {Action::kPause, {}}); }

void HeadlessHost::CloseAt(double seconds) { Schedule(seconds, {Action::kClose, {}}); }

void HeadlessHost::Sleep(std::int64_t nanoseconds) {
  ++sleepsAsked_;
  // A negative request is clamped to zero so the clock never runs backwards; every event falling
  // due during the sleep is delivered on the way.
  AdvanceTo(now_ + std::max<std::int64_t>(nanoseconds, 0));
}

void HeadlessHost::WaitForKeyEvent(std::uint64_t seenEvents) {
  // Loops because a delivered event may change nothing that counts, such as the release of a key
  // whose press ended a pause; the clock then jumps on to the next event.
  while (keys_.Events() == seenEvents) {
    if (script_.empty()) throw ScriptExhausted{};
    // The max keeps the clock from moving back when an event was scheduled earlier than the
    // current virtual time.
    AdvanceTo(std::max(now_, script_.begin()->first));
  }
}

void HeadlessHost::AdvanceTo(std::int64_t until) {
  while (!script_.empty() && script_.begin()->first <= until) {
    auto next = script_.begin();
    // An event scheduled in the past is delivered at the current time, not at its own.
    now_ = std::max(now_, next->first);
    if (now_ > horizon_) throw ScriptExhausted{};
    const Event event = std::move(next->second);
    // Erased before delivery, so a close event that throws out of Deliver does not stay in the
    // script.
    script_.erase(next);
    Deliver(event);
  }
  now_ = until;
  // The horizon is also checked after an empty stretch, so a sleep past it ends the run even when
  // no event lies beyond it.
  if (now_ > horizon_) throw ScriptExhausted{};
}

void HeadlessHost::Deliver(const Event& event) {
  switch (event.action) {
    case Action::kPress:
      keys_.Press(event.key);
      break;
    case Action::kRelease:
      keys_.Release(event.key);
      break;
    case Action::kPause:
      keys_.Pause();
      break;
    case Action::kClose:
      throw ProgramEnded{0, true};
  }
}

void HeadlessHost::ShowFrame(const Page& page, TextRows changed, bool /*waitUntilShown*/) {
  // Only the changed rows differ from the frame before, so only they are copied: a row left
  // out that did change shows in the screen's text.
  CopyRows(page, lastFrame_, changed);
  rowsShown_.push_back(changed);
  ++framesShown_;
  // framesShown_ is counted before the callback, so Now() is the time this frame is shown.
  if (onFrame) onFrame(page, Now());
}

void HeadlessHost::ShowReading(const ReaderState& state, const ReaderNews& news) {
  // Called right after ShowFrame, so framesShown_ is already this frame's number, 1 for the first.
  readings_.push_back({Now(), framesShown_, news, state});
}

void HeadlessHost::Exit(int status) { throw ProgramEnded{status, false}; }

Key KeyForCharacter(char c) {
  if (c == '\n' || c == '\r') return CharacterKey('\r');
  return CharacterKey(c);
}

std::string DecodeRow(const Page& page, int row) {
  std::string text(kColumns, ' ');
  // Rows here count from 1; RowOf counts from 0.
  const Cell* cells = RowOf(page, row - 1);
  for (int column = 0; column < kColumns; ++column)
    text[static_cast<std::size_t>(column)] = static_cast<char>(cells[column].code);
  return text;
}

std::vector<std::string> DecodeText(const Page& page) {
  std::vector<std::string> rows;
  rows.reserve(kRows);
  for (int row = 1; row <= kRows; ++row) rows.push_back(DecodeRow(page, row));
  return rows;
}

std::set<int> ColoursUsed(const Page& page) {
  std::array<bool, 256> seen{};
  // Each pixel is a palette index from 0 to 255, so a table of 256 flags records them all; the set
  // then lists them in ascending order.
  for (std::uint8_t pixel : Render(page)) seen[pixel] = true;
  std::set<int> colours;
  for (int i = 0; i < 256; ++i) {
    if (seen[i]) colours.insert(i);
  }
  return colours;
}

}  // namespace console
