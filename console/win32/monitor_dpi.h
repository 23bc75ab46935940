// Per-monitor DPI for the Windows window: awareness, a window's scale and its opening size.
#pragma once

#include <windows.h>

#include "window_placement.h"

namespace console {

// Asks Windows for pixels as they are on each monitor (per-monitor v2, else per-monitor,
// else system DPI on older Windows), so nothing is blurred by Windows' own scaling. The
// program's manifest says the same; this covers a program started without it.
void EnablePerMonitorDpi();

// The DPI of the monitor the window is on (96 at 100 %).
UINT DpiOf(HWND window);

// The window rectangle, frame included, for a client area of the given size at `dpi`.
SIZE FramedSize(int clientWidth, int clientHeight, DWORD style, UINT dpi);

// The opening scale for a window of `style` on `monitor`: the largest whole number whose
// framed window fits the monitor's work area (2 x on a 1920 x 1080 screen at 100 %), at
// least 1.
int OpeningScale(HMONITOR monitor, DWORD style, UINT dpi);

Area WorkAreaOf(const MONITORINFO& info);

}  // namespace console
