// The console's host on a web page: the canvas, the page's keys and the browser's clock, for
// the game compiled to WebAssembly with emscripten.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "console/held_keys.h"
#include "console/host.h"
#include "console/keyboard.h"
#include "console/render.h"
#include "web_keys.h"

namespace console {

class Console;

// Runs `game` with a Console on the page's canvas, then ends the program. The page's script
// (page.js) starts the module and gives it the callbacks this host uses.
//
// The browser has one thread for the page and the game. The game's code stays sequential:
// every wait (a sleep, a wait for a key, a frame being shown) hands control back to the
// browser through Asyncify and resumes when the page's promise settles.
[[noreturn]] void RunOnPage(std::function<void(Console&)> game);

class WebHost final : public Host {
 public:
  WebHost();

  // --- Host ---
  // performance.now(), which runs on in a background tab.
  std::int64_t SteadyNanoseconds() override;
  double LocalSecondsAtStart() override { return localAtStart_; }
  void Sleep(std::int64_t nanoseconds) override;
  KeyInput& Keys() override { return keys_; }
  void WaitForKeyEvent(std::uint64_t seenEvents) override;
  void ShowFrame(const Page& page, TextRows changed, bool waitUntilShown) override;
  // The page's live region, its timer and what it says aloud (page/reading.js).
  bool Reads() const override { return true; }
  void ShowReading(const ReaderState& state, const ReaderNews& news) override;
  [[noreturn]] void Exit(int status) override;

  // --- the page's key events, called from page.js between the game's waits ---
  // A keydown (`repeat`: the browser's auto-repeat of a held key) or keyup of the physical
  // key `code` typing `key`. Returns what the press meant, for the page to act on.
  WebKeyMeaning KeyDown(const std::string& code, const std::string& key, WebModifiers held,
                        bool repeat);
  void KeyUp(const std::string& code, const std::string& key);
  // The page lost the focus: every key still held is released.
  void ReleaseAll();
  // Text from the soft keyboard's input events (typed_text.h): each character a press and
  // its release, as its hardware key would give them, in order.
  void TypeText(std::string_view text);

 private:
  const double localAtStart_;
  KeyInput keys_;
  HeldKeys held_{keys_};
  // The held keys' numbers for the keys' names: the physical key, or what it types where the
  // browser names none (HeldName). A keyboard has a few hundred names at most.
  std::map<std::string, HeldKeys::Id, std::less<>> ids_;
  // The frame as RGBA words, the canvas's pixel order, kept whole between frames.
  std::array<std::uint32_t, kPixels> rgba_{};
  // Whether a time left has been on the screen, and whether it has gone since.
  bool timeLeftShown_ = false;
  bool timeLeftAway_ = false;
};

}  // namespace console
