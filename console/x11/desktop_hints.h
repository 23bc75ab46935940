// What the desktop learns about the window, and the window about the desktop: whether a window
// manager places it, the room it has, its class and its icon.
#pragma once

#include <X11/Xlib.h>

#include "window_identity.h"

namespace console {

// True when a window manager runs on the display's default screen: one owns the screen's
// WM_Sn selection (ICCCM), or a live _NET_SUPPORTING_WM_CHECK window names itself (EWMH).
bool WindowManagerRunning(Display* display);

// The size of the part of the default screen that windows may take: the window manager's work
// area for the current desktop (_NET_WORKAREA, less its panels) when `managed` and it gives
// one, else the whole screen.
struct WorkArea {
  int width = 0;
  int height = 0;
};
WorkArea WorkAreaOf(Display* display, bool managed);

// Sets the class and the icon on the window of the current GL context, just made. A window
// manager reads the class only when it takes a window on; `managed` says that one runs.
void SetIdentity(const WindowIdentity& identity, bool managed);

}  // namespace console
