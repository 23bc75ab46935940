// The reader tests' own screen reader: what an out-of-process MSAA reader gets of the window.
//
// Reads the window titled "Untitled" through MSAA and logs its events, one line each on
// stdout, as an out-of-process reader such as NVDA gets them.
//
// Usage: msaa_client.exe SECONDS [reread]
// Waits for the window, then prints
//   read self role=R state=S children=N name=TEXT value=TEXT
//   read child=C role=R state=S name=TEXT          (for each child)
//   read focus=F location=X,Y,W,H client=X,Y,W,H caret=X,Y,W,H
//   read navigate first=A next=B after=C
//   ready
// and then for each event of the window, for SECONDS seconds or until the window goes,
//   event NAME object=O child=C name=TEXT          (name: as AccessibleObjectFromEvent reads it)
// With "reread", the object is read again after each event of the window (or batch of them),
// every line above printed anew and then "read end": what a reader finds when it looks.
// Texts have "\n" for newlines and "-" when there is none; places are in screen pixels, the
// caret's in client pixels.
#include <windows.h>

// After windows.h, which they need.
#include <ole2.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// IAccessible's id, written out: liboleacc.a's symbol of that name is not the id.
constexpr GUID kIidAccessible = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

HWND target = nullptr;
// Posted to the main thread's loop from an event: read the object again there, outside the
// event's callback.
constexpr UINT kReread = WM_APP + 1;
bool rereadPosted = false;

std::string Text(BSTR text) {
  if (text == nullptr) return "-";
  std::string out;
  for (UINT i = 0; i < SysStringLen(text); ++i) {
    const wchar_t c = text[i];
    if (c == L'\n') {
      out += "\\n";
    } else if (c == L'\\') {
      out += "\\\\";
    } else {
      out += c < 128 ? static_cast<char>(c) : '?';
    }
  }
  SysFreeString(text);
  return out;
}

VARIANT Child(LONG id) {
  VARIANT child;
  VariantInit(&child);
  child.vt = VT_I4;
  child.lVal = id;
  return child;
}

std::string Number(const VARIANT& value) {
  if (value.vt == VT_I4) return std::to_string(value.lVal);
  if (value.vt == VT_EMPTY) return "-";
  return "vt" + std::to_string(value.vt);
}

std::string NameOf(IAccessible* object, LONG id) {
  BSTR name = nullptr;
  object->get_accName(Child(id), &name);
  return Text(name);
}

std::string Navigate(IAccessible* object, LONG direction, LONG from) {
  VARIANT to;
  VariantInit(&to);
  object->accNavigate(direction, Child(from), &to);
  return Number(to);
}

void ReadAll(IAccessible* object) {
  VARIANT role, state;
  BSTR value = nullptr;
  LONG children = -1;
  object->get_accRole(Child(CHILDID_SELF), &role);
  object->get_accState(Child(CHILDID_SELF), &state);
  object->get_accChildCount(&children);
  object->get_accValue(Child(CHILDID_SELF), &value);
  std::printf("read self role=%s state=%s children=%ld name=%s value=%s\n", Number(role).c_str(),
              Number(state).c_str(), children, NameOf(object, CHILDID_SELF).c_str(),
              Text(value).c_str());
  for (LONG id = 1; id <= children; ++id) {
    object->get_accRole(Child(id), &role);
    object->get_accState(Child(id), &state);
    std::printf("read child=%ld role=%s state=%s name=%s\n", id, Number(role).c_str(),
                Number(state).c_str(), NameOf(object, id).c_str());
  }
  VARIANT focus;
  VariantInit(&focus);
  object->get_accFocus(&focus);
  LONG x = 0, y = 0, w = 0, h = 0;
  object->accLocation(&x, &y, &w, &h, Child(CHILDID_SELF));
  RECT client;
  GetClientRect(target, &client);
  MapWindowPoints(target, nullptr, reinterpret_cast<POINT*>(&client), 2);
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  GetGUIThreadInfo(GetWindowThreadProcessId(target, nullptr), &thread);
  const RECT& caret = thread.rcCaret;
  std::printf(
      "read focus=%s location=%ld,%ld,%ld,%ld client=%ld,%ld,%ld,%ld caret=%ld,%ld,%ld,%ld\n",
      Number(focus).c_str(), x, y, w, h, client.left, client.top, client.right - client.left,
      client.bottom - client.top, caret.left, caret.top, caret.right - caret.left,
      caret.bottom - caret.top);
  std::printf("read navigate first=%s next=%s after=%s\n",
              Navigate(object, NAVDIR_FIRSTCHILD, CHILDID_SELF).c_str(),
              Navigate(object, NAVDIR_NEXT, 1).c_str(),
              Navigate(object, NAVDIR_NEXT, children).c_str());
}

