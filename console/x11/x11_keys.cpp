// Key meanings and the capture of key events off the X connection.
#include "x11_keys.h"

// Before Xlibint.h, whose min and max macros break the standard headers.
#include <string>

// clang-format off
#include <X11/XKBlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
// clang-format on

namespace console {

namespace {

// The one keyboard capturing; Xlib's hook is a plain function and carries no context.
X11Keyboard* capturing = nullptr;

struct ScanEntry {
  KeySym keysym;
  int scan;
};
// Keypad keys with Num Lock off count as the keys they stand for.
constexpr ScanEntry kScanKeys[] = {
    {XK_F1, scan::kF1},         {XK_F2, scan::kF1 + 1},
    {XK_F3, scan::kF1 + 2},     {XK_F4, scan::kF1 + 3},
    {XK_F5, scan::kF1 + 4},     {XK_F6, scan::kF1 + 5},
    {XK_F7, scan::kF1 + 6},     {XK_F8, scan::kF1 + 7},
    {XK_F9, scan::kF1 + 8},     {XK_F10, scan::kF1 + 9},
    {XK_F11, scan::kF11},       {XK_F12, scan::kF12},
    {XK_Home, scan::kHome},     {XK_KP_Home, scan::kHome},
    {XK_Up, scan::kUp},         {XK_KP_Up, scan::kUp},
    {XK_Prior, scan::kPageUp},  {XK_KP_Prior, scan::kPageUp},
    {XK_Left, scan::kLeft},     {XK_KP_Left, scan::kLeft},
    {XK_Right, scan::kRight},   {XK_KP_Right, scan::kRight},
    {XK_End, scan::kEnd},       {XK_KP_End, scan::kEnd},
    {XK_Down, scan::kDown},     {XK_KP_Down, scan::kDown},
    {XK_Next, scan::kPageDown}, {XK_KP_Next, scan::kPageDown},
    {XK_Insert, scan::kInsert}, {XK_KP_Insert, scan::kInsert},
    {XK_Delete, scan::kDelete}, {XK_KP_Delete, scan::kDelete},
};

struct ModifierEntry {
  KeySym keysym;
  Modifier modifier;
};
constexpr ModifierEntry kModifierKeys[] = {
    {XK_Shift_L, Modifier::kLeftShift},
    {XK_Shift_R, Modifier::kRightShift},
    {XK_Control_L, Modifier::kLeftCtrl},
    {XK_Control_R, Modifier::kRightCtrl},
    {XK_Alt_L, Modifier::kLeftAlt},
    {XK_Meta_L, Modifier::kLeftAlt},
    {XK_Alt_R, Modifier::kRightAlt},
    {XK_Meta_R, Modifier::kRightAlt},
    {XK_ISO_Level3_Shift, Modifier::kRightAlt},  // AltGr on most layouts
    {XK_Caps_Lock, Modifier::kCapsLock},
    {XK_Num_Lock, Modifier::kNumLock},
    {XK_Scroll_Lock, Modifier::kScrollLock},
};

KeyMeaning Queued(Key key) { return {KeyMeaning::Kind::kKey, std::move(key)}; }

}  // namespace

KeyMeaning MeaningOfPress(KeySym keysym, unsigned int state, std::string_view typed) {
  using Kind = KeyMeaning::Kind;
  // Ctrl+Pause arrives as Break; take a Pause with Ctrl held the same way in case it does not.
  if (keysym == XK_Break || (keysym == XK_Pause && (state & ControlMask))) {
    return {Kind::kBreak, {}};
  }
  if (keysym == XK_Pause) return {Kind::kPause, {}};
  const bool enter = keysym == XK_Return || keysym == XK_KP_Enter;
  if (enter && (state & Mod1Mask)) return {Kind::kFullScreen, {}};
  for (const auto& entry : kModifierKeys) {
    if (entry.keysym == keysym) return Queued(ModifierKey(entry.modifier));
  }
  for (const auto& entry : kScanKeys) {
    if (entry.keysym == keysym) return Queued(ScanKey(entry.scan));
  }
  if (enter) return Queued(CharacterKey('\r'));
  if (keysym == XK_BackSpace) return Queued(CharacterKey('\b'));
  if (keysym == XK_Tab || keysym == XK_ISO_Left_Tab) return Queued(CharacterKey('\t'));
  if (keysym == XK_Escape) return Queued(CharacterKey('\x1b'));
  // One ASCII character as typed, Ctrl+letter included (1-26). A NUL would read as "no key"
  // in the code queue, and the screen's font is not the keyboard's Latin-1: both are left out.
  if (typed.size() == 1 && typed[0] > 0 && typed[0] < 127) return Queued(CharacterKey(typed[0]));
  return {};
}

X11Keyboard::X11Keyboard(Display* display, Window window, KeyInput& keys, KeyListener* reader)
    : display_(display), reader_(reader), held_(keys) {
  // Held keys then repeat as presses with a single release at the end, like a text field.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display_, True, &supported);
  capturing = this;
  previousPress_ = XESetWireToEvent(display_, KeyPress, &Capture);
  previousRelease_ = XESetWireToEvent(display_, KeyRelease, &Capture);
  previousFocusIn_ = XESetWireToEvent(display_, FocusIn, &Capture);
  previousFocusOut_ = XESetWireToEvent(display_, FocusOut, &Capture);
  // freeglut does not ask for focus changes; added to the events it asks for.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display_, window, &attributes)) {
    XSelectInput(display_, window, attributes.your_event_mask | FocusChangeMask);
  }
}

