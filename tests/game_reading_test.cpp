// What a screen reader is given of the game as it plays: the screens once each, the typed
// line with its caret, the time left in words and when it is said, the end message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "app/reading_rules.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/reader_feed.h"
#include "engine/game.h"
#include "game_harness.h"

namespace gametest {
namespace {

using console::CharacterKey;

// What one frame gave the reader, with the countdown the screen showed (whole seconds, -1
// for none).
struct Heard {
  double time;
  std::int64_t steady;  // the time as the console had it
  console::ReaderNews news;
  console::ReaderState state;
  int shown;
};

// A game on the headless console with the game's reading rules: what the console handed the
// host for a screen reader, frame by frame.
class ReadGame {
 public:
  ReadGame() {
    host.onFrame = [this](const console::Page& page, double /*time*/) {
      const double countdown = CountdownIn(console::DecodeRow(page, 2));
      shown_.push_back(std::isnan(countdown) ? -1 : static_cast<int>(countdown));
    };
  }

  void Play(double horizon) {
    host.SetHorizon(horizon);
    console::Console console(host);
    console.SetReadingRules(rules_);
    try {
      engine::RunGame(console);
    } catch (const console::ProgramEnded&) {
    } catch (const console::ScriptExhausted&) {
    }
    // The state a frame leaves stands until a later frame brings news.
    const auto& readings = host.Readings();
    std::size_t next = 0;
    console::ReaderState state;
    for (std::size_t frame = 1; frame <= shown_.size(); ++frame) {
      const int shown = shown_[frame - 1];
      for (; next < readings.size() && readings[next].frame == static_cast<int>(frame); ++next) {
        const auto& r = readings[next];
        news.push_back({r.time, std::llround(r.time * 1e9), r.news, r.state, shown});
        state = r.state;
      }
      const std::string& left = state.timeLeft;
      if (shown < 0 || !state.finalMessage.empty()
              ? !left.empty()
              : left != app::TimeLeftInWords(shown) && left != app::TimeLeftInWords(shown + 1))
        ++staleTimeLeft;
    }
  }

  // The frames that brought news.
  std::vector<Heard> news;
  // Frames whose state gave a time left other than the countdown shown, or one second more
  // (a figure held back for the once-a-second rule); none with no countdown or the end message.
  int staleTimeLeft = 0;
  console::HeadlessHost host;

 private:
  // Whole seconds on a countdown row, NaN for none.
  static double CountdownIn(const std::string& row) {
    Screen screen(console::kRows);
    screen[1] = row.substr(0, row.find_last_not_of(' ') + 1);
    return CountdownShown(screen);
  }

