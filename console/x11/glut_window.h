// The console's real window (freeglut, OpenGL and GLEW on X11) and the entry point that runs a
// game in it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "console/frame_handover.h"
#include "console/threaded_host.h"
#include "window_identity.h"

struct _XDisplay;

namespace console {

class AtkReader;
class Console;
class FullScreen;
class ScreenView;
class X11Keyboard;

// Opens the window, runs `game` on a thread of its own with a Console on the window, and runs
// the window on the calling thread (which must be the main thread). Does not return while the
// game runs: the process ends with status 0 when the game returns, ends through EndProgram, or
// the window is closed (close button, Ctrl+Break, or destroyed by another program). Returns
// non-zero, after one line on stderr, only when no window could be opened; when that is because no
// X display could be opened and `noDisplay` is given, the reason goes there instead ("cannot
// open the X display ..."), for the caller to say if it finds no other way to play. `identity` is
// how the desktop knows the window.
int RunInWindow(std::function<void(Console&)> game, const WindowIdentity& identity = {},
                std::string* noDisplay = nullptr);

// One window titled "Untitled", at the largest whole-number scale of 640 x 480 whose framed
// window fits the work area: where the window manager puts new windows, or at the top left
// when there is none. The game's thread makes the Host calls; everything freeglut, GL and
// Xlib happens on the main thread in Run. A screen reader gets the screen through ATK
// (AtkReader), which stays idle unless the desktop has assistive technology on.
class GlutWindow final : public ThreadedHost {
 public:
  // Opens the window; on failure prints one line on stderr (or, without a display, puts the
  // reason in `noDisplay` when given) and returns null.
  static std::unique_ptr<GlutWindow> Open(const WindowIdentity& identity,
                                          std::string* noDisplay = nullptr);
  ~GlutWindow() override;

  // Starts the game's thread and runs the window until the process ends.
  [[noreturn]] void Run(std::function<void(Console&)> game);

  // --- Host, for the game's thread ---
  void ShowFrame(const Page& page, TextRows changed, bool waitUntilShown) override;
  bool Reads() const override { return true; }
  void ShowReading(const ReaderState& state, const ReaderNews& news) override;
  [[noreturn]] void Exit(int status) override;

 private:
  // `width` x `height`: the size the window was made with.
  GlutWindow(int windowId, int width, int height);
  // One pass of the window's loop: X events, keys, the newest frame; false when it may sleep.
  bool Pass();
  void WaitForWork();
  void NoteFailedPresent();
  void MeasureBuffer();
  [[noreturn]] static void Close();

  // freeglut's callbacks carry no context: they reach the one window through `open`.
  static GlutWindow* open;
  static void OnDisplay();
  static void OnReshape(int width, int height);

  // Readable (an eventfd) while a published frame waits to be taken; the loop polls it.
  const int wakeFd_;
  FrameHandover frames_;
  // Thread-safe: fed by the game's thread, and by the main thread with keys and focus.
  std::unique_ptr<AtkReader> reader_;
  // --- main thread only ---
  int windowId_;
  _XDisplay* display_;
  // GLX_MESA_copy_sub_buffer: a new frame is shown by drawing and copying only its changed
  // rows. Without it every frame is drawn whole and swapped.
  bool copySubBuffer_;
  std::unique_ptr<ScreenView> view_;
  std::unique_ptr<X11Keyboard> keyboard_;
  std::unique_ptr<FullScreen> fullScreen_;
  Page page_{};           // the newest frame taken from the game's thread
  bool redraw_ = true;    // the window needs drawing whole (first frame, expose, resize)
  bool resized_ = false;  // the window changed size since it was last drawn whole
  int swappedWidth_;      // the window's size at the last swap
  int swappedHeight_;
  int viewWidth_;  // the window's size as the last reshape gave it
  int viewHeight_;
  int bufferWidth_;  // the server's size of the window just after the last swap
  int bufferHeight_;
  std::int64_t settleRedrawAt_ = 0;  // when to draw whole again after a resize; 0: no need
  int fullScreenSteps_ = 0;          // Alt+Enter presses not yet carried out
};

}  // namespace console
