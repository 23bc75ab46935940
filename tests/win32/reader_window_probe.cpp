// A test window with an MsaaReader, fed the reader states of a script, for the reader tests.
//
// Usage: reader_window_probe.exe SCRIPT [--fake-uia]
// SCRIPT holds steps, each begun by a line "step" and filled by the lines after it:
//   text ROW                  one more row of the text (rows are joined by '\n')
//   caret N | time WORDS | final MESSAGE
//   size W H                  the client area resized to W x H before the state is given
//   news NAME...              the ReaderNews fields set, by name (newScreen, caretMoved, ...)
//   after MS                  comes MS milliseconds after the step before; without it, at the
//                             next key press
// The first step is given at once. Each step given is logged as "step N" on stdout; with
// --fake-uia, UI Automation notifications are taken by a fake that logs each as
// "uia KIND PROCESSING ACTIVITY TEXT" (the text with "\n" for its newlines).
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/win32/gdi_screen.h"
#include "console/win32/msaa_reader.h"

namespace {

struct Step {
  console::ReaderState state;
  console::ReaderNews news;
  int afterMs = -1;   // -1: at the next key press
  SIZE client{0, 0};  // 0 x 0: as it is
};

std::vector<Step> steps;
std::size_t next = 0;
console::MsaaReader* reader = nullptr;
constexpr UINT_PTR kStepTimer = 1;

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Narrow(BSTR text) {
  std::string out;
  if (text == nullptr) return out;
  for (UINT i = 0; i < SysStringLen(text); ++i) out += static_cast<char>(text[i]);
  return out;
}

HRESULT WINAPI FakeRaise(IUnknown* provider, int kind, int processing, BSTR text, BSTR activity) {
  std::printf("uia %d %d %s %s%s\n", kind, processing, Narrow(activity).c_str(),
              Escaped(Narrow(text)).c_str(), provider == nullptr ? " (no provider)" : "");
  std::fflush(stdout);
  return S_OK;
}

bool Load(const char* path) {
  std::ifstream file(path);
  if (!file) return false;
  std::string line;
  bool firstRow = true;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string word;
    words >> word;
    const std::string rest = line.size() > word.size() + 1 ? line.substr(word.size() + 1) : "";
    if (word == "step") {
      steps.emplace_back();
      firstRow = true;
      continue;
    }
    if (steps.empty() || word.empty() || word[0] == '#') continue;
    Step& step = steps.back();
    if (word == "text") {
      if (!firstRow) step.state.text += '\n';
      step.state.text += rest;
      firstRow = false;
    } else if (word == "caret") {
      step.state.caret = std::stoi(rest);
    } else if (word == "time") {
      step.state.timeLeft = rest;
    } else if (word == "final") {
      step.state.finalMessage = rest;
    } else if (word == "size") {
      words >> step.client.cx >> step.client.cy;
    } else if (word == "after") {
      step.afterMs = std::stoi(rest);
    } else if (word == "news") {
      console::ReaderNews& news = step.news;
      for (std::string name; words >> name;) {
        news.newScreen |= name == "newScreen";
        news.textChanged |= name == "textChanged";
        news.caretMoved |= name == "caretMoved";
        news.timeLeftChanged |= name == "timeLeftChanged";
        news.announceTimeLeft |= name == "announceTimeLeft";
        news.finalMessage |= name == "finalMessage";
      }
    }
  }
  return !steps.empty();
}

// Gives the next step, and schedules the one after if it is timed.
void GiveNext(HWND window) {
  if (next >= steps.size()) return;
  const Step& step = steps[next];
  if (step.client.cx > 0) {
    RECT frame{0, 0, step.client.cx, step.client.cy};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  reader->Update(step.state, step.news);
  std::printf("step %zu\n", next);
  std::fflush(stdout);
  ++next;
  if (next < steps.size() && steps[next].afterMs >= 0) {
    SetTimer(window, kStepTimer, static_cast<UINT>(steps[next].afterMs), nullptr);
  }
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (reader != nullptr) {
    switch (message) {
      case WM_GETOBJECT: {
        bool handled = false;
        const LRESULT result = reader->OnGetObject(wParam, lParam, &handled);
        if (handled) return result;
        break;
      }
      case WM_SETFOCUS:
        reader->OnFocus(true);
        break;
      case WM_KILLFOCUS:
        reader->OnFocus(false);
        break;
      case WM_SETTINGCHANGE:
        reader->OnSettingChange(wParam);
        break;
      case WM_SIZE:
        reader->SetPicture(console::FitScreen(LOWORD(lParam), HIWORD(lParam)));
        break;
      case WM_KEYDOWN:
        if (next < steps.size() && steps[next].afterMs < 0) GiveNext(window);
        return 0;
      case WM_TIMER:
        if (wParam == kStepTimer) {
          KillTimer(window, kStepTimer);
          GiveNext(window);
        }
        return 0;
      default:
        break;
    }
  }
  if (message == WM_CLOSE || message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !Load(argv[1])) {
    std::fputs("reader_window_probe: no steps in the script given\n", stderr);
    return 2;
  }
  const bool fakeUia = argc > 2 && std::string(argv[2]) == "--fake-uia";
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &Procedure;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = L"GravenholdReaderProbe";
  RegisterClassExW(&windowClass);
  RECT frame{0, 0, 640, 480};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  const HWND window = CreateWindowExW(
      0, windowClass.lpszClassName, L"Untitled", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
      frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  console::UiaEntryPoints uia;
  if (fakeUia) uia.raiseNotification = &FakeRaise;
  console::MsaaReader msaa(window, uia);  // without the fake: UIAutomationCore.dll's own
  reader = &msaa;
  RECT client;
  GetClientRect(window, &client);
  msaa.SetPicture(console::FitScreen(client.right, client.bottom));
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  GiveNext(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  reader = nullptr;
  return 0;
}
