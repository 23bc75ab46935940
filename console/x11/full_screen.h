// Alt+Enter's full screen: through the window manager when one runs, else by the window
// itself, at the screen's size as it is now.
#pragma once

#include <X11/Xlib.h>

namespace console {

// freeglut's own full screen, without a window manager, takes the screen's size as it was
// when the program started: after the screen has changed size (xrandr) the window would
// stand too large or too small. Here the window then covers the screen as it is, and keeps
// covering it when the screen changes size meanwhile. Main thread only.
class FullScreen {
 public:
  FullScreen(Display* display, Window window);
  FullScreen(const FullScreen&) = delete;
  FullScreen& operator=(const FullScreen&) = delete;

  // One Alt+Enter: into full screen, or back to the window as it was. True when freeglut
  // carries it out, at its next glutMainLoopEvent.
  bool Toggle();
  // Once a pass: fits the window to a screen that changed size while it covers it.
  void Follow();

 private:
  struct Area {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Area&) const = default;
  };
  Area Measure(Window window) const;

  Display* display_;
  Window window_;
  Window root_;
  bool covering_ = false;  // the window covers the screen by itself (no window manager)
  Area covered_;           // the screen's area it was last fitted to, while covering_
  Area before_;            // where the window stood before, while covering_
};

}  // namespace console
