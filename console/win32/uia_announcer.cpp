// UI Automation notifications for the reader's news, raised from a small child window's provider.
#include "uia_announcer.h"

#include <oleauto.h>

#include <atomic>

#include "bstr_text.h"

namespace console {

namespace {

// UI Automation's numbers, from its documentation (mingw-w64's headers lack most of them).
constexpr LONG kUiaRootObjectId = -25;
constexpr int kProviderOptionsServerSideProvider = 0x1;
constexpr int kProviderOptionsUseComThreading = 0x20;
constexpr int kUiaControlTypePropertyId = 30003;
constexpr int kUiaTextControlTypeId = 50020;

constexpr GUID kIidRawElementProviderSimple = {
    0xd6dd68d1, 0x86fd, 0x4332, {0x86, 0x66, 0x9a, 0xbe, 0xde, 0xa2, 0xd2, 0x4c}};

// IRawElementProviderSimple, in the order of UI Automation's own declaration.
class RawElementProviderSimple : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE get_ProviderOptions(int* options) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPatternProvider(int patternId, IUnknown** pattern) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertyValue(int propertyId, VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IUnknown** host) = 0;
};

// The child window's element: a text element with nothing in it, there only to be the source
// of the notifications. UI Automation calls it on the window's thread (COM threading).
class AnnouncementProvider final : public RawElementProviderSimple {
 public:
  AnnouncementProvider(const UiaEntryPoints& entryPoints) : entryPoints_(entryPoints) {}
  void SetWindow(HWND window) { window_ = window; }

  // Both IUnknown and IRawElementProviderSimple hand out the same pointer, and each success adds a
  // reference the caller must release.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidRawElementProviderSimple)) {
      *object = static_cast<RawElementProviderSimple*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  // The count starts at 1 for the announcer's own hold; when the last reference goes, the provider
  // deletes itself.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // The provider lives in this process, and UI Automation calls it through COM on the window's
  // thread, not on a thread of its own.
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(int* options) override {
    if (options == nullptr) return E_POINTER;
    *options = kProviderOptionsServerSideProvider | kProviderOptionsUseComThreading;
    return S_OK;
  }
  // The element offers no patterns: a null pattern with S_OK.
  HRESULT STDMETHODCALLTYPE GetPatternProvider(int, IUnknown** pattern) override {
    if (pattern == nullptr) return E_POINTER;
    *pattern = nullptr;
    return S_OK;
  }
  // Only the control type is answered, as text; for every other property the VT_EMPTY left by
  // VariantInit defers to what the host window provides.
  HRESULT STDMETHODCALLTYPE GetPropertyValue(int propertyId, VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    VariantInit(value);  // VT_EMPTY: UI Automation takes the window's own value
    if (propertyId == kUiaControlTypePropertyId) {
      value->vt = VT_I4;
      value->lVal = kUiaTextControlTypeId;
    }
    return S_OK;
  }
  // Before SetWindow, or without the DLL's entry point, this reports success with no host rather
  // than an error.
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IUnknown** host) override {
    if (host == nullptr) return E_POINTER;
    *host = nullptr;
    if (window_ == nullptr || entryPoints_.hostProviderFromHwnd == nullptr) return S_OK;
    return entryPoints_.hostProviderFromHwnd(window_, host);
  }

 private:
  // Atomic, although UI Automation calls come on the window's thread, so AddRef and Release stay
  // consistent should COM use another thread.
  std::atomic<ULONG> references_{1};
  const UiaEntryPoints entryPoints_;
  HWND window_ = nullptr;
};

constexpr wchar_t kClassName[] = L"ConsoleReaderAnnouncements";

template <typename Function>
Function Find(HMODULE dll, const char* name) {
  // Through the generic function type, which the compiler lets any function pointer become.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(dll, name)));
}

}  // namespace

