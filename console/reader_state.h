// What a screen reader is given of the screen, and what of it is news: the hosts' side of
// reading aloud.
//
// The core works these out from each frame, by rules the app gives it (which rows a reader
// should not hear, where the caret stands, how the time left is said); a host with an
// accessibility layer exposes the state and raises the news, a host without one ignores both.
#pragma once

#include <string>

namespace console {

struct ReaderState {
  // The screen as a reader gets it: its rows from the top, each without trailing spaces,
  // joined by '\n'; a row the reader should not hear (one that changes every pass) is empty.
  std::string text;
  // The offset in `text` (in bytes; the text is ASCII) where the player's next key acts: after
  // the typed text at a prompt. -1 when there is no such place.
  int caret = -1;
  // The time left in words ("9 minutes 56 seconds left"); empty when none is shown. It changes
  // once a second at most.
  std::string timeLeft;
  // The last row's text while it holds a message that ends the program at the next key
  // ("Press any key to continue"); empty otherwise.
  std::string finalMessage;

  friend bool operator==(const ReaderState&, const ReaderState&) = default;
};

// What a new state brings, for the host to raise as events. Several may be set at once.
struct ReaderNews {
  // A new screen has settled: a reader should read `text` once, whole.
  bool newScreen = false;
  // The text changed within the same screen (a letter typed or rubbed out at the prompt).
  bool textChanged = false;
  bool caretMoved = false;
  // `timeLeft` changed; with `announceTimeLeft`, it should be spoken now (at each whole
  // minute, and at 30 and 10 seconds), otherwise only kept current for a reader that asks.
  bool timeLeftChanged = false;
  bool announceTimeLeft = false;
  // `finalMessage` has just appeared: it should be spoken at once, the program may end at the
  // next key.
  bool finalMessage = false;

  bool any() const {
    return newScreen || textChanged || caretMoved || timeLeftChanged || announceTimeLeft ||
           finalMessage;
  }
};

}  // namespace console
