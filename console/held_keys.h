// The keys held down on a host, by the host's own name for each physical key: the rules that
// pair each release with its press, written once for every host.
#pragma once

#include <cstdint>
#include <map>

#include "keyboard.h"

namespace console {

// What one key press on a host means to the console.
struct KeyMeaning {
  // In this order: the page's script knows them by number (console/web/page/page.js).
  enum class Kind {
    kIgnored,     // a key the console has no use for (Super, Menu, Print, dead keys, ...)
    kKey,         // goes to the key queues as `key`
    kPause,       // holds the game until the next press
    kBreak,       // Ctrl+Break: ends the game like closing the window
    kFullScreen,  // Alt+Enter: into full screen and back
  };
  Kind kind = Kind::kIgnored;
  Key key;
  friend bool operator==(const KeyMeaning&, const KeyMeaning&) = default;
};

// The physical keys held down, each by a number the host gives it (an X keycode, a Windows
// scan code, a terminal's key number, a browser's key name numbered by the page), and what
// each one's press gave. So the game never reads a release without its press, nor a key whose
// meaning changed while it was held (Shift let go before the letter, a layout switched), and
// a held key ends in one release however long it repeats.
//
// Feeds the key input; called from the host's one input thread.
class HeldKeys {
 public:
  using Id = std::uint64_t;

  explicit HeldKeys(KeyInput& keys) : keys_(keys) {}

  bool Down(Id id) const { return held_.contains(id); }

  // A key-down of `id`, meaning `meaning`; `repeat` when the host says the key was already
  // down (its auto-repeat). A repeat of a key held gives again what its first press gave:
  // reserved keys act once per press. A repeat of a key not held was down before the host
  // had the keyboard, or before this game began (the key that ended the last one, or that
  // clicked "Play again"): it does nothing until let go and pressed again, so it never counts
  // as a press made for what is on the screen now. A press not flagged as a repeat of a key
  // held is a new press whose release the host never saw: that release comes first.
  //
  // Returns what the host itself must act on: the meaning's kind at a first press, kKey for a
  // repeat of a key and kIgnored for anything else.
  KeyMeaning::Kind Press(Id id, const KeyMeaning& meaning, bool repeat);
  // A key let go: releases what its press gave; nothing for a key not held.
  void Release(Id id);
  // The host lost the keyboard: the keys held will never send their releases to it.
  void ReleaseAll();

 private:
  KeyInput& keys_;
  std::map<Id, KeyMeaning> held_;
};

}  // namespace console
