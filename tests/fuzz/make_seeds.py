#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (tests/fuzz/<target>/seed-*) in each target's input
format. Inputs of faults the fuzzers found are kept beside them as fault-* and are not
written here."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, seeds):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        if name.startswith("seed-"):
            os.remove(os.path.join(folder, name))
    for index, data in enumerate(seeds):
        with open(os.path.join(folder, f"seed-{index:02d}"), "wb") as out:
            out.write(data)


# The terminal: the sequences the decoder knows, and some it drops whole.
E = b"\x1b"
sequences = [
    b"aZ 7", b"\x7f\x08", b"\r\t\x01", E, E + E, E + b"x", E + b"\r", b"\x03", b"\x1a",
    E + b"[A" + E + b"[B" + E + b"[C" + E + b"[D" + E + b"[H" + E + b"[F",
    E + b"OA" + E + b"OB" + E + b"OH" + E + b"OF" + E + b"OM" + E + b"Oj" + E + b"Oy",
    E + b"[1;5A" + E + b"[1;2H",
    E + b"[1~" + E + b"[2~" + E + b"[3~" + E + b"[4~" + E + b"[5~" + E + b"[6~",
    E + b"[7~" + E + b"[8~" + E + b"[2$" + E + b"[3^" + E + b"[5@",
    E + b"OP" + E + b"OQ" + E + b"OR" + E + b"OS",
    E + b"[15~" + E + b"[17~" + E + b"[21~" + E + b"[23~" + E + b"[24~" + E + b"[11~",
    E + b"[[A" + E + b"[[E", E + b"[Z", E + b"[", E + b"O",
    E + b"[99~" + E + b"[1;5Ex", E + b"[1;5" + E + b"[A", E + b"[12\rq", E + b"[1;",
    E + b"[" + b"1" * 60 + b"Ab",
    E + b"[<0;3;4M" + E + b"[>1u", E + b"[M !!", "é€😀".encode(), b"\0a",
    E + b"[?1u" + E + b"[?2026;2$y" + E + b"[?62;22c",
    E + b"[97u" + E + b"[97;1:3u" + E + b"[97;5u" + E + b"[65;2u",
    E + b"[97;;97u" + E + b"[49;1;49u" + E + b"[57399;1:1u" + E + b"[57399;1:3u",
    E + b"[57441u" + E + b"[57441;2:3u" + E + b"[57362u" + E + b"[57362;5u",
    E + b"[13;3u" + E + b"[57414u" + E + b"[9u" + E + b"[27u" + E + b"[127u",
    E + b"[97;5:2u" + E + b"[99;5u" + E + b"[122;5u" + E + b"[57417u" + E + b"[57426;1:3u",
    E + b"[27;5;97~" + E + b"[27;2;65~",
    E + b"[1;1:2A" + E + b"[1;1:3A" + E + b"[3;1:3~",
]
terminal = []
for bytes_ in sequences:
    terminal.append(b"\x00\x00" + bytes_)       # plain terminal, one read
    terminal.append(b"\x01\x01\x00" + bytes_)   # releases reported, a byte a read
terminal.append(b"\x00\x02\x02\x04" + b"".join(sequences[:12]))
write("terminal_keys", terminal)

# The held keys: press (0), auto-repeat (3), release (4), keyboard lost (5) and end message
# (6) records of a key number and a meaning (held_keys_fuzz.cpp's kMeanings: 0 a, 1 A, 2 Enter,
# 3 Home, 4 Shift, 5 AltGr, 6 ignored, 7 Pause, 8 Break, 9 Alt+Enter).
def h(what, key=0, meaning=0):
    return bytes([what | (0x80 if key > 255 else 0), key & 0xff, meaning])


write("held_keys", [
    h(0, 50, 4) + h(0, 38, 1) + h(4, 50) + h(4, 38),
    h(0, 38, 1) + h(3, 38, 0) + h(3, 38, 0) + h(4, 38),
    h(3, 36, 2) + h(3, 36, 2) + h(4, 36) + h(0, 36, 2) + h(4, 36),
    h(0, 38) + h(0, 300, 3) + h(5) + h(4, 38) + h(3, 300, 3),
    h(0, 9, 9) + h(3, 9, 9) + h(4, 9) + h(0, 10, 6) + h(3, 10, 6) + h(0, 11, 8),
    h(0, 36, 2) + h(6) + h(3, 36, 2) + h(3, 36, 2) + h(4, 36) + h(0, 36, 2),
    h(0, 36, 2) + h(0, 104, 2) + h(6) + h(4, 104) + h(3, 36, 2) + h(4, 36),
    h(0, 4) + h(0, 4, 1) + h(4, 4),
    # Pause, a key that ends it held across the next Pause, then let go.
    h(0, 127, 7) + h(4, 127) + h(0, 29, 0) + h(0, 127, 7) + h(4, 127) + h(4, 29) + h(0, 38),
])

