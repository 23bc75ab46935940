// Fuzzes the terminal's key decoder with any bytes, read in chunks the input chooses.
//
// Input: a flags byte (bit 0: the terminal reports releases from the start), a count n of
// chunk lengths and n lengths (each byte + 1, used in turn), then the bytes the terminal sends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/terminal/terminal_keys.h"
#include "fuzz_checks.h"

namespace {

using console::TerminalEvent;
using console::TerminalKeyDecoder;
using fuzzing::Check;
using Kind = TerminalEvent::Kind;

struct Input {
  bool releases = false;
  std::vector<std::size_t> chunks;
  std::string_view bytes;
};

Input Parse(const std::uint8_t* data, std::size_t size) {
  Input input;
  std::size_t at = 0;
  if (at < size) input.releases = (data[at++] & 1) != 0;
  std::size_t count = at < size ? data[at++] % 16 : 0;
  for (; count > 0 && at < size; --count) input.chunks.push_back(data[at++] + 1u);
  input.bytes = std::string_view(reinterpret_cast<const char*>(data) + at, size - at);
  return input;
}

// Calls `chunk` with each read in turn.
template <typename Visit>
void InChunks(const Input& input, Visit chunk) {
  std::size_t at = 0;
  for (std::size_t i = 0; at < input.bytes.size(); ++i) {
    std::size_t length =
        input.chunks.empty() ? input.bytes.size() : input.chunks[i % input.chunks.size()];
    length = std::min(length, input.bytes.size() - at);
    chunk(input.bytes.substr(at, length));
    at += length;
  }
}

// What every event must be, whatever came before it; `releases` says whether the terminal
// was then reporting releases.
void CheckEvents(const std::vector<TerminalEvent>& events, std::size_t from, bool releases) {
  for (std::size_t i = from; i < events.size(); ++i) {
    const TerminalEvent& event = events[i];
    switch (event.kind) {
      case Kind::kTap:
      case Kind::kPress:
      case Kind::kRepeat:
        Check(fuzzing::WindowCouldGive(event.key),
              "a key the window never gives: " + fuzzing::Describe(event.key));
        break;
      case Kind::kSyncOutput:
        Check(event.value == 0 || event.value == 1, "synchronized output neither on nor off");
        [[fallthrough]];
      default:
        Check(event.key == console::Key{}, "a key with an event that is no key");
    }
    if (event.kind == Kind::kPress || event.kind == Kind::kRepeat || event.kind == Kind::kRelease) {
      Check(releases, "a press or release without the keyboard enhancement (only taps)");
      // The held keys pair a release with its press by this number.
      Check(event.value > 0, "a key event naming no physical key");
    }
  }
}

void CheckEnd(TerminalKeyDecoder& decoder, std::vector<TerminalEvent>& events) {
  decoder.Timeout(events);
  Check(!decoder.Waiting(), "still waiting after the Escape wait ran out");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input input = Parse(data, size);

  // All the bytes in one read.
  std::vector<TerminalEvent> whole;
  {
    TerminalKeyDecoder decoder;
    decoder.SetReleasesReported(input.releases);
    decoder.Feed(input.bytes, whole);
    CheckEvents(whole, 0, input.releases);
    CheckEnd(decoder, whole);
  }

  // The same bytes in the input's chunks, each following the last within the Escape wait:
  // the same events.
  {
    TerminalKeyDecoder decoder;
    decoder.SetReleasesReported(input.releases);
    std::vector<TerminalEvent> events;
    InChunks(input, [&](std::string_view chunk) {
      decoder.Feed(chunk, events);
      Check(decoder.BufferedBytes() <= TerminalKeyDecoder::kLongestSequence,
            "the decoder kept more than its longest sequence");
    });
    CheckEnd(decoder, events);
    Check(events == whole, "the events depend on how the bytes were split into reads");
  }

  // As the terminal host reads them: the Escape wait runs out after every read that leaves a
  // sequence begun, and releases are reported from the read after the terminal offered its
  // keyboard enhancement.
  {
    TerminalKeyDecoder decoder;
    bool releases = input.releases;
    decoder.SetReleasesReported(releases);
    std::vector<TerminalEvent> events;
    InChunks(input, [&](std::string_view chunk) {
      const std::size_t from = events.size();
      decoder.Feed(chunk, events);
      Check(decoder.BufferedBytes() <= TerminalKeyDecoder::kLongestSequence,
            "the decoder kept more than its longest sequence");
      if (decoder.Waiting()) decoder.Timeout(events);
      Check(!decoder.Waiting(), "still waiting after the Escape wait ran out");
      CheckEvents(events, from, releases);
      for (std::size_t i = from; i < events.size(); ++i) {
        if (events[i].kind == Kind::kKeyboardFlags) releases = true;
      }
      decoder.SetReleasesReported(releases);
    });
  }
  return 0;
}
