// The game played on a console over a host.
#include "play_game.h"

#include <exception>

#include "diagnostics.h"

namespace console {

GameOutcome PlayGame(Host& host, const std::function<void(Console&)>& game) {
  try {
    Console console(host);
    game(console);
  } catch (const std::exception& error) {
    return {1, FailureLine(error.what())};
  } catch (...) {
    return {1, FailureLine("the game stopped on an unknown error")};
  }
  return {};
}

}  // namespace console
