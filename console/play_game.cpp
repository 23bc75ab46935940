// The game played on a console over a host.
#include "play_game.h"

#include <exception>

namespace console {

GameOutcome PlayGame(Host& host, const std::function<void(Console&)>& game) {
  try {
    Console console(host);
    game(console);
  } catch (const std::exception& error) {
    return {1, std::string("gravenhold: ") + error.what() + "\n"};
  } catch (...) {
    return {1, "gravenhold: the game stopped on an unknown error\n"};
  }
  return {};
}

}  // namespace console