UiaEntryPoints UiaEntryPoints::Load() {
  // The static initializer runs once per process, so the DLL is loaded and searched only at the
  // first call; later calls copy the same result, even when the lookup found nothing.
  static const UiaEntryPoints loaded = [] {
    UiaEntryPoints found;
    // From the system folder only, never a DLL of that name beside the program.
    HMODULE dll = LoadLibraryExW(L"UIAutomationCore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (dll == nullptr) return found;
    found.raiseNotification = Find<RaiseNotification>(dll, "UiaRaiseNotificationEvent");
    found.returnRawElementProvider =
        Find<ReturnRawElementProvider>(dll, "UiaReturnRawElementProvider");
    found.hostProviderFromHwnd = Find<HostProviderFromHwnd>(dll, "UiaHostProviderFromHwnd");
    return found;
  }();
  return loaded;
}

// Empty strings are skipped even when flagged as news. For example, newScreen and announceTimeLeft
// both set, with text "A" and timeLeft empty, gives one notification: the screen, with
// ImportantMostRecent.
std::vector<UiaNotification> NotificationsFor(const ReaderState& state, const ReaderNews& news) {
  std::vector<UiaNotification> said;
  if (news.newScreen && !state.text.empty()) {
    said.push_back({kUiaNotificationOther, kUiaImportantMostRecent, state.text, "Console.Screen"});
  }
  if (news.finalMessage && !state.finalMessage.empty()) {
    said.push_back(
        {kUiaNotificationOther, kUiaImportantAll, state.finalMessage, "Console.FinalMessage"});
  }
  if (news.announceTimeLeft && !state.timeLeft.empty()) {
    said.push_back({kUiaNotificationOther, kUiaMostRecent, state.timeLeft, "Console.TimeLeft"});
  }
  return said;
}

UiaAnnouncer::UiaAnnouncer(HWND parent, const UiaEntryPoints& entryPoints)
    : parent_(parent), entryPoints_(entryPoints) {}

// The window is destroyed first, so its WM_DESTROY makes UI Automation drop its references; only
// then does the announcer drop the one it got at construction.
UiaAnnouncer::~UiaAnnouncer() {
  if (window_ != nullptr) DestroyWindow(window_);
  if (provider_ != nullptr) provider_->Release();
}

bool UiaAnnouncer::MakeWindow() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  // The class is registered only if it is not there yet, so a second announcer in the same process
  // reuses it.
  if (!GetClassInfoExW(instance, kClassName, &windowClass)) {
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    if (RegisterClassExW(&windowClass) == 0) return false;
  }
  auto* provider = new AnnouncementProvider(entryPoints_);
  // No size: it is never seen, never takes the focus and never covers the picture.
  window_ = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0, 0, 0,
                            parent_, nullptr, instance, nullptr);
  if (window_ == nullptr) {
    // The provider's only reference is the initial one, so this deletes it; window_ stays null,
    // and the next Announce tries again.
    provider->Release();
    return false;
  }
  provider->SetWindow(window_);
  provider_ = provider;
  // Set after creation, so messages sent while the window is being made find no announcer and go
  // to DefWindowProc.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

LRESULT CALLBACK UiaAnnouncer::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<UiaAnnouncer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr && self->entryPoints_.returnRawElementProvider != nullptr) {
    // Only UI Automation's root request is answered with the provider; other object ids, such as
    // MSAA's, go to DefWindowProc.
    if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == kUiaRootObjectId) {
      return self->entryPoints_.returnRawElementProvider(window, wParam, lParam, self->provider_);
    }
    if (message == WM_DESTROY) {
      // UI Automation lets go of the provider.
      self->entryPoints_.returnRawElementProvider(window, 0, 0, nullptr);
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool UiaAnnouncer::Announce(const ReaderState& state, const ReaderNews& news) {
  if (!Available()) return false;
  const std::vector<UiaNotification> said = NotificationsFor(state, news);
  if (said.empty()) return false;
  // The window is made only once there is something to say and the notification entry point
  // exists.
  if (window_ == nullptr && !MakeWindow()) return false;
  bool raised = true;
  for (const UiaNotification& notification : said) {
    const BSTR text = NewBstr(notification.text);
    const BSTR activity = NewBstr(notification.activityId);
    // The call comes first in the expression, so one failure never keeps the later notifications
    // from being raised; the result is false if any failed.
    raised = SUCCEEDED(entryPoints_.raiseNotification(provider_, notification.kind,
                                                      notification.processing, text, activity)) &&
             raised;
    // The strings are freed once the call returns, on success or failure.
    SysFreeString(text);
    SysFreeString(activity);
  }
  return raised;
}

}  // namespace console
