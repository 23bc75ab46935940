// The headless host and the screen decoder.
#include "headless.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "console/font.h"

namespace console {

HeadlessHost::HeadlessHost(double localSecondsAtStart)
    : localAtStart_(localSecondsAtStart), horizon_(ToNanoseconds(3 * 3600.0)) {}

std::int64_t HeadlessHost::ToNanoseconds(double seconds) {
  return static_cast<std::int64_t>(std::llround(seconds * 1e9));
}

void HeadlessHost::Schedule(double seconds, Event event) {
  script_.emplace(ToNanoseconds(seconds), std::move(event));
}

void HeadlessHost::PressAt(double seconds, const Key& key) {
  Schedule(seconds, {Action::kPress, key});
}

void HeadlessHost::ReleaseAt(double seconds, const Key& key) {
  Schedule(seconds, {Action::kRelease, key});
}

void HeadlessHost::TapAt(double seconds, const Key& key, double hold) {
  PressAt(seconds, key);
  ReleaseAt(seconds + hold, key);
}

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
  AdvanceTo(now_ + std::max<std::int64_t>(nanoseconds, 0));
}

void HeadlessHost::WaitForKeyEvent(std::uint64_t seenEvents) {
  while (keys_.Events() == seenEvents) {
    if (script_.empty()) throw ScriptExhausted{};
    AdvanceTo(std::max(now_, script_.begin()->first));
  }
}

void HeadlessHost::AdvanceTo(std::int64_t until) {
  while (!script_.empty() && script_.begin()->first <= until) {
    auto next = script_.begin();
    now_ = std::max(now_, next->first);
    if (now_ > horizon_) throw ScriptExhausted{};
    const Event event = std::move(next->second);
    script_.erase(next);
    Deliver(event);
  }
  now_ = until;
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
  // out that did change shows in the decoded screen.
  changed.ForEachSpan([&](RowSpan rows) {
    const auto offset = static_cast<std::ptrdiff_t>(rows.first) * kScreenWidth;
    const auto bytes = static_cast<std::ptrdiff_t>(rows.last - rows.first) * kScreenWidth;
    std::copy_n(page.begin() + offset, bytes, lastFrame_.begin() + offset);
  });
  rowsShown_.push_back(changed);
  ++framesShown_;
  if (onFrame) onFrame(page, Now());
}

void HeadlessHost::Exit(int status) { throw ProgramEnded{status, false}; }

Key KeyForCharacter(char c) {
  if (c == '\n' || c == '\r') return CharacterKey('\r');
  return CharacterKey(c);
}

namespace {

using Bits = std::array<std::uint8_t, kCellHeight>;

struct BitsHash {
  std::size_t operator()(const Bits& bits) const {
    std::size_t h = 1469598103934665603ULL;
    for (std::uint8_t b : bits) h = (h ^ b) * 1099511628211ULL;
    return h;
  }
};

// Glyph pattern -> character; printable ASCII wins over other codes with the same pattern.
const std::unordered_map<Bits, char, BitsHash>& GlyphIndex() {
  static const auto* index = [] {
    auto* map = new std::unordered_map<Bits, char, BitsHash>();
    for (int c = 32; c < 127; ++c) map->emplace(kFont[c], static_cast<char>(c));
    for (int c = 0; c < 256; ++c) map->emplace(kFont[c], static_cast<char>(c));
    return map;
  }();
  return *index;
}

char DecodeCell(const Page& page, int row, int column) {
  const std::uint8_t* cell = page.data() + (row * kCellHeight) * kScreenWidth + column * kCellWidth;
  // The cell's background is taken to be its top-left pixel's colour; if that gives no
  // known glyph, try the other colour as the background (a glyph that fills its corner).
  const std::uint8_t corner = cell[0];
  int other = -1;
  Bits bits{};
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      const std::uint8_t pixel = cell[y * kScreenWidth + x];
      if (pixel == corner) continue;
      if (other < 0) other = pixel;
      if (pixel != other) return '\x7f';
      bits[y] = static_cast<std::uint8_t>(bits[y] | (0x80 >> x));
    }
  }
  const auto& index = GlyphIndex();
  if (auto it = index.find(bits); it != index.end()) return it->second;
  for (auto& b : bits) b = static_cast<std::uint8_t>(~b);
  if (auto it = index.find(bits); it != index.end()) return it->second;
  return '\x7f';
}

}  // namespace

std::string DecodeRow(const Page& page, int row) {
  std::string text(kColumns, ' ');
  for (int column = 0; column < kColumns; ++column)
    text[column] = DecodeCell(page, row - 1, column);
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
  for (std::uint8_t pixel : page) seen[pixel] = true;
  std::set<int> colours;
  for (int i = 0; i < 256; ++i) {
    if (seen[i]) colours.insert(i);
  }
  return colours;
}

}  // namespace console
