// The screen's text as an MSAA object for screen readers, its caret and its events.
#include "msaa_reader.h"

#include <oleacc.h>

#include <algorithm>
#include <atomic>

#include "bstr_text.h"

namespace console {

namespace {

// IAccessible's interface id, written out: mingw-w64's liboleacc.a has a symbol of that name
// that is not the id, and linking to it breaks every reader's request.
constexpr GUID kIidAccessible = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Child ids start at 1 after CHILDID_SELF (0) and run without gaps up to kChildren, which PartOf's
// range check and accNavigate's stepping both rely on.
constexpr LONG kTimeLeftChild = 1;
constexpr LONG kMessageChild = 2;
constexpr LONG kChildren = 2;
// The text grid that the caret and the message child's area are measured against: the picture's
// height split into kRows rows and its width into kColumns cells.
constexpr int kColumns = 80;
constexpr int kRows = 30;

// Which of the object's parts a VARIANT names (CHILDID_SELF or a child), or -1.
LONG PartOf(const VARIANT& part) {
  // Only a VT_I4 from CHILDID_SELF to kChildren names a part; any other type or number gives -1,
  // which each caller turns into E_INVALIDARG. For example, lVal 3 gives -1.
  if (part.vt != VT_I4 || part.lVal < CHILDID_SELF || part.lVal > kChildren) return -1;
  return part.lVal;
}

// Clears *out first so a failing call never leaves an old pointer behind. Empty text answers
// S_FALSE with a null BSTR, MSAA's way of saying there is no text.
HRESULT GiveText(const std::string& text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (text.empty()) return S_FALSE;
  *out = NewBstr(text);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Fills a VT_I4 answer. The role, state, focus and navigation answers all go through here.
HRESULT GiveNumber(LONG number, VARIANT* out) {
  if (out == nullptr) return E_POINTER;
  out->vt = VT_I4;
  out->lVal = number;
  return S_OK;
}

// VT_EMPTY with S_FALSE: MSAA's answer for "nothing there", used for no focus, no selection and no
// neighbour.
HRESULT GiveNothing(VARIANT* out) {
  if (out == nullptr) return E_POINTER;
  out->vt = VT_EMPTY;
  return S_FALSE;
}

}  // namespace

// The client area's object. Readers may hold it after the window has gone: it then answers
// that it is no longer connected.
class ScreenAccessible final : public IAccessible {
 public:
  // owner_ is a plain pointer that the MsaaReader clears through Disconnect in its destructor.
  // Every method checks it before use, because readers may still hold this object.
  explicit ScreenAccessible(const MsaaReader* owner) : owner_(owner) {}
  void Disconnect() { owner_ = nullptr; }

