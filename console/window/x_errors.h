// How the window answers X errors: a frame that could not be shown is survived, the rest ends
// the program.
#pragma once

#include <X11/Xlib.h>

namespace console {

// Installs the display's error handlers, on the main thread. An error from a request that
// shows a frame (putting the picture into the window: core images, MIT-SHM, GLX) is only
// noted: while the window changes size the server may refuse a picture sized for a moment
// ago, and the next frame, drawn whole, repairs it. Any other X error, and a lost connection
// to the display, end the program through `end` with status 1, after one line on stderr.
// `end` must not return.
void HandleXErrors(Display* display, void (*end)(int status));

// Whether a frame failed to show since the last call.
bool TakePresentFailure();

}  // namespace console