# The window: press (0), release (2) and focus lost (3) records of real key events.
def x(kind, keycode, state, keysym, typed=b""):
    return bytes([kind, keycode]) + struct.pack("<HI", state, keysym) + bytes([len(typed)]) + typed


def tap(keycode, state, keysym, typed=b""):
    return x(0, keycode, state, keysym, typed) + x(2, keycode, state, keysym)


FOCUS = x(3, 0, 0, 0)
write("x11_keys", [
    tap(38, 0, 0x61, b"a") + tap(38, 1, 0x41, b"A") + tap(38, 2, 0x41, b"A"),
    x(0, 50, 0, 0xFFE1) + tap(38, 1, 0x41, b"A") + x(2, 50, 1, 0xFFE1),
    tap(36, 0, 0xFF0D, b"\r") + tap(104, 0, 0xFF8D, b"\r") + tap(22, 0, 0xFF08, b"\b"),
    tap(23, 0, 0xFF09, b"\t") + tap(23, 1, 0xFE20, b"\t") + tap(9, 0, 0xFF1B, b"\x1b"),
    tap(111, 0, 0xFF52) + tap(79, 0, 0xFF95) + tap(79, 16, 0xFFB7, b"7") + tap(67, 0, 0xFFBE),
    tap(127, 0, 0xFF13) + tap(38, 0, 0x61, b"a") + tap(127, 4, 0xFF6B),
    x(0, 64, 0, 0xFFE9) + tap(36, 8, 0xFF0D, b"\r") + x(2, 64, 8, 0xFFE9),
    x(0, 37, 0, 0xFFE3) + tap(38, 4, 0x61, b"\x01") + x(2, 37, 4, 0xFFE3),
    tap(66, 0, 0xFFE5) + tap(38, 2, 0x41, b"A") + tap(108, 0, 0xFE03) + tap(77, 0, 0xFF7F),
    tap(26, 0, 0xE9, b"\xe9") + tap(65, 0, 0x20, b" ") + tap(133, 0, 0xFFEB),
    x(0, 38, 0, 0x61, b"a") + x(0, 38, 0, 0x61, b"a") + x(0, 111, 0, 0xFF52) + FOCUS,
    x(0, 38, 0, 0x61, b"a") + FOCUS + x(2, 38, 0, 0x61),
])

# The page: keydown records of modifiers, code and key, as browsers send them.
def w(modifiers, code, key):
    code, key = code.encode(), key.encode()
    return bytes([modifiers, len(code)]) + code + bytes([len(key)]) + key


write("web_keys", [
    w(0, "KeyA", "a") + w(0, "KeyA", "A") + w(0, "Digit1", "!") + w(0, "Space", " "),
    w(0, "ShiftLeft", "Shift") + w(0, "ControlRight", "Control") + w(0, "AltRight", "AltGraph"),
    w(0, "Enter", "Enter") + w(0, "NumpadEnter", "Enter") + w(2, "Enter", "Enter"),
    w(0, "Backspace", "Backspace") + w(0, "Tab", "Tab") + w(0, "Escape", "Escape"),
    w(0, "ArrowUp", "ArrowUp") + w(0, "Numpad7", "Home") + w(0, "Numpad7", "7"),
    w(1, "F5", "F5") + w(0, "F12", "F12") + w(0, "Pause", "Pause") + w(1, "Pause", "Cancel"),
    w(1, "KeyL", "l") + w(1, "KeyA", "a") + w(3, "KeyD", "d") + w(4, "KeyC", "c"),
    w(0, "Quote", "Dead") + w(0, "KeyE", "é") + w(0, "MetaLeft", "Meta") + w(0, "", ""),
    w(0, "CapsLock", "CapsLock") + w(0, "NumLock", "NumLock") + w(1, "BracketLeft", "["),
    # Android's soft keyboards name no physical key.
    w(0, "", "Enter") + w(0, "", "Backspace") + w(0, "", "Unidentified") + w(1, "", "F5") +
    w(0, "", "ArrowUp") + w(0, "", "Shift") + w(2, "", "Enter") + w(1, "", "Cancel"),
])

# The soft keyboard: a piece length (0 is the page's 255), then text as input events carry it:
# words, a swipe's word and space, a paste with line ends, deletions, accents and emoji, and
# malformed UTF-8 (stray and cut sequences, an overlong form, a surrogate, past U+10FFFF).
def typed(piece, text):
    return bytes([piece]) + (text.encode() if isinstance(text, str) else text)


