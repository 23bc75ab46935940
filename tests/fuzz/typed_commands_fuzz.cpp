// Fuzzes the whole game on the headless host's virtual clock with what a player types:
// capital and small letters and spaces in lines of any length, Enter, Backspace, the keys
// that close the help, inventory and object screens, and waits.
//
// Input: the first byte picks the location the game is walked to first (1 to 9), each later
// byte is one key: a letter or space as itself, '\n' Enter, '\b' Backspace, '~' twenty
// seconds of nothing, anything else a key the editor ignores (Escape, F1 or a digit).
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "console/keyboard.h"
#include "fuzz_checks.h"
#include "game_harness.h"

namespace {

using console::CharacterKey;
using fuzzing::Check;
using gametest::GameRun;
using gametest::Outcome;

constexpr double kKeyGap = 0.1;
// Past the ten minutes and the time-out's screen nothing new can happen, and every second of
// the game costs the fuzzer 30 of the editor's passes.
constexpr double kLongest = 610;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  GameRun run;
  run.host.TapAt(gametest::kOpeningKey, CharacterKey(' '));
  const int start = 1 + data[0] % 9;
  double at = run.TypeLines(gametest::kOpeningKey + 0.5, gametest::PathTo(start));
  for (std::size_t i = 1; i < size && at < kLongest; ++i) {
    const char c = static_cast<char>(data[i]);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ') {
      run.host.TapAt(at, CharacterKey(c));
    } else if (c == '\n') {
      run.host.TapAt(at, CharacterKey('\r'));
    } else if (c == '\b') {
      run.host.TapAt(at, CharacterKey('\b'));
    } else if (c == '~') {
      at += 20;
    } else {
      const console::Key others[] = {CharacterKey('\x1b'), console::ScanKey(console::scan::kF1),
                                     CharacterKey('1')};
      run.host.TapAt(at, others[data[i] % 3]);
    }
    at += kKeyGap;
  }
  const Outcome outcome = run.Play(at + 1);

  Check(outcome.kind != Outcome::Kind::kWindowClosed, "the window closed with nobody closing it");
  if (outcome.kind == Outcome::Kind::kEnded) {
    Check(outcome.status == 0, "the game ended with status " + std::to_string(outcome.status));
  }
  for (int colour : run.log.Colours()) {
    Check(colour == 0 || colour == 7, "a colour other than grey on black: " + std::to_string(colour));
  }
  std::string last;
  run.log.ForEach([&](const gametest::Screen& screen, double time) {
    last = gametest::ScreenKind(screen);
    Check(!last.empty(), "a screen the game never prints, at " + std::to_string(time) + " s:\n" +
                             gametest::Show(screen));
  });
  if (outcome.kind == Outcome::Kind::kEnded) {
    // A quit word ends at the turn screen it was typed on; otherwise only an ending ends it.
    static const std::set<std::string> kEnds = {"hotel_ending", "car_ending", "time_out"};
    Check(kEnds.contains(last) || last.starts_with("location"),
          "the game ended on the " + last + " screen");
  }
  return 0;
}
