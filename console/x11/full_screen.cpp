// Full screen with or without a window manager, always at the screen's current size.
#include "full_screen.h"

#include <GL/freeglut.h>

#include "desktop_hints.h"

namespace console {

FullScreen::FullScreen(Display* display, Window window)
    : display_(display), window_(window), root_(DefaultRootWindow(display)) {
  // The screen's changes of size reach the window's loop as events on the root: they wake
  // it even when the game's screen stands still.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display_, root_, &attributes)) {
    XSelectInput(display_, root_, attributes.your_event_mask | StructureNotifyMask);
  }
}

FullScreen::Area FullScreen::Measure(Window window) const {
  Window root = None;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display_, window, &root, &x, &y, &width, &height, &border, &depth)) return {};
  return {x, y, static_cast<int>(width), static_cast<int>(height)};
}

bool FullScreen::Toggle() {
  if (covering_) {
    covering_ = false;
    XMoveResizeWindow(display_, window_, before_.x, before_.y,
                      static_cast<unsigned int>(before_.width),
                      static_cast<unsigned int>(before_.height));
    return false;
  }
  // A window manager knows the screen and its panels: it is asked (_NET_WM_STATE), and it
  // follows the screen's size by itself.
  if (WindowManagerRunning(display_)) {
    glutFullScreenToggle();
    return true;
  }
  // Without one the window's parent is the root: its position is already on the screen.
  before_ = Measure(window_);
  covered_ = Measure(root_);
  covering_ = true;
  XMoveResizeWindow(display_, window_, 0, 0, static_cast<unsigned int>(covered_.width),
                    static_cast<unsigned int>(covered_.height));
  XRaiseWindow(display_, window_);
  return false;
}

void FullScreen::Follow() {
  if (!covering_) return;
  // Asked of the server, not taken from the root's events: freeglut reads and drops events
  // of windows it does not know, and one lost would leave the window at the old size.
  const Area screen = Measure(root_);
  if (screen == covered_ || screen.width <= 0) return;
  covered_ = screen;
  XMoveResizeWindow(display_, window_, 0, 0, static_cast<unsigned int>(screen.width),
                    static_cast<unsigned int>(screen.height));
}

}  // namespace console
