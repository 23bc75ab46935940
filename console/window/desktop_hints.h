// What the desktop learns about the window: whether a window manager places it, its class and
// its icon.
#pragma once

#include <X11/Xlib.h>

#include "window_identity.h"

namespace console {

// True when a window manager runs on the display's default screen: one owns the screen's
// WM_Sn selection (ICCCM), or a live _NET_SUPPORTING_WM_CHECK window names itself (EWMH).
bool WindowManagerRunning(Display* display);

// Sets the class and the icon on the window of the current GL context, just made. A window
// manager reads the class only when it takes a window on; `managed` says that one runs.
void SetIdentity(const WindowIdentity& identity, bool managed);

}  // namespace console
