// Speaks the reader's news as UI Automation notifications, from a small child window of its own.
#pragma once

#include <windows.h>

// COM's declarations, which WIN32_LEAN_AND_MEAN leaves out of windows.h.
#include <ole2.h>

#include <string>
#include <vector>

#include "console/reader_state.h"

namespace console {

// UI Automation's entry points, found at run time in UIAutomationCore.dll so that the program
// imports only DLLs every Windows has. UiaRaiseNotificationEvent exists from Windows 10 1709
// on; without it nothing here is used. A test may put a fake in `raiseNotification`.
struct UiaEntryPoints {
  // The provider is an IRawElementProviderSimple; the enums are passed as their numbers.
  using RaiseNotification = HRESULT(WINAPI*)(IUnknown* provider, int kind, int processing,
                                             BSTR text, BSTR activityId);
  using ReturnRawElementProvider = LRESULT(WINAPI*)(HWND, WPARAM, LPARAM, IUnknown* provider);
  using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IUnknown** provider);

  RaiseNotification raiseNotification = nullptr;
  ReturnRawElementProvider returnRawElementProvider = nullptr;
  HostProviderFromHwnd hostProviderFromHwnd = nullptr;

  // Loads the DLL (once per process) and looks the three up; any may come back null.
  static UiaEntryPoints Load();
};

// UI Automation's NotificationKind and NotificationProcessing values used here.
enum UiaNotificationKind { kUiaNotificationOther = 4 };
enum UiaNotificationProcessing {
  kUiaImportantAll = 0,
  kUiaImportantMostRecent = 1,
  kUiaMostRecent = 3,
};

struct UiaNotification {
  int kind = kUiaNotificationOther;
  int processing = kUiaImportantAll;
  std::string text;
  const char* activityId = "";

  friend bool operator==(const UiaNotification&, const UiaNotification&) = default;
};

// What a state's news is said as, in order: a new screen whole (a newer screen replaces one
// not yet spoken), then the final message (never dropped), then the time left when it is due
// (only the newest matters, and it waits for what is being said).
std::vector<UiaNotification> NotificationsFor(const ReaderState& state, const ReaderNews& news);

// The child window and its provider. The game's window itself must carry no UI Automation
// provider: NVDA stops listening to a window's MSAA events once it has one. Window's thread
// only.
class UiaAnnouncer {
 public:
  // Nothing is made until the first Announce.
  UiaAnnouncer(HWND parent, const UiaEntryPoints& entryPoints);
  ~UiaAnnouncer();
  UiaAnnouncer(const UiaAnnouncer&) = delete;
  UiaAnnouncer& operator=(const UiaAnnouncer&) = delete;

  // Whether notifications can be raised at all (Windows 10 1709 and later, or a test's fake).
  bool Available() const { return entryPoints_.raiseNotification != nullptr; }

  // Raises NotificationsFor(state, news); returns whether any was raised.
  bool Announce(const ReaderState& state, const ReaderNews& news);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool MakeWindow();

  HWND parent_;
  UiaEntryPoints entryPoints_;
  HWND window_ = nullptr;
  IUnknown* provider_ = nullptr;  // the child window's IRawElementProviderSimple
};

}  // namespace console