X11Keyboard::~X11Keyboard() {
  XESetWireToEvent(display_, KeyPress, previousPress_);
  XESetWireToEvent(display_, KeyRelease, previousRelease_);
  XESetWireToEvent(display_, FocusIn, previousFocusIn_);
  XESetWireToEvent(display_, FocusOut, previousFocusOut_);
  capturing = nullptr;
}

Bool X11Keyboard::Capture(Display* display, XEvent* event, _xEvent* wire) {
  X11Keyboard& self = *capturing;
  WireToEvent convert = nullptr;
  switch (wire->u.u.type & 0x7f) {
    case KeyPress:
      convert = self.previousPress_;
      break;
    case KeyRelease:
      convert = self.previousRelease_;
      break;
    case FocusIn:
      convert = self.previousFocusIn_;
      break;
    default:
      convert = self.previousFocusOut_;
      break;
  }
  if (!convert(display, event, wire)) return False;
  // Runs inside Xlib's reading of the connection: only note the event here. Returning False
  // keeps it out of the event queue, so freeglut never sees it (nor the focus changes it did
  // not ask for).
  self.captured_.push_back(*event);
  return False;
}

X11Keyboard::Requests X11Keyboard::Deliver() {
  // XLookupString may read the connection (the first time, for the keymap), which captures
  // more events: work on the ones taken so far and leave new ones for the next call.
  std::vector<XEvent> events;
  events.swap(captured_);
  Requests requests;
  for (XEvent& any : events) {
    if (any.type == FocusIn) {
      if (reader_ != nullptr) reader_->SetFocused(true);
      continue;
    }
    if (any.type == FocusOut) {
      // Focus moving to a window inside ours leaves the keys with us; anywhere else (another
      // window, a window manager's grab) takes them.
      if (any.xfocus.detail != NotifyInferior) {
        held_.ReleaseAll();
        if (reader_ != nullptr) reader_->SetFocused(false);
      }
      continue;
    }
    XKeyEvent& event = any.xkey;
    char typed[8];
    KeySym keysym = NoSymbol;
    int length = 0;
    // A release's keysym matters only to a reader; a repeat's is looked up for it too.
    const bool repeat = event.type == KeyPress && held_.Down(event.keycode);
    if (reader_ != nullptr || (event.type == KeyPress && !repeat)) {
      length = XLookupString(&event, typed, sizeof typed, &keysym, nullptr);
    }
    const std::string_view text(typed, static_cast<std::size_t>(length > 0 ? length : 0));
    if (reader_ != nullptr) {
      reader_->KeyEvent(event.type == KeyPress, static_cast<unsigned>(keysym), event.state,
                        event.keycode, std::string(text));
    }
    if (event.type == KeyRelease) {
      held_.Release(event.keycode);
      continue;
    }
    // With detectable auto-repeat, a press of a key already down is its auto-repeat.
    if (repeat) {
      held_.Press(event.keycode, {}, true);
      continue;
    }
    switch (held_.Press(event.keycode, MeaningOfPress(keysym, event.state, text), false)) {
      case KeyMeaning::Kind::kBreak:
        // The window closes at once; whatever came after does not matter.
        requests.close = true;
        return requests;
      case KeyMeaning::Kind::kFullScreen:
        ++requests.fullScreenSteps;
        break;
      case KeyMeaning::Kind::kKey:    // to the key input, with the press
      case KeyMeaning::Kind::kPause:  // to its hold, likewise
      case KeyMeaning::Kind::kIgnored:
        break;
    }
  }
  return requests;
}

}  // namespace console
