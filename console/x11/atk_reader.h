// The X window's side of reading aloud: the screen as ATK objects that AT-SPI screen readers
// (Orca) read, with the news raised as events, through at-spi2-atk and no toolkit.
#pragma once

#include <memory>
#include <string>

#include "console/reader_state.h"
#include "key_listener.h"

namespace console {

// What a reader finds of the process:
//   application (named as the program, toolkit "TextConsole")
//     frame, named as the window
//       terminal: the text of the state, its caret at `caret` (at the end when there is none)
//       status bar: named with the time left in words
//       notification: shows each announcement (the time left when due, the final message)
// The text has the state's trailing empty rows left off, so that a reader's "end of text"
// is the last row with something on it.
//
// News becomes events: a new screen is one deletion of the old text and one insertion of the
// new, read once whole; a change within the screen (typing) is the changed part only, so a
// reader echoes a letter and not the screen; a moved caret is caret-moved; a due time left
// and the final message are an announcement (object:announcement) and the notification shown,
// which is what Orca 43 speaks, as it has no announcements yet.
//
// Nothing runs while the desktop has assistive technology off: the object only watches
// org.a11y.Status (IsEnabled, ScreenReaderEnabled) on the session bus, from a thread that
// sleeps until the property changes, and ends that thread at once when there is no session
// bus (with an X display but no bus address, GLib has dbus-launch start one, as in any GLib
// program). When one of them is, or becomes, true, it builds the objects from the newest state and
// starts the bridge; from then on it stays on for the rest of the run. Its first news goes out
// once the bridge has been heard, half a second later: the window's activation, then the screen
// as it stands then as a new one, read once whole. All ATK work is done on
// that thread, in a GMainLoop on GLib's default context (freeglut owns the main thread and does
// not use GLib).
//
// One per process: ATK's toolkit hooks are global.
class AtkReader final : public KeyListener {
 public:
  // `title` names the frame (the window's title).
  explicit AtkReader(std::string title);
  ~AtkReader() override;
  AtkReader(const AtkReader&) = delete;
  AtkReader& operator=(const AtkReader&) = delete;

  // From any thread, as often as every frame: the newest state and what of it is news. A call
  // with no news and an unchanged state costs a lock and a comparison; while the reader is off
  // the state is only kept, for when it comes on.
  void Update(const ReaderState& state, const ReaderNews& news);

  // From any thread: the window gained (true) or lost the keyboard focus; a reader follows the
  // active window. The window counts as focused until told otherwise.
  void SetFocused(bool focused) override;

  // From any thread (the window's, as each arrives): a key pressed or released, in X's terms
  // (`keysym`, the modifier mask `state`, the hardware `keycode`) with the text it types ("" for
  // none). A reader hears of it before any change it makes to the screen, and uses it for its
  // key echo and to tell typing from the game's own output. Readers cannot hold a key back:
  // the game gets every key.
  void KeyEvent(bool pressed, unsigned keysym, unsigned state, unsigned keycode,
                const std::string& text) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace console
