// The Windows host: the game's thread on one side, the window's message loop on the other.
#include "win32_window.h"

#include <cstdio>
#include <optional>
#include <string>

#include "console/diagnostics.h"
#include "monitor_dpi.h"

namespace console {

namespace {

// The game's thread published a frame, or what a reader is given.
constexpr UINT kFrameMessage = WM_APP + 1;
constexpr DWORD kWindowedStyle = WS_OVERLAPPEDWINDOW;

Win32Window* open = nullptr;  // window procedures carry no context

// Every way out of the process goes through here, from whichever thread: at once, whatever
// the other thread is doing, with nothing torn down under it.
[[noreturn]] void EndProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));  // not reached
}

KeyMessage KeyMessageOf(const MSG& message, wchar_t typed) {
  const auto bits = static_cast<std::uint32_t>(message.lParam);
  KeyMessage key;
  key.virtualKey = static_cast<unsigned>(message.wParam);
  key.scan = static_cast<int>((bits >> 16) & 0xff);
  key.extended = (bits >> 24) & 1;
  key.alt = (bits >> 29) & 1;
  key.repeat = (bits >> 30) & 1;
  key.ctrl = GetKeyState(VK_CONTROL) < 0;
  key.typed = typed;
  return key;
}

}  // namespace

void RunInWin32Window(std::function<void(Console&)> game, const Win32Identity& identity) {
  std::unique_ptr<Win32Window> window = Win32Window::Open(identity);
  // Ended here rather than returned from: Wine was seen to hang in the C runtime's exit after
  // a failed window, and nothing is left to tidy up.
  if (!window) EndProcess(1);
  window->Run(std::move(game));
}

Win32Window::Win32Window()
    : frames_([this] { PostMessageW(window_, kFrameMessage, 0, 0); }),
      readings_([this] { PostMessageW(window_, kFrameMessage, 0, 0); }) {}

Win32Window::~Win32Window() { open = nullptr; }