write("typed_text", [
    typed(0, "enter hotel\n"), typed(0, "W\nS\nE\nS\nE\nE\nENTER HOTEL\n"),
    typed(1, "read note\r\nexamine note\r"), typed(0, "examine \b\b\b\b\x7fdemon\t"),
    typed(3, "caf\u00e9 \u00fcber na\u00efve \u00df\u20ac"), typed(0, "go \U0001F600 west \U0001F47B\u200d"),
    typed(0, "I" * 300 + "\n"), typed(2, "\r\n\r\n\rx\n\r"),
    typed(0, b"\x80w\xe2\x82s\xc0\xafe\xed\xa0\x80n\xf4\x90\x80\x80\xff\xfe\xf0\x9f"),
    typed(0, b"\x00\x01\x1b[A\x03\x1aq"), typed(5, " ~!@#$%^&*()_+{}|:\"<>?`-=[]\\;',./"),
])

# Pictures: the countdown's picture with the times it shows, and numbers it must not choke on.
def picture(numbers, text):
    return bytes([len(numbers)]) + b"".join(struct.pack("<d", n) for n in numbers) + text


inf, nan = float("inf"), float("nan")
write("pictures", [
    picture([9, 59.48], b" ###:##.###"), picture([10, 0], b" ###:##.###"),
    picture([9, 5.25], b" ###:##.###"), picture([0, 59.9995], b" ###:##.###"),
    picture([-1, -0.0005], b" ###:##.###"), picture([1440, 0.5], b" ###:##.###"),
    picture([nan, inf], b" ###:##.###"), picture([-inf, -0.0], b" ###:##.###"),
    picture([1e308, 5e-324], b"#.# ##"), picture([0.5, -0.5], b".## #"),
    picture([99.5, 2.675], b"## #.##"), picture([1], b"## # #"),
])

# The game: a start (0 is the car, 8 the hotel's street), then what the player types.
write("typed_commands", [
    b"\x00W\nS\nE\nS\nE\nE\nENTER HOTEL\n",
    b"\x00read note\n \nexamine note\n \nHELP\n \nI\n \nenter car\n",
    b"\x08examine demon\n\x1b\nINV\n1\nGO WEST\nwest\nQUIT\n",
    b"\x02NORTH\nGO  SOUTH \nXYZZY\n\nS\bN\n\b\b\bEND\n",
    b"\x04" + b"~" * 31 + b"\n",
    b"\x06H\n\x1bITEMS\n1USE\nEXIT\n",
])

# The Windows window: key-down (0), key-up (2) and focus lost (3) records of real messages:
# the virtual key, the scan code, flags (1 extended, 2 repeat, 4 Alt, 8 Ctrl), the character.
def m(kind, vk, scan, flags=0, char=""):
    return struct.pack("<BHiBH", kind, vk, scan, flags, ord(char) if char else 0)


def press(vk, scan, flags=0, char=""):
    return m(0, vk, scan, flags, char) + m(2, vk, scan, flags & 1)


SHIFT = m(0, 0x10, 0x2A)
SHIFT_UP = m(2, 0x10, 0x2A)
LOST = m(3, 0, 0)
write("windows_keys", [
    press(0x41, 0x1E, 0, "a") + press(0x5A, 0x2C, 0, "z") + press(0x20, 0x39, 0, " "),
    SHIFT + press(0x41, 0x1E, 0, "A") + SHIFT_UP + m(0, 0x10, 0x36) + m(2, 0x10, 0x36),
    press(0x0D, 0x1C, 0, "\r") + press(0x0D, 0x1C, 1, "\r") + press(0x08, 0x0E, 0, "\b"),
    press(0x09, 0x0F, 0, "\t") + press(0x1B, 0x01, 0, "\x1b"),
    press(0x26, 0x48, 1) + press(0x28, 0x50, 1) + press(0x25, 0x4B, 1) + press(0x27, 0x4D, 1),
    press(0x24, 0x47, 1) + press(0x23, 0x4F, 1) + press(0x21, 0x49, 1) + press(0x2E, 0x53, 1),
    press(0x70, 0x3B) + press(0x79, 0x44) + press(0x7A, 0x57) + press(0x7B, 0x58),
    press(0x13, 0x45) + press(0x41, 0x1E, 0, "a") + press(0x41, 0x1E, 0, "a"),
    m(0, 0x11, 0x1D, 8) + press(0x03, 0x46, 9) + m(2, 0x11, 0x1D),
    m(0, 0x12, 0x38, 4) + press(0x0D, 0x1C, 4, "\r") + m(2, 0x12, 0x38),
    press(0x67, 0x47, 0, "7") + press(0x24, 0x47) + press(0x6B, 0x4E, 0, "+") + press(0x90, 0x45, 1),
    m(0, 0x11, 0x1D, 8) + press(0x41, 0x1E, 8, "\x01") + m(2, 0x11, 0x1D),
    m(0, 0x41, 0x1E, 0, "a") + m(0, 0x41, 0x1E, 2, "a") + m(0, 0x26, 0x48, 1) + LOST,
    m(0, 0x41, 0, 0, "a") + m(0, 0x70, 0) + LOST + m(2, 0x41, 0),
    press(0x45, 0x12, 0, "\u00e9") + press(0x5B, 0x5B, 1) + m(0, 0x41, -1, 0, "a") + LOST,
])
