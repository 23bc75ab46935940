// The window host: the game's thread on one side, freeglut's window loop on the main thread.
#include "glut_window.h"

// GLEW must come before every other GL header.
// clang-format off
#include <GL/glew.h>
#include <GL/glxew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
// clang-format on
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <system_error>

#include "atk_reader.h"
#include "console/diagnostics.h"
#include "console/opening_scale.h"
#include "desktop_hints.h"
#include "full_screen.h"
#include "screen_view.h"
#include "x11_keys.h"
#include "x_errors.h"

namespace console {

namespace {

constexpr char kTitle[] = "Untitled";
constexpr int kFirstFrameWaitMs = 250;
// The frame a window manager puts around the window is known only once the window is mapped:
// room is left for a title bar and borders as most window managers draw them.
constexpr int kFrameAllowanceWidth = 16;
constexpr int kFrameAllowanceHeight = 48;
// After the window changes size, it is drawn whole once more when no further change has come
// for this long. Under a window manager (leaving full screen, above all) a resize can be
// followed by work of the window manager's or the server's, and Mesa's software renderer
// may still hold a buffer of the old size for a drawing made at once: the window would then
// stand black, and a still screen sends no frame to repair it.
constexpr std::int64_t kResizeSettleNs = 150'000'000;

// Every way out of the process goes through here. Never exit(): freeglut's atexit clean-up
// would tear the window down under the game's thread, and can hang doing so.
[[noreturn]] void EndProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

void OnGlutError(const char* format, va_list arguments) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  ReportFailure(std::string("freeglut: ") + text);
  EndProcess(1);
}

int WakeDescriptor() {
  const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  return fd;
}

// A rectangle of the window to copy, cut to the buffer a frame is drawn in: the server
// refuses a copy reaching past it.
WindowArea Within(WindowArea area, int width, int height) {
  const int left = std::max(area.x, 0), bottom = std::max(area.y, 0);
  const int right = std::min(area.x + area.width, width);
  const int top = std::min(area.y + area.height, height);
  return {left, bottom, right - left, top - bottom};
}

}  // namespace

GlutWindow* GlutWindow::open = nullptr;

int RunInWindow(std::function<void(Console&)> game, const WindowIdentity& identity,
                std::string* noDisplay) {
  std::unique_ptr<GlutWindow> window = GlutWindow::Open(identity, noDisplay);
  if (!window) return 1;
  window->Run(std::move(game));
}

std::unique_ptr<GlutWindow> GlutWindow::Open(const WindowIdentity& identity,
                                             std::string* noDisplay) {
  // Try the display first: freeglut reports a missing one through exit(1), with a message
  // of its own, from inside glutInit. The trial connection stays open until freeglut has its
  // own: a server whose last client leaves resets, and refuses connections meanwhile.
  Display* trial = XOpenDisplay(nullptr);
  if (trial == nullptr) {
    const char* name = XDisplayName(nullptr);
    std::string reason = name == nullptr || *name == '\0'
                             ? "cannot open the X display (DISPLAY is not set)"
                             : "cannot open the X display \"" + std::string(name) + "\"";
    if (noDisplay != nullptr) {
      *noDisplay = std::move(reason);
    } else {
      ReportFailure(reason);
    }
    return nullptr;
  }
  glutInitErrorFunc(OnGlutError);
  int argc = 1;
  std::string program = ProgramName();
  char* argv[] = {program.data(), nullptr};
  const bool managed = WindowManagerRunning(trial);
  const WorkArea work = WorkAreaOf(trial, managed);
  glutInit(&argc, argv);
  XCloseDisplay(trial);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
  // Without a window manager, at (0,0): freeglut would map it at (-1,-1), its top row and
  // left column off the screen, and leaving full screen would put it back there. A window
  // manager places the window where it puts new ones: a position given here would reach it
  // as the user's choice (USPosition) and pin the window to the corner.
  if (!managed) glutInitWindowPosition(0, 0);
  // The largest whole-number scale whose window, framed, fits the work area.
  const int scale =
      managed ? LargestScale(work.width, work.height, kFrameAllowanceWidth, kFrameAllowanceHeight)
              : LargestScale(work.width, work.height, 0, 0);
  const int width = kScreenWidth * scale, height = kScreenHeight * scale;
  glutInitWindowSize(width, height);
  const int windowId = glutCreateWindow(kTitle);
  SetIdentity(identity, managed);
  // GLEW needs the window's context: before it exists glewInit fails.
  const GLenum glew = glewInit();
  if (glew != GLEW_OK) {
    ReportFailure(std::string("cannot use OpenGL: ") +
                  reinterpret_cast<const char*>(glewGetErrorString(glew)));
    return nullptr;
  }
  // The screen is one 640 x 480 texture: its sides are not powers of two.
  if (!GLEW_VERSION_2_0 && !GLEW_ARB_texture_non_power_of_two) {
    ReportFailure(std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
                  " cannot hold the screen (2.0 needed)");
    return nullptr;
  }
  return std::unique_ptr<GlutWindow>(new GlutWindow(windowId, width, height));
}