std::unique_ptr<Win32Window> Win32Window::Open(const Win32Identity& identity) {
  EnablePerMonitorDpi();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = &Procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = identity.className;
  if (identity.iconResource != 0) {
    const LPCWSTR icon = MAKEINTRESOURCEW(identity.iconResource);
    windowClass.hIcon = static_cast<HICON>(
        LoadImageW(instance, icon, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    windowClass.hIconSm =
        static_cast<HICON>(LoadImageW(instance, icon, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                      GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  }
  if (RegisterClassExW(&windowClass) == 0) {
    ReportFailure("cannot register the window class (error " + std::to_string(GetLastError()) +
                  ")");
    return nullptr;
  }
  std::unique_ptr<Win32Window> self(new Win32Window());
  open = self.get();
  if (!self->screen_.Ready()) {
    ReportFailure("cannot make the screen's bitmap");
    return nullptr;
  }
  // Made hidden at the default place, to learn which monitor it is on and that monitor's DPI.
  const HWND window = CreateWindowExW(0, identity.className, L"Untitled", kWindowedStyle,
                                      CW_USEDEFAULT, CW_USEDEFAULT, kScreenWidth, kScreenHeight,
                                      nullptr, nullptr, instance, nullptr);
  if (window == nullptr) {
    ReportFailure("cannot open a window (error " + std::to_string(GetLastError()) + ")");
    return nullptr;
  }
  self->window_ = window;
  self->reader_ = std::make_unique<MsaaReader>(window);
  const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
  const UINT dpi = DpiOf(window);
  const int scale = OpeningScale(monitor, kWindowedStyle, dpi);
  const SIZE framed = FramedSize(kScreenWidth * scale, kScreenHeight * scale, kWindowedStyle, dpi);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);
  const Area placed = Centred(WorkAreaOf(info), framed.cx, framed.cy);
  SetWindowPos(window, nullptr, placed.left, placed.top, placed.Width(), placed.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
  return self;
}

void Win32Window::Run(std::function<void(Console&)> game) {
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  StartGame(std::move(game));
  // Blocks until a message comes: nothing happens, and nothing is spent, while the screen
  // stands still and no key is pressed.
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) Close();  // WM_QUIT
    if (got < 0) EndProcess(1);
    switch (message.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
      case WM_KEYUP:
      case WM_SYSKEYUP:
        if (message.hwnd == window_) {
          OnKey(message);
          continue;
        }
        break;
      default:
        break;
    }
    DispatchMessageW(&message);
  }
}

void Win32Window::OnKey(MSG& message) {
  const bool system = message.message == WM_SYSKEYDOWN || message.message == WM_SYSKEYUP;
  if (message.message == WM_KEYUP || message.message == WM_SYSKEYUP) {
    keyboard_.Up(KeyMessageOf(message, 0));
    if (system) DispatchMessageW(&message);  // Windows' own use of Alt and F10
    return;
  }
  // The character the press types, as the layout makes it: TranslateMessage posts it at once,
  // so it is taken off the queue here and goes with its press.
  TranslateMessage(&message);
  wchar_t typed = 0;
  bool systemMenu = false;  // Alt+Space: the system menu, which Windows opens itself
  MSG character{};
  while (PeekMessageW(&character, window_, WM_CHAR, WM_DEADCHAR, PM_REMOVE) ||
         PeekMessageW(&character, window_, WM_SYSCHAR, WM_SYSDEADCHAR, PM_REMOVE)) {
    const bool dead = character.message == WM_DEADCHAR || character.message == WM_SYSDEADCHAR;
    if (!dead) typed = static_cast<wchar_t>(character.wParam);
    if (character.message == WM_SYSCHAR && character.wParam == L' ') systemMenu = true;
  }
  switch (keyboard_.Down(KeyMessageOf(message, typed))) {
    case KeyMeaning::Kind::kBreak:
      Close();
    case KeyMeaning::Kind::kFullScreen:
      ToggleFullScreen();
      return;  // not to Windows, which would beep at an Alt+Enter it has no menu for
    default:
      break;
  }
  if (!system) return;
  // Alt+F4 and Alt+Space are Windows' own: its default handling closes the window or opens
  // the system menu.
  DispatchMessageW(&message);
  if (systemMenu) DefWindowProcW(window_, WM_SYSCHAR, L' ', message.lParam);
}

LRESULT CALLBACK Win32Window::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (open == nullptr || open->window_ != window) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return open->Handle(message, wParam, lParam);
}

LRESULT Win32Window::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:  // the close button, Alt+F4, the system menu's Close, the task bar's
    case WM_DESTROY:
    case WM_ENDSESSION:
      Close();
    case WM_SYSCOMMAND:
      // Alt (or F10) pressed and let go alone would enter the menu bar's keyboard mode, which
      // takes the keys away from the game until another key; the game has no menu bar.
      if ((wParam & 0xfff0) == SC_KEYMENU && lParam == 0) return 0;
      break;
    case WM_SETFOCUS:
      reader_->OnFocus(true);
      return 0;
    case WM_KILLFOCUS:
      keyboard_.ReleaseAll();
      reader_->OnFocus(false);
      return 0;
    case WM_SIZE:
      // Also what full screen, a DPI change and a display change come down to.
      PlacePicture();
      return 0;
    case WM_SETTINGCHANGE:
      reader_->OnSettingChange(wParam);
      break;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel, bars included: no flash of the class brush
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC target = BeginPaint(window_, &paint);
      RECT client;
      GetClientRect(window_, &client);
      screen_.Paint(target, client.right, client.bottom, paint.rcPaint);
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_DPICHANGED:
      // Moved to a monitor of another scale: the size Windows suggests keeps the window as
      // large on it as it looked before.
      if (!fullScreen_) {
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    case WM_DISPLAYCHANGE:
      // A monitor unplugged or its settings changed: full screen covers the monitor the window
      // is now on; a framed window keeps its size and refits the picture (WM_SIZE).
      if (fullScreen_) CoverMonitor();
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case kFrameMessage:
      // The frame first: a reader's news is about the screen the player sees by then.
      TakeFrame();
      TakeReading();
      return 0;
    case WM_GETOBJECT: {
      bool handled = false;
      const LRESULT object = reader_->OnGetObject(wParam, lParam, &handled);
      if (handled) return object;
      break;
    }
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void Win32Window::TakeFrame() {
  const FrameHandover::Taken taken = frames_.Take(page_);
  if (taken.version == 0) return;
  const GdiScreen::Changed changed = screen_.Update(page_, taken.changed);
  if (changed.count > 0 && !IsIconic(window_)) {
    RECT client;
    GetClientRect(window_, &client);
    if (const HDC target = GetDC(window_)) {
      for (int i = 0; i < changed.count; ++i) {
        screen_.PaintRows(target, client.right, client.bottom, changed.spans[i]);
      }
      ReleaseDC(window_, target);
    }
    GdiFlush();
  }
  frames_.MarkShown(taken.version);
}

void Win32Window::TakeReading() {
  if (std::optional<ReadingHandover::Taken> taken = readings_.Take()) {
    reader_->Update(taken->state, taken->news);
  }
}

void Win32Window::PlacePicture() {
  RECT client;
  if (GetClientRect(window_, &client)) reader_->SetPicture(FitScreen(client.right, client.bottom));
}

void Win32Window::ToggleFullScreen() {
  if (!fullScreen_) {
    windowed_.length = sizeof windowed_;
    GetWindowPlacement(window_, &windowed_);
    fullScreen_ = true;
    SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    CoverMonitor();
    return;
  }
  fullScreen_ = false;
  SetWindowLongPtrW(window_, GWL_STYLE, kWindowedStyle | WS_VISIBLE);
  SetWindowPlacement(window_, &windowed_);
  SetWindowPos(window_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  KeepWhole();
  InvalidateRect(window_, nullptr, FALSE);
}

void Win32Window::KeepWhole() {
  // The display mode may have shrunk while the window covered it (another game, or Display
  // settings): the old place can be off the screen now.
  if (IsZoomed(window_) || IsIconic(window_)) return;
  const HMONITOR monitor = MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  RECT now{};
  if (!GetMonitorInfoW(monitor, &info) || !GetWindowRect(window_, &now)) return;
  const UINT dpi = DpiOf(window_);
  const int scale = OpeningScale(monitor, kWindowedStyle, dpi);
  const SIZE opening = FramedSize(kScreenWidth * scale, kScreenHeight * scale, kWindowedStyle, dpi);
  const Area before{now.left, now.top, now.right, now.bottom};
  const Area placed = Returned(before, WorkAreaOf(info), opening.cx, opening.cy);
  if (placed == before) return;
  SetWindowPos(window_, nullptr, placed.left, placed.top, placed.Width(), placed.Height(),
               SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

void Win32Window::CoverMonitor() {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &info)) return;
  const RECT& area = info.rcMonitor;
  SetWindowPos(window_, HWND_TOP, area.left, area.top, area.right - area.left,
               area.bottom - area.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  InvalidateRect(window_, nullptr, FALSE);
}

void Win32Window::Close() { EndProcess(0); }

void Win32Window::ShowFrame(const Page& page, TextRows changed, bool waitUntilShown) {
  frames_.Publish(page, changed, waitUntilShown);
}

void Win32Window::ShowReading(const ReaderState& state, const ReaderNews& news) {
  readings_.Post(state, news);
}

void Win32Window::Exit(int status) { EndProcess(status); }

}  // namespace console
