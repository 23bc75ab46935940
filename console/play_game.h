// The game played on a console over a host, and the one line a failure of the game leaves.
#pragma once

#include <functional>
#include <string>

#include "console.h"
#include "host.h"

namespace console {

struct GameOutcome {
  int status = 0;
  std::string failure;  // its FailureLine when the game failed; empty when it returned
};

// Runs `game` on a console over `host` until it returns or fails, on the calling thread (the
// game's). Its ordinary ends (the end message's key, a close request, Ctrl+Break) leave the
// program through the host's Exit and never come back here: a host calls this from the
// thread it starts for the game, then ends the program with the outcome.
GameOutcome PlayGame(Host& host, const std::function<void(Console&)>& game);

}  // namespace console
