// The console's Windows window (Win32 and GDI) and the entry point that runs a game in it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "console/frame_handover.h"
#include "console/reading_handover.h"
#include "console/threaded_host.h"
#include "gdi_screen.h"
#include "msaa_reader.h"
#include "win32_keys.h"

namespace console {

class Console;

// How Windows knows the game's window: its window class and the icon in the program's
// resources (the task bar's, the title bar's and Alt+Tab's).
struct Win32Identity {
  const wchar_t* className = L"Console";
  int iconResource = 0;  // 0: Windows' default icon
};

// Opens the window, runs `game` on a thread of its own with a Console on the window, and runs
// the window on the calling thread. Does not return while the game runs: the process ends with
// status 0 when the game returns, ends through EndProgram, or the window is closed (close
// button, Alt+F4, the system menu's Close or Ctrl+Break). When no window can be opened it
// says why on stderr and ends the process with status 1.
[[noreturn]] void RunInWin32Window(std::function<void(Console&)> game,
                                   const Win32Identity& identity);

// One window titled "Untitled", opened centred at the largest whole-number scale the monitor's
// work area holds. The game's thread makes the Host calls; everything Win32 and GDI happens on
// the window's thread.
class Win32Window final : public ThreadedHost {
 public:
  static std::unique_ptr<Win32Window> Open(const Win32Identity& identity);
  ~Win32Window() override;

  [[noreturn]] void Run(std::function<void(Console&)> game);

  // --- Host, for the game's thread ---
  void ShowFrame(const Page& page, TextRows changed, bool waitUntilShown) override;
  bool Reads() const override { return true; }
  void ShowReading(const ReaderState& state, const ReaderNews& news) override;
  [[noreturn]] void Exit(int status) override;

 private:
  Win32Window();
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // A key message off the thread's queue, before any dispatching.
  void OnKey(MSG& message);
  void TakeFrame();
  void TakeReading();
  // The picture's place in the client area, for the reader's caret.
  void PlacePicture();
  void ToggleFullScreen();
  void CoverMonitor();
  // A framed window not whole in its monitor's work area comes back whole, centred in it.
  void KeepWhole();
  [[noreturn]] void Close();

  FrameHandover frames_;      // woken by a posted message
  ReadingHandover readings_;  // woken by the same message
  // --- window's thread only ---
  HWND window_ = nullptr;
  Win32Keyboard keyboard_{keys_};
  GdiScreen screen_;
  Page page_{};  // the newest frame taken from the game's thread
  bool fullScreen_ = false;
  WINDOWPLACEMENT windowed_{};          // where the window stood before full screen
  std::unique_ptr<MsaaReader> reader_;  // what screen readers are given
};

}  // namespace console