GlutWindow::GlutWindow(int windowId, int width, int height)
    : wakeFd_(WakeDescriptor()),
      frames_([this] {
        const std::uint64_t one = 1;
        // Cannot fail short of a counter overflow, which 2^64 wakes would take.
        [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
      }),
      reader_(std::make_unique<AtkReader>(kTitle)),
      windowId_(windowId),
      display_(glXGetCurrentDisplay()),
      copySubBuffer_(GLXEW_MESA_copy_sub_buffer),
      view_(std::make_unique<ScreenView>()),
      keyboard_(
          std::make_unique<X11Keyboard>(display_, glXGetCurrentDrawable(), keys_, reader_.get())),
      fullScreen_(std::make_unique<FullScreen>(display_, glXGetCurrentDrawable())),
      swappedWidth_(width),
      swappedHeight_(height),
      viewWidth_(width),
      viewHeight_(height),
      bufferWidth_(width),
      bufferHeight_(height) {
  open = this;
  HandleXErrors(display_, glXGetCurrentDrawable(), EndProcess);
  glutSetWindow(windowId_);
  glutDisplayFunc(OnDisplay);
  glutReshapeFunc(OnReshape);
  // The close button (WM_DELETE_WINDOW) ends the game at once, whatever its thread is doing.
  glutCloseFunc(Close);
}

GlutWindow::~GlutWindow() {
  open = nullptr;
  close(wakeFd_);
}

void GlutWindow::Run(std::function<void(Console&)> game) {
  StartGame(std::move(game));
  // The window is up but not yet drawn, and the first drawing is the slow one (the renderer
  // prepares itself). The game's first frame comes within milliseconds: wait for it, a
  // little while at most, so that the first picture drawn is the game's and not black.
  pollfd firstFrame{wakeFd_, POLLIN, 0};
  poll(&firstFrame, 1, kFirstFrameWaitMs);
  for (;;) {
    if (!Pass()) WaitForWork();
  }
}

bool GlutWindow::Pass() {
  glutMainLoopEvent();
  if (settleRedrawAt_ != 0 && SteadyNanoseconds() >= settleRedrawAt_) {
    settleRedrawAt_ = 0;
    redraw_ = true;
  }
  const X11Keyboard::Requests requests = keyboard_->Deliver();
  if (requests.close) Close();
  // freeglut carries a full-screen change out at the next glutMainLoopEvent, and two toggles
  // before that would count as one: one step per pass.
  fullScreenSteps_ += requests.fullScreenSteps;
  bool stepping = false;
  if (fullScreenSteps_ > 0) {
    stepping = fullScreen_->Toggle() || fullScreenSteps_ > 1;
    --fullScreenSteps_;
  }
  fullScreen_->Follow();
  // Emptied before the frame is taken: a frame published after it wakes the next poll.
  std::uint64_t wakes = 0;
  [[maybe_unused]] const ssize_t got = read(wakeFd_, &wakes, sizeof wakes);
  const FrameHandover::Taken taken = frames_.Take(page_);
  ChangedRows sent;
  if (taken.version != 0) sent = view_->Upload(page_, taken.changed);
  NoteFailedPresent();
  // Rows are copied only out of a buffer the size the view is drawn for: while a resize is
  // under way the window may already have another size than the last reshape said.
  const bool sameSize = viewWidth_ == bufferWidth_ && viewHeight_ == bufferHeight_;
  if (redraw_ || (taken.version != 0 && (!copySubBuffer_ || !sameSize))) {
    if (resized_) {
      // Mesa's software renderer notices a new window size only at a swap: without this one
      // the redraw would go to a back buffer of the old size. It shows the old frame for
      // the moment until the next swap.
      glutSwapBuffers();
      resized_ = false;
    }
    view_->DrawAll();
    glutSwapBuffers();
    swappedWidth_ = glutGet(GLUT_WINDOW_WIDTH);
    swappedHeight_ = glutGet(GLUT_WINDOW_HEIGHT);
    redraw_ = false;
    MeasureBuffer();
  } else if (taken.version != 0) {
    // Only the changed rows, drawn afresh and copied to the window: on a software renderer,
    // drawing and sending the whole window would cost more than everything else together.
    // Correct whatever a swap leaves in the back buffer, since only fresh pixels are copied.
    // Every span is drawn before the first is copied, so that the copies, one write each
    // into the window, follow each other at once and the frame appears as one.
    std::array<WindowArea, ChangedRows::kMost> areas{};
    for (int i = 0; i < sent.count; ++i) areas[i] = view_->DrawRows(sent.spans[i]);
    for (int i = 0; i < sent.count; ++i) {
      areas[i] = Within(areas[i], bufferWidth_, bufferHeight_);
      if (!areas[i].empty()) {
        glXCopySubBufferMESA(display_, glXGetCurrentDrawable(), areas[i].x, areas[i].y,
                             areas[i].width, areas[i].height);
      }
    }
  }
  NoteFailedPresent();
  if (taken.version != 0) frames_.MarkShown(taken.version);
  return stepping || keyboard_->HasCaptured();
}

void GlutWindow::NoteFailedPresent() {
  // The server reports a refused copy or swap a little later, when Xlib next reads from it.
  // What the window shows may then be anything: the next frame is drawn whole, after a swap
  // that gives the renderer the window's size as it is now.
  if (TakePresentFailure()) {
    redraw_ = true;
    resized_ = true;
  }
}

void GlutWindow::MeasureBuffer() {
  // The size the renderer found at the swap, as near as the server can say: the window may
  // have changed since the last reshape, and its news is still on the way.
  Window root = None;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  if (XGetGeometry(display_, glXGetCurrentDrawable(), &root, &x, &y, &width, &height, &border,
                   &depth)) {
    bufferWidth_ = static_cast<int>(width);
    bufferHeight_ = static_cast<int>(height);
  }
}

void GlutWindow::WaitForWork() {
  // Nothing to do until the X server or the game's thread says something: no timer at all,
  // so a screen standing still costs nothing. Events Xlib has already read would not wake
  // the poll, so they are checked first; the check itself may take key events in.
  XFlush(display_);
  if (XEventsQueued(display_, QueuedAlready) > 0 || keyboard_->HasCaptured()) return;
  pollfd waits[] = {{ConnectionNumber(display_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  int timeoutMs = -1;
  if (settleRedrawAt_ != 0) {
    const std::int64_t left = settleRedrawAt_ - SteadyNanoseconds();
    timeoutMs = left > 0 ? static_cast<int>(left / 1'000'000) + 1 : 0;
  }
  poll(waits, 2, timeoutMs);
}

void GlutWindow::Close() { EndProcess(0); }

void GlutWindow::OnDisplay() { open->redraw_ = true; }

void GlutWindow::OnReshape(int width, int height) {
  open->view_->Resize(width, height);
  open->viewWidth_ = width;
  open->viewHeight_ = height;
  // The first reshape reports the size the window was made with: no swap needed for that.
  open->resized_ = width != open->swappedWidth_ || height != open->swappedHeight_;
  if (open->resized_) open->settleRedrawAt_ = open->SteadyNanoseconds() + kResizeSettleNs;
  open->redraw_ = true;
}

void GlutWindow::ShowFrame(const Page& page, TextRows changed, bool waitUntilShown) {
  frames_.Publish(page, changed, waitUntilShown);
}

void GlutWindow::ShowReading(const ReaderState& state, const ReaderNews& news) {
  reader_->Update(state, news);
}

void GlutWindow::Exit(int status) { EndProcess(status); }

}  // namespace console