  // --- IUnknown ---
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, kIidAccessible)) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The count starts at 1, for the reference held in MsaaReader::accessible_.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    // The object deletes itself when its last reference goes, which may be after the MsaaReader is
    // destroyed.
    if (left == 0) delete this;
    return left;
  }

  // --- IDispatch: readers call IAccessible directly ---
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // --- IAccessible ---
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (parent == nullptr) return E_POINTER;
    *parent = nullptr;
    if (owner_ == nullptr) return CO_E_OBJNOTCONNECTED;
    // The parent is the window's standard object, built by the system for OBJID_WINDOW, not an
    // object of this program.
    return AccessibleObjectFromWindow(owner_->Window(), static_cast<DWORD>(OBJID_WINDOW),
                                      IID_IDispatch, reinterpret_cast<void**>(parent));
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = kChildren;
    // The count is written even when disconnected, and only the result code tells the two cases
    // apart.
    return owner_ != nullptr ? S_OK : CO_E_OBJNOTCONNECTED;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (owner_ == nullptr) return CO_E_OBJNOTCONNECTED;
    // The children are simple elements, answered through this object.
    return PartOf(child) > CHILDID_SELF ? S_FALSE : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT part, BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    if (owner_ == nullptr) return CO_E_OBJNOTCONNECTED;
    // The object's name is the whole screen text. Each child's name is its own string, and it is
    // empty (S_FALSE) while that string is unset.
    switch (PartOf(part)) {
      case CHILDID_SELF:
        return GiveText(owner_->State().text, name);
      case kTimeLeftChild:
        return GiveText(owner_->State().timeLeft, name);
      case kMessageChild:
        return GiveText(owner_->State().finalMessage, name);
      default:
        return E_INVALIDARG;
    }
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT part, BSTR* value) override {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    if (owner_ == nullptr) return CO_E_OBJNOTCONNECTED;
    const LONG which = PartOf(part);
    // Only the object itself has a value, the same screen text as its name; the children report
    // that they have no value.
    if (which < 0) return E_INVALIDARG;
    if (which != CHILDID_SELF) return DISP_E_MEMBERNOTFOUND;
    return GiveText(owner_->State().text, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT part, BSTR* text) override {
    return NoText(part, text);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT part, VARIANT* role) override {
    if (role == nullptr) return E_POINTER;
    // VariantInit runs before the owner check, so the caller gets VT_EMPTY even when the object is
    // disconnected.
    VariantInit(role);
    if (owner_ == nullptr) return CO_E_OBJNOTCONNECTED;
    switch (PartOf(part)) {
      case CHILDID_SELF:
        // A page to read: NVDA and JAWS say its name and "document", where a text role would
        // make it an edit field read line by line from the picture, which holds no text.
        return GiveNumber(ROLE_SYSTEM_DOCUMENT, role);
      case kTimeLeftChild:
        return GiveNumber(ROLE_SYSTEM_STATICTEXT, role);
      case kMessageChild:
        return GiveNumber(ROLE_SYSTEM_ALERT, role);
      default:
        return E_INVALIDARG;
    }
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT part, VARIANT* state) override {
    if (state == nullptr) return E_POINTER;
    VariantInit(state);
    if (owner_ == nullptr) return CO_E_OBJNOTCONNECTED;
    const ReaderState& now = owner_->State();
    switch (PartOf(part)) {
      case CHILDID_SELF:
        // Focus is read live from GetFocus instead of from MsaaReader's focused_, so it holds even
        // between focus messages.
        return GiveNumber(
            STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_READONLY | (Focused() ? STATE_SYSTEM_FOCUSED : 0),
            state);
      case kTimeLeftChild:
        return GiveNumber(
            STATE_SYSTEM_READONLY | (now.timeLeft.empty() ? STATE_SYSTEM_INVISIBLE : 0), state);
      case kMessageChild:
        return GiveNumber(
            STATE_SYSTEM_READONLY | (now.finalMessage.empty() ? STATE_SYSTEM_INVISIBLE : 0), state);
      default:
        return E_INVALIDARG;
    }
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT part, BSTR* text) override {
    return NoText(part, text);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
    if (file != nullptr) *file = nullptr;
    if (topic != nullptr) *topic = 0;
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT part, BSTR* text) override {
    return NoText(part, text);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (focus == nullptr) return E_POINTER;
    VariantInit(focus);
    if (owner_ == nullptr) return CO_E_OBJNOTCONNECTED;
    // Focus is only ever reported on the object itself, never on a child.
    return Focused() ? GiveNumber(CHILDID_SELF, focus) : GiveNothing(focus);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (selection == nullptr) return E_POINTER;
    VariantInit(selection);
    return owner_ != nullptr ? GiveNothing(selection) : CO_E_OBJNOTCONNECTED;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT part, BSTR* text) override {
    return NoText(part, text);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT part) override {
    if (owner_ == nullptr) return CO_E_OBJNOTCONNECTED;
    // Only "take focus" on the object itself is supported: it moves the keyboard focus to the
    // window.
    if (PartOf(part) != CHILDID_SELF || flags != SELFLAG_TAKEFOCUS) return DISP_E_MEMBERNOTFOUND;
    SetFocus(owner_->Window());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT part) override {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) {
      return E_POINTER;
    }
    *left = *top = *width = *height = 0;
    if (owner_ == nullptr) return CO_E_OBJNOTCONNECTED;
    const LONG which = PartOf(part);
    if (which < 0) return E_INVALIDARG;
    RECT place;
    // The object itself spans the client area, while the time-left child spans the whole picture.
    if (!GetClientRect(owner_->Window(), &place)) return E_FAIL;
    if (which == kTimeLeftChild) place = owner_->Picture();
    if (which == kMessageChild) {
      // The last row of the picture.
      place = owner_->Picture();
      // Example: a picture 960 pixels high gives rows of 960 / 30 = 32 pixels, so the message
      // spans the bottom 32, from 928 down.
      place.top = place.bottom - (place.bottom - place.top) / kRows;
    }
    // The two corners of the RECT are mapped from client to screen coordinates, which are the
    // coordinates MSAA locations use.
    MapWindowPoints(owner_->Window(), nullptr, reinterpret_cast<POINT*>(&place), 2);
    *left = place.left;
    *top = place.top;
    *width = place.right - place.left;
    *height = place.bottom - place.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    if (end == nullptr) return E_POINTER;
    VariantInit(end);
    if (owner_ == nullptr) return CO_E_OBJNOTCONNECTED;
    const LONG from = PartOf(start);
    if (from < 0) return E_INVALIDARG;
    // CHILDID_SELF here means "nowhere to go", answered as VT_EMPTY.
    LONG to = CHILDID_SELF;
    switch (direction) {
      case NAVDIR_FIRSTCHILD:
        if (from == CHILDID_SELF) to = 1;
        break;
      case NAVDIR_LASTCHILD:
        if (from == CHILDID_SELF) to = kChildren;
        break;
      case NAVDIR_NEXT:
        // NEXT goes from child 1 to 2; from the last child, or from the object itself, there is
        // nothing to go to.
        if (from != CHILDID_SELF && from < kChildren) to = from + 1;
        break;
      case NAVDIR_PREVIOUS:
        // PREVIOUS goes from 2 to 1; from child 1 or the object itself there is nothing to go to.
        if (from > 1) to = from - 1;
        break;
      default:
        break;
    }
    // Beside the object itself, the window's own object answers.
    return to == CHILDID_SELF ? GiveNothing(end) : GiveNumber(to, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* found) override {
    if (found == nullptr) return E_POINTER;
    VariantInit(found);
    if (owner_ == nullptr) return CO_E_OBJNOTCONNECTED;
    POINT point{x, y};
    RECT client;
    // A point outside the client area belongs to some other object, so the answer is empty.
    if (!ScreenToClient(owner_->Window(), &point) || !GetClientRect(owner_->Window(), &client) ||
        !PtInRect(&client, point)) {
      return GiveNothing(found);
    }
    const RECT& picture = owner_->Picture();
    const bool lastRow = PtInRect(&picture, point) &&
                         point.y >= picture.bottom - (picture.bottom - picture.top) / kRows;
    // Only the message child is ever hit, and only while it has text; the time-left child is never
    // returned, so every other point gives the object itself.
    if (lastRow && !owner_->State().finalMessage.empty()) return GiveNumber(kMessageChild, found);
    return GiveNumber(CHILDID_SELF, found);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override {
    return owner_ != nullptr ? DISP_E_MEMBERNOTFOUND : CO_E_OBJNOTCONNECTED;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  // Dereferences owner_ with no check: it is called only after a method has already checked owner_
  // for null.
  bool Focused() const { return GetFocus() == owner_->Window(); }
  HRESULT NoText(VARIANT part, BSTR* text) {
    if (text == nullptr) return E_POINTER;
    *text = nullptr;
    if (owner_ == nullptr) return CO_E_OBJNOTCONNECTED;
    // For the texts this object never has: S_FALSE for a valid part, E_INVALIDARG for anything
    // else.
    return PartOf(part) >= 0 ? S_FALSE : E_INVALIDARG;
  }

  std::atomic<ULONG> references_{1};
  const MsaaReader* owner_;
};

MsaaReader::MsaaReader(HWND window) : MsaaReader(window, UiaEntryPoints{}) {}

MsaaReader::MsaaReader(HWND window, const UiaEntryPoints& uia)
    : window_(window), uiaEntryPoints_(uia), loadUia_(uia.raiseNotification == nullptr) {
  focused_ = GetFocus() == window_;
  BOOL running = FALSE;
  // The object is activated at once only if Windows already reports a screen reader. Otherwise it
  // waits for WM_GETOBJECT or the setting-change message.
  readerRunning_ = SystemParametersInfoW(SPI_GETSCREENREADER, 0, &running, 0) && running;
  if (readerRunning_) Activate();
}

MsaaReader::~MsaaReader() {
  // Teardown order matters: the caret and the announcer go first, then the object is disconnected
  // so any reader still holding it is told so. CoUninitialize runs last, after every COM call.
  RemoveCaret();
  uia_.reset();
  if (accessible_ != nullptr) {
    accessible_->Disconnect();
    CoDisconnectObject(accessible_, 0);
    accessible_->Release();
  }
  // COM is uninitialised only if this object's CoInitializeEx succeeded, so the counts stay
  // balanced.
  if (comReady_) CoUninitialize();
}

void MsaaReader::Activate() {
  if (!comReady_) {
    // Readers' calls come through COM, into the window thread's apartment.
    comReady_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  }
  PlaceCaret();
}

void MsaaReader::Update(const ReaderState& state, const ReaderNews& news) {
  // The state is kept even while inactive, so a reader that asks later gets the current text.
  state_ = state;
  if (!Active()) return;
  // The caret is moved only when the screen, its text or the caret has changed.
  if (news.newScreen || news.textChanged || news.caretMoved) PlaceCaret();
  Announce(news);
}

void MsaaReader::Announce(const ReaderNews& news) {
  // Returns before anything is loaded when there is nothing to say, so the announcer and UIA are
  // set up only at the first announcement.
  if (!news.newScreen && !news.finalMessage && !news.announceTimeLeft) return;
  if (uia_ == nullptr) {
    if (loadUia_) uiaEntryPoints_ = UiaEntryPoints::Load();
    uia_ = std::make_unique<UiaAnnouncer>(window_, uiaEntryPoints_);
  }
  // UIA notifications are tried first. WinEvents are the fallback, for when the UIA entry points
  // are missing.
  if (uia_->Available()) {
    uia_->Announce(state_, news);
    return;
  }
  if (news.newScreen) NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window_, OBJID_CLIENT, CHILDID_SELF);
  // A message or time left that has become empty is not announced.
  if (news.finalMessage && !state_.finalMessage.empty()) {
    NotifyWinEvent(EVENT_SYSTEM_ALERT, window_, OBJID_CLIENT, kMessageChild);
  }
  if (news.announceTimeLeft && !state_.timeLeft.empty()) {
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window_, OBJID_CLIENT, kTimeLeftChild);
  }
}

