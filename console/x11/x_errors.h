// How the window answers X errors and its own destruction: a frame that could not be shown is
// survived, a window taken away ends the game like a close, the rest ends the program.
#pragma once

#include <X11/Xlib.h>

namespace console {

// Installs the display's error handlers for `window`, on the main thread. An error from a
// request that shows a frame (putting the picture into the window: core images, MIT-SHM, GLX)
// is only noted: while the window changes size the server may refuse a picture sized for a
// moment ago, and the next frame, drawn whole, repairs it. The window destroyed by another
// program ends the program through `end` with status 0, as closing it does. Any other X error, and
// a lost connection to the display, end it through `end` with status 1, after one line on stderr.
// `end` must not return.
void HandleXErrors(Display* display, Window window, void (*end)(int status));

// Whether a frame failed to show since the last call.
bool TakePresentFailure();

}  // namespace console
