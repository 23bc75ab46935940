// The window's X error handlers: errors from showing a frame noted, every other one fatal.
#include "x_errors.h"

#include <X11/Xproto.h>

#include <cstdio>

namespace console {

namespace {

// Xlib's handlers carry no context. Set once before the window's loop starts; main thread only.
void (*endProgram)(int) = nullptr;  // never returns
int shmRequest = -1;                // the extensions' major opcodes, -1 where the server has none
int glxRequest = -1;
bool presentFailed = false;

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
  std::fprintf(stderr, "gravenhold: X error: %s (request %d.%d)\n", text, error->request_code,
               error->minor_code);
  endProgram(1);
  return 0;
}

int OnLostDisplay(Display*) {
  std::fputs("gravenhold: lost the connection to the X display\n", stderr);
  endProgram(1);
  return 0;
}

int MajorOpcode(Display* display, const char* extension) {
  int major = 0, firstEvent = 0, firstError = 0;
  return XQueryExtension(display, extension, &major, &firstEvent, &firstError) ? major : -1;
}

}  // namespace

void HandleXErrors(Display* display, void (*end)(int status)) {
  endProgram = end;
  shmRequest = MajorOpcode(display, "MIT-SHM");
  glxRequest = MajorOpcode(display, "GLX");
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnLostDisplay);
}

bool TakePresentFailure() {
  const bool failed = presentFailed;
  presentFailed = false;
  return failed;
}

}  // namespace console
