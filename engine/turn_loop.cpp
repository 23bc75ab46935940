// Start-up, the turn loop, the dispatch of a command line, and the help and inventory screens.
#include "turn_loop.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "chapter_endings.h"
#include "command_editor.h"
#include "game.h"
#include "movement.h"
#include "object_commands.h"
#include "opening_screens.h"
#include "story/commands.h"
#include "story/help_and_inventory.h"

namespace engine {

namespace {

// Between polls the console shows the frame and sleeps, so a waiting screen costs next to
// nothing while a key still acts within a frame.
constexpr double kPollInterval = 0.01;

bool IsOneOf(std::string_view command, std::span<const std::string_view> words) {
  return std::find(words.begin(), words.end(), command) != words.end();
}

void PrintLines(console::Console& console, std::span<const std::string_view> lines) {
  for (std::string_view line : lines) console.PrintText(line, true);
}

// The line upper-cased (only a to z), then trailing and then leading spaces removed.
std::string NormaliseCommand(std::string_view line) {
  std::string command(line);
  for (char& c : command) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // Only the space is trimmed: other characters never reach the line anyway.
  command.erase(command.find_last_not_of(' ') + 1);
  command.erase(0, command.find_first_not_of(' '));
  return command;
}

// Every turn starts on an empty screen and redraws all of it, whatever the last command did.
void PlayTurn(console::Console& console, GameState& state) {
  console.ClearScreen();
  ShowTitleBox(console);
  ShowCompass(console, state);
  console.PrintText("", true);
  console.PrintText(story::kHelpHint, true);
  console.PrintText("", true);
  DescribeLocation(console, state);
  HandleCommand(console, state);
}

}  // namespace

void RunGame(console::Console& console) {
  GameState state;
  state.location = 1;
  state.hasNote = 1;
  console.InitScreen(12);
  console.SetColor(7, 0);
  console.ClearScreen();
  state.limitMinutes = 10;
  state.limitSeconds = 0;
  state.limitTotal = state.limitMinutes * 60 + state.limitSeconds;
  state.exitsText = TableOfExits();
  ShowOpeningStory(console);
  // The ten minutes start at the key that leaves the story, not when the game starts.
  state.deadline = console.TimerSeconds(0.001) + state.limitTotal;
  for (;;) PlayTurn(console, state);
}

void HandleCommand(console::Console& console, GameState& state) {
  console.PrintText("> ", false);
  const std::string line = ReadTimedCommand(console, state);
  state.command = NormaliseCommand(line);
  const std::string_view command = state.command;
  // Quit, help, inventory, moves, objects, endings: as no word belongs to two of them, at
  // most one can act on a line.
  if (IsOneOf(command, story::kQuitWords)) console.EndProgram();
  if (IsOneOf(command, story::kHelpWords)) {
    ShowHelp(console);
    return;
  }
  if (IsOneOf(command, story::kInventoryWords)) {
    ShowInventory(console, state);
    return;
  }
  if (TryMove(state, command)) return;
  if (TryObjectCommand(console, state, command)) return;
  // A line nothing matches is ignored without a message; the next turn redraws the screen.
  TryChapterEnding(console, state, command);
}

void ShowCompass(console::Console& console, const GameState& state) {
  const std::string& exits = state.exitsText[static_cast<std::size_t>(std::lround(state.location))];
  auto open = [&](std::string_view word) { return exits.find(word) != std::string::npos; };
  const std::string_view margin = "                                      ";  // 38: N and S in 39
  console.PrintText(margin, false);
  console.PrintText(open("NORTH") ? "N" : "", true);
  console.PrintText("*---------------------------------* ", false);
  console.PrintText(open("WEST") ? "W" : " ", false);
  console.PrintText(" + ", false);
  console.PrintText(open("EAST") ? "E" : " ", false);
  // Ends in column 80, so its line end takes no extra row.
  console.PrintText(" *------------------------------------*", true);
  console.PrintText(margin, false);
  console.PrintText(open("SOUTH") ? "S" : "", true);
}

void ShowHelp(console::Console& console) {
  console.ClearScreen();
  PrintLines(console, story::kHelpScreen);
  // The first press only starts the wait for the key that closes the screen: WaitForKey
  // leaves it waiting and WaitAnyKey throws it away with the rest.
  console.WaitForKey();
  WaitAnyKey(console);
}

void ShowInventory(console::Console& console, const GameState& state) {
  console.ClearScreen();
  PrintLines(console, story::kInventoryHeading);
  if (state.hasNote == 1) console.PrintText(story::kInventoryNote, true);
  PrintLines(console, story::kInventoryFooter);
  WaitAnyKey(console);
}

void WaitAnyKey(console::Console& console) {
  while (!console.ReadKey().empty()) {
  }
  PollReadKey(console);
}

std::string PollReadKey(console::Console& console) {
  for (;;) {
    std::string key = console.ReadKey();
    if (!key.empty()) return key;
    console.Delay(kPollInterval);
  }
}

}  // namespace engine
