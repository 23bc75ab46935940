// The Windows window as screen readers see it: the screen's text through MSAA, with its events.
#pragma once

#include <windows.h>

#include <memory>

#include "console/reader_state.h"
#include "uia_announcer.h"

namespace console {

class ScreenAccessible;

// The window's client area as one MSAA object (IAccessible), for NVDA, JAWS and Narrator:
//   - the object itself: role document, name and value the screen's text (ReaderState::text),
//     focusable, read-only, focused while the window has the keyboard focus; where it stands
//     is the client area;
//   - child 1: the time left in words as its name (static text; invisible while none shows);
//   - child 2: the final message as its name (an alert; invisible while none shows).
// A hidden system caret stands where ReaderState::caret says (at the screen's start when there
// is no such place), because MSAA readers and magnifiers follow the system caret.
//
// News is announced once, through one channel, so that no reader says it twice: where UI
// Automation notifications exist (Windows 10 1709 on) through them, from a child window
// (UiaAnnouncer); elsewhere as MSAA events: EVENT_OBJECT_NAMECHANGE of the object for a new
// screen (readers speak a name change of the focused object at once), EVENT_SYSTEM_ALERT of
// child 2 for the final message, EVENT_OBJECT_NAMECHANGE of child 1 for the time left when due.
// Typed letters raise nothing but the caret's move: readers echo keys themselves, and a name
// or value change would have the whole screen read again after every letter.
//
// Events and the caret are kept only while a reader runs (SPI_GETSCREENREADER, or since a
// reader asked for the object); until then Update only stores the state. WM_GETOBJECT is
// always answered, since a reader asking is itself the sign of one.
//
// Everything here runs on the window's thread: the window procedure's calls, Update, and the
// readers' calls into the object (COM delivers them through the thread's message loop).
class MsaaReader {
 public:
  // `uia`: UI Automation's entry points. Without a raiseNotification (as by default) they
  // are looked up in UIAutomationCore.dll the first time news is to be announced; a test
  // gives a fake.
  explicit MsaaReader(HWND window);
  MsaaReader(HWND window, const UiaEntryPoints& uia);
  ~MsaaReader();
  MsaaReader(const MsaaReader&) = delete;
  MsaaReader& operator=(const MsaaReader&) = delete;

  // The newest state and what of it is news.
  void Update(const ReaderState& state, const ReaderNews& news);
  // Where the 640 x 480 picture stands in the client area, in client pixels (scale and black
  // bars); the caret follows it. Until set: the client area's top left at 1 x.
  void SetPicture(const RECT& picture);

  // --- for the window procedure ---
  // WM_GETOBJECT: answers OBJID_CLIENT, and sets *handled; otherwise returns 0 and leaves
  // *handled false, for DefWindowProc to answer.
  LRESULT OnGetObject(WPARAM wParam, LPARAM lParam, bool* handled);
  // WM_SETFOCUS (true) and WM_KILLFOCUS (false): the caret exists only while focused.
  void OnFocus(bool focused);
  // WM_SETTINGCHANGE: a screen reader started or stopped.
  void OnSettingChange(WPARAM wParam);

  // The state as given, for the object.
  const ReaderState& State() const { return state_; }
  HWND Window() const { return window_; }
  const RECT& Picture() const { return picture_; }

 private:
  bool Active() const { return readerRunning_ || asked_; }
  void Activate();
  void Announce(const ReaderNews& news);
  void PlaceCaret();
  void RemoveCaret();

  HWND window_;
  ReaderState state_;
  RECT picture_{0, 0, 640, 480};
  bool readerRunning_ = false;
  bool asked_ = false;
  bool comReady_ = false;
  bool focused_ = false;
  UiaEntryPoints uiaEntryPoints_;
  bool loadUia_;                            // look the entry points up at first use
  std::unique_ptr<UiaAnnouncer> uia_;       // made at the first news while active
  ScreenAccessible* accessible_ = nullptr;  // made at the first WM_GETOBJECT
  // The caret as made and placed, in client pixels; width 0 while there is none.
  SIZE caretSize_{0, 0};
  POINT caretAt_{-1, -1};
};

}  // namespace console
