// Every screen of the game compared whole, all 30 rows as the player reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "game_harness.h"

namespace gametest {
namespace {

using console::CharacterKey;

TEST(GameScreens, OpeningStoryStandsUntilAKeyAndTheClockStartsThen) {
  GameRun run;
  run.host.TapAt(30, CharacterKey(' '));
  run.Play(31);
  ExpectScreen(run.At(29.9), "opening");
  // Half a minute was spent reading, yet the first countdown shows the whole ten minutes.
  const double firstCountdown =
      run.log.FirstTime([](const Screen& screen) { return !std::isnan(CountdownShown(screen)); });
  ASSERT_GE(firstCountdown, 30);
  EXPECT_EQ(run.At(firstCountdown)[1], std::string(31, ' ') + "  10: 0.000");
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// `shown` is `word` cut short from its start: whole, to its first letters and a full stop, or,
// for a plural, to its first letters and the s.
bool Shortens(const std::string& shown, const std::string& word) {
  const auto cutTo = [&](char mark) {
    const std::string start = shown.substr(0, shown.size() - 1);
    return shown.size() > 1 && shown.back() == mark && word.starts_with(start) &&
           (mark == '.' || word.back() == 's');
  };
  return shown == word || cutTo('.') || cutTo('s');
}

// The credits name whom the packages name as the holder of the game's copyright (the build
// says it once), shortened to fit their rows: the notice gives the year and the name the
// holder goes by, the name row the holder's own words.
TEST(GameScreens, TitleBoxCreditsNameTheCopyrightHolder) {
  GameRun run;
  run.host.TapAt(kOpeningKey, CharacterKey(' '));
  run.Play(kOpeningKey + 1);
  const Screen& screen = run.log.Final();
  ASSERT_EQ(LocationShown(screen), 1) << Show(screen);

  const std::vector<std::string> holder = Words(std::string("the ") + GRAVENHOLD_DEVELOPERS);
  EXPECT_EQ(Words(screen[11]),
            (std::vector<std::string>{std::string("(c)") + GRAVENHOLD_COPYRIGHT_YEAR, holder[1]}))
      << Show(screen);
  const std::vector<std::string> name = Words(screen[9]);
  ASSERT_EQ(name.size(), holder.size()) << Show(screen);
  for (std::size_t i = 0; i < name.size(); ++i) {
    EXPECT_TRUE(Shortens(name[i], holder[i])) << name[i] << " for " << holder[i];
  }
}

class TurnScreen : public ::testing::TestWithParam<int> {};

// The title box, the compass letters in their columns, the hint, the description, and the
// prompt right below it.
TEST_P(TurnScreen, ShowsTheLocation) {
  const int location = GetParam();
  GameRun run;
  run.host.TapAt(kOpeningKey, CharacterKey(' '));
  const double end = run.TypeLines(kOpeningKey + 0.5, PathTo(location));
  run.Play(end);
  ExpectScreen(run.log.Final(), "location_" + std::to_string(location));
}

INSTANTIATE_TEST_SUITE_P(AllNine, TurnScreen, ::testing::Range(1, 10));

struct TextScreenCase {
  const char* name;
  int location;
  const char* command;
};

std::ostream& operator<<(std::ostream& out, const TextScreenCase& c) { return out << c.name; }

class TextScreen : public ::testing::TestWithParam<TextScreenCase> {};

TEST_P(TextScreen, ShowsItsText) {
  const TextScreenCase& c = GetParam();
  GameRun run;
  run.host.TapAt(kOpeningKey, CharacterKey(' '));
  std::vector<std::string> lines = PathTo(c.location);
  lines.push_back(c.command);
  const double end = run.TypeLines(kOpeningKey + 0.5, lines);
  run.Play(end);
  ExpectScreen(run.log.Final(), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, TextScreen,
    ::testing::Values(TextScreenCase{"help", 1, "help"},
                      TextScreenCase{"inventory", 1, "inventory"},
                      TextScreenCase{"read_note", 1, "read note"},
                      TextScreenCase{"examine_note", 1, "examine note"},
                      TextScreenCase{"examine_demon", 9, "examine demon"},
                      // The chapter endings, with the end message on row 30 below them.
                      TextScreenCase{"car_ending", 1, "enter car"},
                      TextScreenCase{"hotel_ending", 9, "enter hotel"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace gametest