void MsaaReader::SetPicture(const RECT& picture) {
  picture_ = picture;
  if (Active()) PlaceCaret();
}

LRESULT MsaaReader::OnGetObject(WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = false;
  // The object id travels in the low 32 bits.
  if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT)) return 0;
  // The first request from a reader turns the caret and events on, even with no screen reader flag
  // set.
  if (!asked_) {
    const bool wasActive = Active();
    asked_ = true;
    if (!wasActive) Activate();
  }
  // The object is created once and kept; LresultFromObject takes its own reference for the reader.
  if (accessible_ == nullptr) accessible_ = new ScreenAccessible(this);
  const LRESULT result = LresultFromObject(kIidAccessible, wParam, accessible_);
  // If marshalling fails, the message is left unhandled.
  if (FAILED(static_cast<HRESULT>(result))) return 0;
  *handled = true;
  return result;
}

void MsaaReader::OnFocus(bool focused) {
  focused_ = focused;
  if (!focused) {
    RemoveCaret();  // a window gives its caret up with the focus
  } else if (Active()) {
    PlaceCaret();
  }
}

void MsaaReader::OnSettingChange(WPARAM wParam) {
  // Only the screen-reader flag concerns this object; other setting changes are ignored.
  if (wParam != SPI_SETSCREENREADER) return;
  BOOL running = FALSE;
  const bool wasActive = Active();
  readerRunning_ = SystemParametersInfoW(SPI_GETSCREENREADER, 0, &running, 0) && running;
  if (!readerRunning_) {
    // The reader that asked has gone; the next one to ask brings the events back.
    asked_ = false;
    RemoveCaret();
  } else if (!wasActive) {
    Activate();
  }
}

