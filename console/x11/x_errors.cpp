// The window's X error handlers (errors from showing a frame noted, every other one fatal) and
// its destruction by another program, taken as a close.
#include "x_errors.h"

#include <X11/Xlibint.h>
#include <X11/Xproto.h>
// Xlibint.h defines min and max as macros, which the C++ library headers below cannot take.
#undef min
#undef max

#include <string>

#include "console/diagnostics.h"

namespace console {

namespace {

// Xlib's handlers carry no context. Set once before the window's loop starts; main thread only.
void (*endProgram)(int) = nullptr;  // never returns
int shmRequest = -1;                // the extensions' major opcodes, -1 where the server has none
int glxRequest = -1;
Window ourWindow = None;
bool presentFailed = false;
using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
WireToEvent previousDestroy = nullptr;

bool ShowsFrame(const XErrorEvent& error) {
  const int request = error.request_code;
  return request == X_PutImage || request == X_CopyArea || request == shmRequest ||
         request == glxRequest;
}

int OnXError(Display* display, XErrorEvent* error) {
  if (ShowsFrame(*error)) {
    presentFailed = true;
    return 0;
  }
  char text[160];
  XGetErrorText(display, error->error_code, text, sizeof text);
  ReportFailure(std::string("X error: ") + text + " (request " +
                std::to_string(error->request_code) + "." + std::to_string(error->minor_code) +
                ")");
  endProgram(1);
  return 0;
}

int OnLostDisplay(Display*) {
  ReportFailure("lost the connection to the X display");
  endProgram(1);
  return 0;
}

// Another program destroyed the window (XDestroyWindow, as `xdotool windowclose` does); nothing
// else does, since the program ends without tearing its window down. Runs inside Xlib's
// reading of the connection, before freeglut sees the event: it ignores the destruction of its
// window and would go on without one, for ever where the screen stands still, or until the
// next drawing failed (BadDrawable). The server sends the event before any error for a request
// made after the destruction, so it is always seen first. Ending here is safe: the end never
// returns and touches no X state.
Bool OnDestroyNotify(Display* display, XEvent* event, xEvent* wire) {
  const Bool queued = previousDestroy(display, event, wire);
  if (event->xdestroywindow.window == ourWindow) endProgram(0);
  return queued;
}

int MajorOpcode(Display* display, const char* extension) {
  int major = 0, firstEvent = 0, firstError = 0;
  return XQueryExtension(display, extension, &major, &firstEvent, &firstError) ? major : -1;
}

}  // namespace

void HandleXErrors(Display* display, Window window, void (*end)(int status)) {
  endProgram = end;
  ourWindow = window;
  shmRequest = MajorOpcode(display, "MIT-SHM");
  glxRequest = MajorOpcode(display, "GLX");
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnLostDisplay);
  previousDestroy = XESetWireToEvent(display, DestroyNotify, OnDestroyNotify);
  // The window's own DestroyNotify comes with StructureNotify, which freeglut asks for on its
  // windows; asked for here too rather than relied on.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes)) {
    XSelectInput(display, window, attributes.your_event_mask | StructureNotifyMask);
  }
}

bool TakePresentFailure() {
  const bool failed = presentFailed;
  presentFailed = false;
  return failed;
}

}  // namespace console
