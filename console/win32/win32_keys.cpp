// Key meanings from Windows key messages, and the pairing of presses with releases.
#include "win32_keys.h"

#include <windows.h>

namespace console {

namespace {

// The keys without a character, by their scan code: the grey keys and, with Num Lock off,
// the keypad keys that stand for them (which share the code, without the E0 prefix).
constexpr int kNoCharacterScans[] = {
    scan::kF1,     scan::kF1 + 1,   scan::kF1 + 2, scan::kF1 + 3, scan::kF1 + 4, scan::kF1 + 5,
    scan::kF1 + 6, scan::kF1 + 7,   scan::kF1 + 8, scan::kF1 + 9, scan::kF11,    scan::kF12,
    scan::kHome,   scan::kUp,       scan::kPageUp, scan::kLeft,   scan::kRight,  scan::kEnd,
    scan::kDown,   scan::kPageDown, scan::kInsert, scan::kDelete,
};

// Input injected by a program may carry a virtual key and no scan code: the same keys by
// their virtual keys.
struct VirtualEntry {
  unsigned virtualKey;
  int scan;
};
constexpr VirtualEntry kNoCharacterKeys[] = {
    {VK_F1, scan::kF1},         {VK_F2, scan::kF1 + 1},     {VK_F3, scan::kF1 + 2},
    {VK_F4, scan::kF1 + 3},     {VK_F5, scan::kF1 + 4},     {VK_F6, scan::kF1 + 5},
    {VK_F7, scan::kF1 + 6},     {VK_F8, scan::kF1 + 7},     {VK_F9, scan::kF1 + 8},
    {VK_F10, scan::kF1 + 9},    {VK_F11, scan::kF11},       {VK_F12, scan::kF12},
    {VK_HOME, scan::kHome},     {VK_UP, scan::kUp},         {VK_PRIOR, scan::kPageUp},
    {VK_LEFT, scan::kLeft},     {VK_RIGHT, scan::kRight},   {VK_END, scan::kEnd},
    {VK_DOWN, scan::kDown},     {VK_NEXT, scan::kPageDown}, {VK_INSERT, scan::kInsert},
    {VK_DELETE, scan::kDelete},
};

constexpr int kRightShiftScan = 0x36;

bool IsNoCharacterScan(int code) {
  for (const int entry : kNoCharacterScans) {
    if (entry == code) return true;
  }
  return false;
}

// Shift, Ctrl, Alt and the locks, or -1. Windows reports Shift, Ctrl and Alt without their
// side: Shift's side is in its scan code, Ctrl's and Alt's in the E0 prefix (AltGr is the
// right Alt, with a left Ctrl that Windows makes up in front of it).
int ModifierOf(const KeyMessage& press) {
  switch (press.virtualKey) {
    case VK_SHIFT:
      return static_cast<int>(press.scan == kRightShiftScan ? Modifier::kRightShift
                                                            : Modifier::kLeftShift);
    case VK_LSHIFT:
      return static_cast<int>(Modifier::kLeftShift);
    case VK_RSHIFT:
      return static_cast<int>(Modifier::kRightShift);
    case VK_CONTROL:
      return static_cast<int>(press.extended ? Modifier::kRightCtrl : Modifier::kLeftCtrl);
    case VK_LCONTROL:
      return static_cast<int>(Modifier::kLeftCtrl);
    case VK_RCONTROL:
      return static_cast<int>(Modifier::kRightCtrl);
    case VK_MENU:
      return static_cast<int>(press.extended ? Modifier::kRightAlt : Modifier::kLeftAlt);
    case VK_LMENU:
      return static_cast<int>(Modifier::kLeftAlt);
    case VK_RMENU:
      return static_cast<int>(Modifier::kRightAlt);
    case VK_CAPITAL:
      return static_cast<int>(Modifier::kCapsLock);
    case VK_NUMLOCK:
      return static_cast<int>(Modifier::kNumLock);
    case VK_SCROLL:
      return static_cast<int>(Modifier::kScrollLock);
    default:
      return -1;
  }
}

KeyMeaning Queued(Key key) { return {KeyMeaning::Kind::kKey, std::move(key)}; }

}  // namespace

KeyMeaning ActionOfPress(const KeyMessage& press) {
  using Kind = KeyMeaning::Kind;
  // Ctrl+Pause is Break (VK_CANCEL); a Pause seen with Ctrl held is taken the same way.
  if (press.virtualKey == VK_CANCEL || (press.virtualKey == VK_PAUSE && press.ctrl)) {
    return {Kind::kBreak, {}};
  }
  if (press.virtualKey == VK_PAUSE) return {Kind::kPause, {}};
  if (press.virtualKey == VK_RETURN && press.alt) return {Kind::kFullScreen, {}};
  if (const int modifier = ModifierOf(press); modifier >= 0) {
    return Queued(ModifierKey(static_cast<Modifier>(modifier)));
  }
  // The keys named by what they do, whatever character they make with Ctrl held.
  switch (press.virtualKey) {
    case VK_RETURN:
      return Queued(CharacterKey('\r'));
    case VK_BACK:
      return Queued(CharacterKey('\b'));
    case VK_TAB:
      return Queued(CharacterKey('\t'));
    case VK_ESCAPE:
      return Queued(CharacterKey('\x1b'));
    default:
      break;
  }
  // A character as typed (Shift, Caps Lock, Num Lock and the layout applied), Ctrl+letter
  // included (1-26). A NUL would read as "no key" in the code queue, and the screen's font
  // is not the keyboard's code page: both are left out, as in the X window.
  if (press.typed > 0 && press.typed < 127)
    return Queued(CharacterKey(static_cast<char>(press.typed)));
  if (press.typed != 0) return {};
  if (press.scan != 0) {
    return IsNoCharacterScan(press.scan) ? Queued(ScanKey(press.scan)) : KeyMeaning{};
  }
  for (const auto& entry : kNoCharacterKeys) {
    if (entry.virtualKey == press.virtualKey) return Queued(ScanKey(entry.scan));
  }
  return {};
}

HeldKeys::Id Win32Keyboard::PhysicalKey(const KeyMessage& message) {
  // Injected input without a scan code is paired by its virtual key instead.
  const unsigned code =
      message.scan != 0 ? static_cast<unsigned>(message.scan) & 0xff : message.virtualKey & 0xff;
  return code + (message.extended ? 256u : 0u);
}

KeyMeaning::Kind Win32Keyboard::Down(const KeyMessage& press) {
  // A key-down of a key held is its auto-repeat whatever the message's flag says, since a
  // message posted by a program may leave the flag out. Only a first press is looked up.
  const HeldKeys::Id key = PhysicalKey(press);
  const bool down = held_.Down(key);
  return held_.Press(key, down ? KeyMeaning{} : ActionOfPress(press), press.repeat || down);
}

}  // namespace console
