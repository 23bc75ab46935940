// What of Gravenhold's screens a screen reader hears, and how: the game's reading rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/reader_feed.h"

namespace app {

// The program's name, as the hosts give it in what they say of it.
inline constexpr std::string_view kProgramName = "gravenhold";

// "9 minutes 56 seconds left", "1 minute left", "10 seconds left".
std::string TimeLeftInWords(int seconds);

// The countdown on row 2 is not heard (it changes every pass) but gives the time left; the
// caret stands after the typed text at the prompt while the countdown runs; the console's
// end message is final.
class GameReadingRules final : public console::ReadingRules {
 public:
  bool Unheard(int row, std::string_view text) const override;
  std::optional<int> SecondsLeft(console::ScreenRows rows) const override;
  std::string TimeLeftInWords(int seconds) const override { return app::TimeLeftInWords(seconds); }
  bool IsFinalMessage(std::string_view text) const override;
  std::optional<console::ScreenPosition> Caret(console::ScreenRows rows,
                                               console::ScreenPosition cursor) const override;
};

}  // namespace app