  app::GameReadingRules rules_;
  std::vector<int> shown_;  // each frame's countdown, by frame
};

// Whether `text` holds a figure as the countdown shows one ("9:56.237", "0: 5.010").
bool HoldsCountdownFigure(std::string_view text) {
  const auto digit = [&](std::size_t at) {
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
  };
  for (std::size_t at = 0; at + 8 <= text.size(); ++at) {
    if (digit(at) && text[at + 1] == ':' && (text[at + 2] == ' ' || digit(at + 2)) &&
        digit(at + 3) && text[at + 4] == '.' && digit(at + 5) && digit(at + 6) && digit(at + 7))
      return true;
  }
  return false;
}

// A known screen as the reader gets it: without the countdown, down to its last written row,
// with `typed` after the prompt.
std::string ReaderText(const std::string& name, const std::string& typed = "") {
  Screen screen = LoadScreen(name);
  if (!std::isnan(CountdownShown(screen))) screen[1].clear();
  for (std::string& row : screen) {
    if (row == ">") row = typed.empty() ? ">" : "> " + typed;
  }
  while (!screen.empty() && screen.back().empty()) screen.pop_back();
  std::string text;
  for (std::size_t i = 0; i < screen.size(); ++i) text += (i > 0 ? "\n" : "") + screen[i];
  return text;
}

std::vector<std::string> NewScreens(const std::vector<Heard>& heard) {
  std::vector<std::string> texts;
  for (const Heard& h : heard) {
    if (h.news.newScreen) texts.push_back(h.state.text);
  }
  return texts;
}

std::vector<std::string> Announced(const std::vector<Heard>& heard) {
  std::vector<std::string> said;
  for (const Heard& h : heard) {
    if (h.news.announceTimeLeft) said.push_back(h.state.timeLeft);
  }
  return said;
}

// The first frame at or after `from` that brought news.
const Heard& NewsAt(const std::vector<Heard>& heard, double from) {
  for (const Heard& h : heard) {
    if (h.time >= from) return h;
  }
  static const Heard none{};
  ADD_FAILURE() << "no news after " << from;
  return none;
}

// Each screen is read once, whole and without the countdown: the opening, the first turn,
// the next location after a move, the help screen and the turn it returns to. A letter typed
// or rubbed out only continues the turn screen, with the caret after the typed text.
TEST(Reading, EachScreenOnceWithTheTypedLineAndItsCaret) {
  ReadGame game;
  game.host.TapAt(kOpeningKey, CharacterKey(' '));
  game.host.TapAt(2.0, CharacterKey('e'));
  game.host.TapAt(2.5, CharacterKey('\b'));
  double at = game.host.TypeAt(3.0, "w\n");
  at = game.host.TypeAt(at + 1, "help\n");
  game.host.TapAt(at + 1, CharacterKey('a'));
  game.host.TapAt(at + 1.5, CharacterKey('b'));
  game.Play(at + 3);

  EXPECT_EQ(NewScreens(game.news),
            (std::vector<std::string>{ReaderText("opening"), ReaderText("location_1"),
                                      ReaderText("location_2"), ReaderText("help"),
                                      ReaderText("location_2")}));

  const Heard& typed = NewsAt(game.news, 2.0);
  EXPECT_FALSE(typed.news.newScreen);
  EXPECT_TRUE(typed.news.textChanged);
  EXPECT_TRUE(typed.news.caretMoved);
  EXPECT_EQ(typed.state.text, ReaderText("location_1", "E"));
  EXPECT_EQ(typed.state.caret, static_cast<int>(typed.state.text.size()));
  const Heard& rubbedOut = NewsAt(game.news, 2.5);
  EXPECT_FALSE(rubbedOut.news.newScreen);
  EXPECT_TRUE(rubbedOut.news.textChanged && rubbedOut.news.caretMoved);
  EXPECT_EQ(rubbedOut.state.text, ReaderText("location_1"));
  EXPECT_EQ(rubbedOut.state.caret, static_cast<int>(rubbedOut.state.text.size()));

  // No screen's text ever holds the countdown; the caret is only at the prompt.
  for (const Heard& h : game.news) {
    EXPECT_FALSE(HoldsCountdownFigure(h.state.text)) << h.state.text;
    if (h.shown < 0) {
      EXPECT_EQ(h.state.caret, -1) << h.state.text;
    }
  }
  EXPECT_EQ(game.staleTimeLeft, 0);
}

// A line too long for the prompt's row starts on the row below it, the caret after it there.
TEST(Reading, CaretAfterALineTooLongForThePromptsRow) {
  ReadGame game;
  game.host.TapAt(kOpeningKey, CharacterKey(' '));
  const std::string line(79, 'A');
  game.host.TypeAt(2.0, line, 0.05);
  game.Play(8);

  ASSERT_FALSE(game.news.empty());
  const console::ReaderState& state = game.news.back().state;
  EXPECT_EQ(state.text, ReaderText("location_1") + "\n" + line);
  EXPECT_EQ(state.caret, static_cast<int>(state.text.size()));
  // The host is told the caret's cell: after the line's last letter, on the row below.
  const auto rows = std::count(state.text.begin(), state.text.end(), '\n') + 1;
  EXPECT_EQ(game.host.CursorPlace(), (console::ScreenPosition{static_cast<int>(rows), 80}));
}

// Left at the prompt to the time-out: the passes bring nothing but the time left, one figure
// a second, said aloud as it reaches each minute, 30 and 10 seconds. The time-out's screen is
// read, then its end message at once, with no time left and no caret.
TEST(Reading, TimeLeftEachSecondSaidAtTheMarksToTheTimeOut) {
  ReadGame game;
  game.host.TapAt(kOpeningKey, CharacterKey(' '));
  game.Play(kOpeningKey + 610);

  std::vector<std::int64_t> changes;
  bool prompt = false;  // past the first turn screen's frame
  for (const Heard& h : game.news) {
    if (h.shown < 0 || !std::exchange(prompt, true)) continue;
    EXPECT_FALSE(h.news.newScreen || h.news.textChanged || h.news.caretMoved) << h.time;
    EXPECT_TRUE(h.news.timeLeftChanged);
    if (h.news.announceTimeLeft) {
      EXPECT_EQ(h.state.timeLeft, app::TimeLeftInWords(h.shown));
    }
    changes.push_back(h.steady);
  }
  EXPECT_GE(changes.size(), 598U);
  for (std::size_t i = 1; i < changes.size(); ++i)
    ASSERT_GE(changes[i] - changes[i - 1], 1'000'000'000);
  EXPECT_EQ(Announced(game.news),
            (std::vector<std::string>{"9 minutes left", "8 minutes left", "7 minutes left",
                                      "6 minutes left", "5 minutes left", "4 minutes left",
                                      "3 minutes left", "2 minutes left", "1 minute left",
                                      "30 seconds left", "10 seconds left"}));
  EXPECT_EQ(game.staleTimeLeft, 0);

  ASSERT_GE(game.news.size(), 2U);
  const Heard& timeOut = game.news[game.news.size() - 2];
  const Heard& end = game.news.back();
  EXPECT_TRUE(timeOut.news.newScreen);
  EXPECT_EQ(timeOut.state.text, ReaderText("time_out").substr(0, timeOut.state.text.size()));
  EXPECT_TRUE(end.news.finalMessage);
  EXPECT_EQ(end.state.finalMessage, "Press any key to continue");
  EXPECT_EQ(end.state.text, ReaderText("time_out"));
  EXPECT_EQ(end.state.timeLeft, "");
  EXPECT_EQ(end.state.caret, -1);
}

// A minute passed on the help screen is not said on coming back; a minute passed while the
// game stood paused at the prompt is, in the words of the time then left.
TEST(Reading, NoStaleMarkAfterHelpAndTheTimeActuallyLeftAfterAPause) {
  ReadGame game;
  game.host.TapAt(kOpeningKey, CharacterKey(' '));
  game.host.TypeAt(40, "help\n");  // at 9:20 left
  game.host.TapAt(70, CharacterKey('a'));
  game.host.TapAt(71, CharacterKey('b'));  // back at 8:50
  game.host.PauseAt(115);                  // 8:06
  game.host.PauseAt(135);                  // 7:46
  game.Play(140);

  const Heard* back = nullptr;
  for (const Heard& h : game.news) {
    if (back == nullptr && h.time >= 71 && h.news.timeLeftChanged) back = &h;
  }
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->news.announceTimeLeft);
  EXPECT_LT(back->shown, 540);
  EXPECT_EQ(back->state.timeLeft, app::TimeLeftInWords(back->shown));

  const Heard& resumed = NewsAt(game.news, 135);
  EXPECT_TRUE(resumed.news.announceTimeLeft);
  EXPECT_LT(resumed.shown, 470);
  EXPECT_EQ(Announced(game.news), std::vector<std::string>{app::TimeLeftInWords(resumed.shown)});
}

// Quit at the prompt: the end message is news in the frame it first shows, and the frozen
// countdown above it is no time left.
TEST(Reading, EndMessageAtOnce) {
  ReadGame game;
  game.host.TapAt(kOpeningKey, CharacterKey(' '));
  const double enter = game.host.TypeAt(2.0, "quit\n");
  game.host.TapAt(enter + 2, CharacterKey(' '));
  game.Play(enter + 3);

  ASSERT_FALSE(game.news.empty());
  const Heard& end = game.news.back();
  EXPECT_LE(end.time, enter + 2 * kPass);
  EXPECT_TRUE(end.news.finalMessage);
  EXPECT_FALSE(end.news.newScreen);
  EXPECT_EQ(end.state.finalMessage, "Press any key to continue");
  EXPECT_EQ(end.state.text,
            ReaderText("location_1", "QUIT") + "\n\n\n\n\n\n" + "Press any key to continue");
  EXPECT_EQ(end.state.timeLeft, "");
  EXPECT_EQ(end.state.caret, -1);
}

// The countdown's picture " ###:##.###" on row 2 is the time left, in whole seconds, and is
// not heard; "  8:60.000" is how the picture rounds 539.9999 s. Anything else is heard.
TEST(Reading, CountdownRow) {
  const app::GameReadingRules rules;
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"                                  9:59.480", 599},
      {"                                  9: 5.250", 545},
      {"                                 10: 0.000", 600},
      {"                                  8:60.000", 540},
      {"                                  0: 0.033", 0},
      {"", std::nullopt},
      {"                                  9:59", std::nullopt},
      {"                                 Written by", std::nullopt},
  };
  for (const auto& [row, seconds] : cases) {
    std::array<std::string_view, console::kRows> rows{};
    rows[1] = row;
    EXPECT_EQ(rules.SecondsLeft(rows), seconds) << row;
    EXPECT_EQ(rules.Unheard(2, row), seconds.has_value()) << row;
    EXPECT_FALSE(rules.Unheard(3, row)) << row;
  }
}

TEST(Reading, TimeLeftInWords) {
  const std::pair<int, const char*> cases[] = {
      {596, "9 minutes 56 seconds left"},
      {540, "9 minutes left"},
      {600, "10 minutes left"},
      {61, "1 minute 1 second left"},
      {60, "1 minute left"},
      {59, "59 seconds left"},
      {10, "10 seconds left"},
      {1, "1 second left"},
      {0, "0 seconds left"},
  };
  for (const auto& [seconds, words] : cases) EXPECT_EQ(app::TimeLeftInWords(seconds), words);
}

}  // namespace
}  // namespace gametest