void MsaaReader::PlaceCaret() {
  // The caret is placed only while the window has the focus.
  if (!focused_) return;
  const std::string& text = state_.text;
  const std::size_t offset =
      state_.caret < 0 ? 0 : std::min(static_cast<std::size_t>(state_.caret), text.size());
  int row = 0, column = 0;
  // The row is the number of newlines before the offset, and the column counts from the last of
  // them. Example: "ab\ncd" with caret 4 gives row 1, column 1.
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++row;
      column = 0;
    } else {
      ++column;
    }
  }
  row = std::min(row, kRows - 1);
  column = std::min(column, kColumns);
  const LONG width = picture_.right - picture_.left;
  const LONG height = picture_.bottom - picture_.top;
  // A cell high, and as wide as a text cursor: a quarter of a cell.
  const SIZE size{std::max(1L, width / (kColumns * 4)), std::max(1L, height / kRows)};
  // The caret is created again only when its size changes. Resetting caretAt_ then forces the
  // position to be set and announced.
  if (size.cx != caretSize_.cx || size.cy != caretSize_.cy) {
    // Never shown: the picture draws its own cursor, the caret is there to be followed.
    if (!CreateCaret(window_, nullptr, size.cx, size.cy)) return;
    caretSize_ = size;
    caretAt_ = {-1, -1};
  }
  // Example: column 1, row 1 in that picture gives left + 16, top + 32.
  const POINT at{picture_.left + column * width / kColumns, picture_.top + row * height / kRows};
  // An unchanged position sends no event, so readers are not told the caret moved when it did not.
  if (at.x == caretAt_.x && at.y == caretAt_.y) return;
  SetCaretPos(at.x, at.y);
  caretAt_ = at;
  // Readers follow this event to the caret, and from it to where the text is.
  NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, window_, OBJID_CARET, CHILDID_SELF);
}

void MsaaReader::RemoveCaret() {
  // A width of 0 means no caret exists, so the call is harmless when repeated.
  if (caretSize_.cx == 0) return;
  DestroyCaret();
  caretSize_ = {0, 0};
  caretAt_ = {-1, -1};
}

}  // namespace console
