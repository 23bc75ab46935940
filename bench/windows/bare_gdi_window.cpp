// The Windows benchmark's reference: a bare Win32 window titled "Untitled" that draws a
// 640 x 480 bitmap with GDI 30 times a second and does nothing else. What any window showing
// the game's screen must at least cost, measured beside the game in the same Wine.
#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr int kWidth = 640, kHeight = 480;
std::uint8_t* bits = nullptr;
HDC memory = nullptr;
int frame = 0;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
    case WM_DESTROY:
      ExitProcess(0);
    case WM_TIMER: {
      // A changing picture, so every frame is new pixels, as a game's would be.
      std::memset(bits, 0, kWidth * kHeight);
      std::memset(bits + (frame++ % kHeight) * kWidth, 7, kWidth);
      const HDC target = GetDC(window);
      BitBlt(target, 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY);
      ReleaseDC(window, target);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int main() {
  timeBeginPeriod(1);
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[16];
  } info{};
  info.header = {sizeof info.header, kWidth, -kHeight, 1, 8, BI_RGB, 0, 0, 0, 16, 0};
  info.colours[7] = {170, 170, 170, 0};
  void* pixels = nullptr;
  memory = CreateCompatibleDC(nullptr);
  SelectObject(memory, CreateDIBSection(memory, reinterpret_cast<BITMAPINFO*>(&info),
                                        DIB_RGB_COLORS, &pixels, nullptr, 0));
  bits = static_cast<std::uint8_t*>(pixels);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"BareWindow";
  RegisterClassW(&windowClass);
  RECT rect{0, 0, kWidth, kHeight};
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  const HWND window = CreateWindowW(L"BareWindow", L"Untitled", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    CW_USEDEFAULT, CW_USEDEFAULT, rect.right - rect.left,
                                    rect.bottom - rect.top, nullptr, nullptr,
                                    windowClass.hInstance, nullptr);
  SetTimer(window, 1, 33, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
