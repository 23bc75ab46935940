// A window-less process with the window's screen-reader objects, fed a scripted run of reader
// states on stdin, for the accessibility tests to read back through AT-SPI.
//
// One command a line; "ok" on stdout once each is handed over:
//   screen FILE CARET        a new screen: FILE's text, the caret at CARET (-1: none)
//   type TEXT                TEXT typed at the caret, a letter at a time
//   erase N                  N letters rubbed out before the caret
//   time announce|quiet WORDS   the time left, spoken now or only kept current
//   final TEXT               the message that ends the program at the next key
//   focus in|out             the window gains or loses the keyboard focus
//   press|release NAME [TEXT]   the key with that X keysym name, typing TEXT, as the window
//                            passes it on (a press before the game sees it, the release later)
// The unchanged state is also handed over 30 times a second, with no news, as the game's
// frames do. Ends with status 0 at end of input.
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "console/x11/atk_reader.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "atk_probe: cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

int main() {
  console::AtkReader reader("Untitled");
  console::ReaderState state;
  std::mutex mutex;
  std::atomic<bool> done = false;
  std::thread frames([&] {
    while (!done) {
      {
        std::lock_guard lock(mutex);
        reader.Update(state, {});
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
  });

  // Each change and its news are handed over together, as the core does: a frame between
  // them would show the change as no news.
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string rest;
    std::getline(words >> std::ws, rest);
    std::unique_lock lock(mutex);
    console::ReaderNews news;
    if (command == "screen") {
      std::istringstream args(rest);
      std::string path;
      int caret = -1;
      args >> path >> caret;
      state.text = ReadFile(path);
      state.caret = caret;
      state.finalMessage.clear();
      news.newScreen = news.caretMoved = true;
    } else if (command == "type" || command == "erase") {
      const int count = command == "erase" ? std::stoi(rest) : static_cast<int>(rest.size());
      for (int i = 0; i < count; ++i) {
        const std::size_t at = state.caret < 0 ? state.text.size() : state.caret;
        if (command == "type") {
          state.text.insert(at, 1, rest[i]);
          state.caret = static_cast<int>(at) + 1;
        } else if (at > 0) {
          state.text.erase(at - 1, 1);
          state.caret = static_cast<int>(at) - 1;
        }
        console::ReaderNews typed;
        typed.textChanged = typed.caretMoved = true;
        reader.Update(state, typed);
      }
    } else if (command == "time") {
      std::istringstream args(rest);
      std::string how;
      args >> how >> std::ws;
      std::getline(args, state.timeLeft);
      news.timeLeftChanged = true;
      news.announceTimeLeft = how == "announce";
    } else if (command == "final") {
      state.finalMessage = rest;
      news.finalMessage = true;
    } else if (command == "press" || command == "release") {
      std::istringstream args(rest);
      std::string name, text;
      args >> name >> text;
      const unsigned keysym = static_cast<unsigned>(XStringToKeysym(name.c_str()));
      reader.KeyEvent(command == "press", keysym, 0, 0, text);
    } else if (command == "focus") {
      reader.SetFocused(rest == "in");
    } else if (!command.empty()) {
      std::fprintf(stderr, "atk_probe: unknown command %s\n", command.c_str());
      lock.unlock();
      done = true;
      frames.join();
      return 2;
    }
    if (news.any()) reader.Update(state, news);
    lock.unlock();
    std::printf("ok\n");
    std::fflush(stdout);
  }
  done = true;
  frames.join();
  return 0;
}
