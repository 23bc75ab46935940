// DPI awareness and sizes, with the newer calls looked up at run time: each exists only from
// some Windows 10 release on, and the program also runs where they are missing.
#include "monitor_dpi.h"

#include "console/page.h"

namespace console {

namespace {

template <typename Function>
Function UserCall(const char* name) {
  const HMODULE user = GetModuleHandleW(L"user32.dll");
  return user == nullptr
             ? nullptr
             : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user, name)));
}

// Not in every SDK's headers.
const DPI_AWARENESS_CONTEXT kPerMonitorV2 = reinterpret_cast<DPI_AWARENESS_CONTEXT>(-4);
const DPI_AWARENESS_CONTEXT kPerMonitor = reinterpret_cast<DPI_AWARENESS_CONTEXT>(-3);

}  // namespace

void EnablePerMonitorDpi() {
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  if (const auto set = UserCall<SetContext>("SetProcessDpiAwarenessContext")) {
    if (set(kPerMonitorV2) || set(kPerMonitor)) return;
    // Already set, by the manifest: that stands.
    if (GetLastError() == ERROR_ACCESS_DENIED) return;
  }
  SetProcessDPIAware();
}

UINT DpiOf(HWND window) {
  using GetDpi = UINT(WINAPI*)(HWND);
  if (const auto get = UserCall<GetDpi>("GetDpiForWindow")) {
    if (const UINT dpi = get(window); dpi != 0) return dpi;
  }
  const HDC screen = GetDC(window);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(window, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

SIZE FramedSize(int clientWidth, int clientHeight, DWORD style, UINT dpi) {
  RECT rect{0, 0, clientWidth, clientHeight};
  using Adjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  const auto adjust = UserCall<Adjust>("AdjustWindowRectExForDpi");
  if (adjust == nullptr || !adjust(&rect, style, FALSE, 0, dpi)) {
    AdjustWindowRectEx(&rect, style, FALSE, 0);
  }
  return {rect.right - rect.left, rect.bottom - rect.top};
}

int OpeningScale(HMONITOR monitor, DWORD style, UINT dpi) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return 1;
  // The frame is the same width at any client size.
  const SIZE framed = FramedSize(kScreenWidth, kScreenHeight, style, dpi);
  return LargestScale(WorkAreaOf(info), framed.cx - kScreenWidth, framed.cy - kScreenHeight);
}

Area WorkAreaOf(const MONITORINFO& info) {
  return {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

}  // namespace console