const char* EventName(DWORD event) {
  switch (event) {
    case EVENT_OBJECT_NAMECHANGE:
      return "namechange";
    case EVENT_OBJECT_VALUECHANGE:
      return "valuechange";
    case EVENT_SYSTEM_ALERT:
      return "alert";
    case EVENT_OBJECT_LOCATIONCHANGE:
      return "locationchange";
    case EVENT_OBJECT_FOCUS:
      return "focus";
    case EVENT_OBJECT_SHOW:
      return "show";
    case EVENT_OBJECT_HIDE:
      return "hide";
    case EVENT_OBJECT_CREATE:
      return "create";
    case EVENT_OBJECT_DESTROY:
      return "destroy";
    case EVENT_OBJECT_STATECHANGE:
      return "statechange";
    default:
      return nullptr;
  }
}

void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                      DWORD) {
  if (window != target) return;
  const char* name = EventName(event);
  std::string line = name != nullptr ? name : "0x" + [event] {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%lx", event);
    return std::string(hex);
  }();
  std::string text = "-";
  if (object == OBJID_CLIENT) {
    IAccessible* source = nullptr;
    VARIANT part;
    VariantInit(&part);
    if (SUCCEEDED(AccessibleObjectFromEvent(window, static_cast<DWORD>(object),
                                            static_cast<DWORD>(child), &source, &part)) &&
        source != nullptr) {
      BSTR got = nullptr;
      source->get_accName(part, &got);
      text = Text(got);
      source->Release();
    }
  }
  std::printf("event %s object=%ld child=%ld name=%s\n", line.c_str(), object, child, text.c_str());
  std::fflush(stdout);
  if (!rereadPosted) rereadPosted = PostThreadMessageW(GetCurrentThreadId(), kReread, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  const bool reread = argc > 2 && std::string(argv[2]) == "reread";
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  for (int tries = 0; tries < 600 && target == nullptr; ++tries) {
    target = FindWindowW(nullptr, L"Untitled");
    if (target == nullptr) Sleep(100);
  }
  if (target == nullptr) {
    std::puts("no window");
    return 1;
  }
  IAccessible* object = nullptr;
  const HRESULT got = AccessibleObjectFromWindow(target, static_cast<DWORD>(OBJID_CLIENT),
                                                 kIidAccessible, reinterpret_cast<void**>(&object));
  if (FAILED(got) || object == nullptr) {
    std::printf("no object (0x%lx)\n", static_cast<unsigned long>(got));
    return 1;
  }
  ReadAll(object);
  // Every event, of every process: in Wine a process filter with WINEVENT_SKIPOWNPROCESS gets
  // none. The window is picked out in OnEvent.
  const HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, &OnEvent, 0, 0,
                                             WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  if (hook == nullptr) {
    std::puts("no hook");
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
  SetTimer(nullptr, 0, 100, nullptr);
  MSG message;
  while (GetTickCount64() < end && IsWindow(target) && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == kReread) {
      rereadPosted = false;
      if (reread) {
        ReadAll(object);
        std::puts("read end");
        std::fflush(stdout);
      }
      continue;
    }
    DispatchMessageW(&message);
  }
  object->Release();
  UnhookWinEvent(hook);
  std::puts(IsWindow(target) ? "done" : "gone");
  std::fflush(stdout);
  CoUninitialize();
  return 0;
}
