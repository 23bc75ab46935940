// The page's host: frames to the canvas, waits through Asyncify, keys from page.js.
#include "web_host.h"

#include <emscripten.h>

#include <cmath>
#include <string_view>

#include "console/console.h"
#include "typed_text.h"

// The page's side of each operation lives in page.js, on the object it passes to the module
// as `page`; these are the module's calls into it.
// clang-format off
EM_JS(double, WebLocalSeconds, (), {
  const now = new Date();
  return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() +
         now.getMilliseconds() / 1000;
});
EM_ASYNC_JS(void, WebSleep, (double milliseconds), {
  await Module.page.sleep(milliseconds);
});
EM_ASYNC_JS(void, WebWaitForKeyEvent, (), {
  await Module.page.keyEvent();
});
EM_JS(void, WebDraw, (const void* rgba, int firstRow, int lastRow), {
  Module.page.draw(HEAPU8, rgba, firstRow, lastRow);
});
EM_ASYNC_JS(void, WebWaitUntilShown, (), {
  await Module.page.shown();
});
EM_JS(void, WebScreenText, (const char* text, int kind), {
  Module.page.screenText(UTF8ToString(text), kind);
});
EM_JS(void, WebTimeLeft, (const char* words, int announce), {
  Module.page.timeLeft(UTF8ToString(words), announce !== 0);
});
EM_ASYNC_JS(void, WebEnd, (int status), {
  Module.page.ended(status);
  // The page drops this module: the game never resumes.
  await new Promise(() => {});
});
// clang-format on

namespace console {

namespace {

// The one host of this module; page.js reaches it through the exported functions below.
WebHost* host = nullptr;

// Where page.js writes a key event's code and key, each ending in NUL.
char keyText[128];

// Where page.js writes a piece of the soft keyboard's text, whole characters ending in NUL.
char typedText[256];

constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;

// What page.js's screenText does with a screen's text (page/reading.js).
enum TextKind {
  kContinued = 0,  // the screen goes on (a line being typed): read out only with its start
  kNewScreen = 1,  // read out once the screen has settled
  kFinal = 2,      // a message that ends the program is up: read out at once
};

// The held key a keydown or keyup is about. Android's soft keyboards name no physical key,
// so their Enter and Backspace are told apart by what they type.
std::string HeldName(const std::string& code, const std::string& key) {
  return code.empty() ? "typed " + key : code;
}

}  // namespace

WebHost::WebHost() : localAtStart_(WebLocalSeconds()) { host = this; }

std::int64_t WebHost::SteadyNanoseconds() {
  return static_cast<std::int64_t>(emscripten_get_now() * 1e6);
}

void WebHost::Sleep(std::int64_t nanoseconds) {
  // The page's timers count whole milliseconds and drop a fraction: rounded up, the one
  // timer of a pass never fires before the pass is due.
  WebSleep(std::ceil(static_cast<double>(nanoseconds) /
                     static_cast<double>(kNanosecondsPerMillisecond)));
}

void WebHost::WaitForKeyEvent(std::uint64_t seenEvents) {
  while (keys_.Events() == seenEvents) WebWaitForKeyEvent();
}

void WebHost::ShowFrame(const Page& page, TextRows changed, bool waitUntilShown) {
  // Each run of changed rows is painted and drawn apart: a clock's row and a typed line's,
  // not the rows between them.
  static const std::array<std::uint32_t, 16> kWords = RgbaWords();
  PaintRows(page, changed, rgba_, kWords);
  changed.ForEachSpan([&](RowSpan rows) { WebDraw(rgba_.data(), rows.first, rows.last); });
  if (waitUntilShown) WebWaitUntilShown();
}

void WebHost::ShowReading(const ReaderState& state, const ReaderNews& news) {
  if (news.finalMessage || news.newScreen || news.textChanged) {
    WebScreenText(state.text.c_str(), news.finalMessage ? kFinal
                                      : news.newScreen  ? kNewScreen
                                                        : kContinued);
  }
  if (!news.timeLeftChanged) return;
  // A time left back on the screen (the prompt again after the help screen) is said too, as it
  // is now: the player was away from it. The first of a game is not: it is the whole time.
  const bool back = !state.timeLeft.empty() && timeLeftAway_;
  if (!state.timeLeft.empty()) timeLeftShown_ = true;
  timeLeftAway_ = state.timeLeft.empty() && timeLeftShown_;
  WebTimeLeft(state.timeLeft.c_str(), news.announceTimeLeft || back ? 1 : 0);
}

void WebHost::Exit(int status) {
  WebEnd(status);
  __builtin_unreachable();
}

WebKeyMeaning WebHost::KeyDown(const std::string& code, const std::string& key, WebModifiers held,
                               bool repeat) {
  const WebKeyMeaning meaning = MeaningOfWebKey(code, key, held);
  const HeldKeys::Id id = ids_.try_emplace(HeldName(code, key), ids_.size()).first->second;
  held_.Press(id, meaning, repeat);
  // A repeat is the key's once more (or nothing): never a reserved key's act.
  if (repeat) return {{KeyMeaning::Kind::kIgnored, {}}, meaning.ownKey};
  return meaning;
}

void WebHost::KeyUp(const std::string& code, const std::string& key) {
  if (const auto named = ids_.find(HeldName(code, key)); named != ids_.end()) {
    held_.Release(named->second);
  }
}

void WebHost::ReleaseAll() { held_.ReleaseAll(); }

void WebHost::TypeText(std::string_view text) { console::TypeText(text, keys_); }

void RunOnPage(std::function<void(Console&)> game) {
  static WebHost page;
  Console console(page);
  game(console);
  page.Exit(0);
}

}  // namespace console

// The page's key events. Each returns at once; a game waiting for a key resumes after.
extern "C" {

EMSCRIPTEN_KEEPALIVE char* WebKeyText() { return console::keyText; }

// `modifiers`: 1 Ctrl, 2 Alt, 4 Meta, 8 auto-repeat. The code and the key are in WebKeyText.
// Returns the meaning's kind, plus 16 when the browser must not act on the key.
EMSCRIPTEN_KEEPALIVE int WebKeyDown(int modifiers) {
  if (console::host == nullptr) return 0;
  const std::string code(console::keyText);
  const std::string key(console::keyText + code.size() + 1);
  const console::WebModifiers held{(modifiers & 1) != 0, (modifiers & 2) != 0,
                                   (modifiers & 4) != 0};
  const console::WebKeyMeaning meaning = console::host->KeyDown(code, key, held, modifiers & 8);
  return static_cast<int>(meaning.kind) | (meaning.ownKey ? 16 : 0);
}

// The code and the key are in WebKeyText, as for WebKeyDown.
EMSCRIPTEN_KEEPALIVE void WebKeyUp() {
  if (console::host == nullptr) return;
  const std::string code(console::keyText);
  console::host->KeyUp(code, console::keyText + code.size() + 1);
}

EMSCRIPTEN_KEEPALIVE void WebBlur() {
  if (console::host != nullptr) console::host->ReleaseAll();
}

// The soft keyboard's text (page/typing.js), in pieces of at most 255 bytes.
EMSCRIPTEN_KEEPALIVE char* WebTypedTextBuffer() { return console::typedText; }

EMSCRIPTEN_KEEPALIVE void WebTypeText() {
  if (console::host != nullptr) console::host->TypeText(console::typedText);
}
}
