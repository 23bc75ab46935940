// One turn of the game: the turn screen, the command dispatch, and the screens the turn loop
// answers itself (help and inventory), with the waits that close them.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "game_state.h"

namespace engine {

// Prints the prompt, reads a line, normalises it into `state.command` and dispatches it.
// Returns when the turn is over, unless the command ended the program.
void HandleCommand(console::Console& console, GameState& state);

// Rows 14 to 16: N, W, E and S where the location's exits text names the direction.
void ShowCompass(console::Console& console, const GameState& state);

void ShowHelp(console::Console& console);
void ShowInventory(console::Console& console, const GameState& state);

// Throws away every key string waiting, then waits for a new one: the keys typed at the
// prompt are still waiting (the editor reads key codes), and must not close a text screen.
void WaitAnyKey(console::Console& console);

// Polls ReadKey until it gives a key string and returns it; keys already waiting count.
std::string PollReadKey(console::Console& console);

}  // namespace engine
