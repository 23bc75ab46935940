// Window-manager detection, the work area, and the window's class and icon properties.
#include "desktop_hints.h"

// GLX straight from libGL, not through GLEW: this runs before GLEW is set up.
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <vector>

namespace console {

namespace {

int IgnoreError(Display*, XErrorEvent*) { return 0; }

// The window that `property` on `window` names, or None, also when `window` is gone.
Window WindowProperty(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window named = None;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1) {
    named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) XFree(data);
  return named;
}

// The CARDINAL values of `property` on `window`: empty when it has none.
std::vector<long> Cardinals(Display* display, Window window, const char* property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      type == XA_CARDINAL && format == 32) {
    // Format-32 properties travel as longs in Xlib, whatever a long's width.
    const long* longs = reinterpret_cast<const long*>(data);
    values.assign(longs, longs + count);
  }
  if (data != nullptr) XFree(data);
  return values;
}

}  // namespace

bool WindowManagerRunning(Display* display) {
  const int screen = DefaultScreen(display);
  const std::string selection = "WM_S" + std::to_string(screen);
  if (XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None) {
    return true;
  }
  // A window manager that left may leave its check window's id on the root: that window
  // must still exist and name itself. Asking about a window that is gone is an X error,
  // which here only means "no".
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Window named = WindowProperty(display, RootWindow(display, screen), check);
  if (named == None) return false;
  XSync(display, False);
  const auto previous = XSetErrorHandler(IgnoreError);
  const bool alive = WindowProperty(display, named, check) == named;
  XSync(display, False);
  XSetErrorHandler(previous);
  return alive;
}

WorkArea WorkAreaOf(Display* display, bool managed) {
  const int screen = DefaultScreen(display);
  const WorkArea whole{DisplayWidth(display, screen), DisplayHeight(display, screen)};
  // A window manager that left may have left its work area behind: only a running one's counts.
  if (!managed) return whole;
  const Window root = RootWindow(display, screen);
  const std::vector<long> desktop = Cardinals(display, root, "_NET_CURRENT_DESKTOP");
  const std::vector<long> areas = Cardinals(display, root, "_NET_WORKAREA");
  // Four values a desktop: x, y, width and height.
  std::size_t first = desktop.empty() ? 0 : static_cast<std::size_t>(desktop[0]) * 4;
  if (first + 4 > areas.size()) first = 0;
  if (areas.size() < 4 || areas[first + 2] <= 0 || areas[first + 3] <= 0) return whole;
  return {static_cast<int>(std::min<long>(areas[first + 2], whole.width)),
          static_cast<int>(std::min<long>(areas[first + 3], whole.height))};
}

void SetIdentity(const WindowIdentity& identity, bool managed) {
  Display* display = glXGetCurrentDisplay();
  const Window window = glXGetCurrentDrawable();
  if (!identity.icon.empty()) {
    // Format-32 properties travel as longs in Xlib, whatever a long's width.
    const std::vector<unsigned long> longs(identity.icon.begin(), identity.icon.end());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(longs.data()),
                    static_cast<int>(longs.size()));
  }
  if (identity.instance != nullptr && identity.className != nullptr) {
    XClassHint hint;
    std::string instance = identity.instance, className = identity.className;
    hint.res_name = instance.data();
    hint.res_class = className.data();
    XSetClassHint(display, window, &hint);
    // freeglut has mapped the window already, and the window manager may have read its
    // class by now, finding none. Withdrawn and mapped again, the window is taken on anew,
    // with its class: the window manager sees the withdrawal before the new map request.
    if (managed) {
      XWithdrawWindow(display, window, DefaultScreen(display));
      XMapWindow(display, window);
    }
  }
}

}  // namespace console
