#!/usr/bin/env python3
"""Converts 8x16 PSF console fonts into console/font_data.cpp, in code page 437 order.

Usage:
    python3 tools/psf_to_cpp.py [-o OUTPUT.cpp] [--license FILE] FONT.psf[.gz] [FONT...]

    FONT      PSF1 or PSF2 fonts, 8 pixels wide and 16 high, with Unicode tables, the first
              preferred; the game's font was made from (package console-setup-linux):
                  python3 tools/psf_to_cpp.py \
                      /usr/share/consolefonts/FullGreek-VGA16.psf.gz \
                      /usr/share/consolefonts/Uni2-VGA16.psf.gz
    -o        where to write the C++ source (default: console/font_data.cpp of this repo)
    --license the notice put at the top of the output (default: console/FONT-LICENSE.txt)

Each code 0-255 is mapped to its Unicode character (code page 437, with the graphic
symbols for 1-31 and 127). A font's Unicode table lists, per glyph, the character it was
drawn for and then look-alikes it stands in for (such as a single line for a double line),
so a glyph drawn for the character is taken from any of the fonts before a stand-in. A
code no font has stays blank; blanks and stand-ins are listed on stderr. Printable ASCII
(32-126) must all be present and all different, or nothing is written and the exit status
is 1. Python 3 standard library only.
"""

import argparse
import gzip
import pathlib
import struct
import sys
import unicodedata

REPO = pathlib.Path(__file__).resolve().parent.parent

PSF1_MAGIC = b"\x36\x04"
PSF1_MODE512 = 0x01
PSF1_MODEHASTAB = 0x02
PSF1_MODESEQ = 0x04
PSF2_MAGIC = b"\x72\xb5\x4a\x86"
PSF2_HAS_UNICODE_TABLE = 0x01

# Code page 437's pictures for the control codes 1-31 (code 0 is blank).
CP437_LOW = [
    None, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]
HOUSE = 0x2302  # code 127

# Look-alikes tried when the font lacks the usual character for a code.
ALTERNATES = {
    0x10: [0x25B6],          # right-pointing pointer / triangle
    0x11: [0x25C0],          # left-pointing pointer / triangle
    0xE1: [0x03B2],          # sharp s / Greek beta
    0xE6: [0x03BC],          # micro sign / Greek mu
    0xEA: [0x2126],          # Omega / ohm sign
    0xED: [0x03D5, 0x2205],  # phi / empty set
    0xEE: [0x2208],          # epsilon / element of
}


class FontError(Exception):
    pass


def cp437_to_unicode(code):
    """The Unicode code point code page 437 shows for `code`, or None for code 0."""
    if code < 32:
        return CP437_LOW[code]
    if code == 127:
        return HOUSE
    return ord(bytes([code]).decode("cp437"))


class Font:
    """A font's glyphs by character: `drawn` for the character, `stand_in` for a look-alike."""

    def __init__(self, name):
        self.name = name
        self.drawn = {}
        self.stand_in = {}

    def add(self, glyph, characters):
        for i, point in enumerate(characters):
            (self.stand_in if i else self.drawn).setdefault(point, glyph)


def read_psf(path):
    data = pathlib.Path(path).read_bytes()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    font = Font(pathlib.Path(path).name)
    if data[:2] == PSF1_MAGIC:
        read_psf1(data, font)
    elif data[:4] == PSF2_MAGIC:
        read_psf2(data, font)
    else:
        raise FontError(f"{path}: not a PSF font")
    return font


def read_psf1(data, font):
    mode, height = data[2], data[3]
    if height != 16:
        raise FontError(f"{font.name}: glyphs are 8x{height}, not 8x16")
    count = 512 if mode & PSF1_MODE512 else 256
    pos = 4 + count * height
    if len(data) < pos:
        raise FontError(f"{font.name}: cut short")
    if not mode & (PSF1_MODEHASTAB | PSF1_MODESEQ):
        raise FontError(f"{font.name}: no Unicode table")
    for index in range(count):
        characters = []
        in_sequence = False
        while True:
            if pos + 2 > len(data):
                raise FontError(f"{font.name}: Unicode table cut short")
            (value,) = struct.unpack_from("<H", data, pos)
            pos += 2
            if value == 0xFFFF:
                break
            if value == 0xFFFE:
                in_sequence = True  # combining sequences follow: not single characters
            elif not in_sequence:
                characters.append(value)
        font.add(bytes(data[4 + index * height:4 + (index + 1) * height]), characters)


def read_psf2(data, font):
    (_, _, header_size, flags, count, char_size, height, width) = struct.unpack_from("<4sIIIIIII", data)
    if (width, height) != (8, 16) or char_size != 16:
        raise FontError(f"{font.name}: glyphs are {width}x{height}, not 8x16")
    pos = header_size + count * char_size
    if len(data) < pos:
        raise FontError(f"{font.name}: cut short")
    if not flags & PSF2_HAS_UNICODE_TABLE:
        raise FontError(f"{font.name}: no Unicode table")
    for index in range(count):
        stop = data.find(b"\xff", pos)
        if stop < 0:
            raise FontError(f"{font.name}: Unicode table cut short")
        singles = data[pos:stop].split(b"\xfe")[0]  # after 0xFE come sequences
        pos = stop + 1
        glyph = bytes(data[header_size + index * char_size:header_size + (index + 1) * char_size])
        font.add(glyph, [ord(ch) for ch in singles.decode("utf-8")])


def find_glyph(code, fonts):
    """Returns (glyph, note) for `code`: note is None for a glyph drawn for it, else a
    description of the stand-in; (None, None) when no font has one."""
    wanted = cp437_to_unicode(code)
    if wanted is None:
        return None, None
    candidates = [wanted] + ALTERNATES.get(code, [])
    for point in candidates:
        for font in fonts:
            if point in font.drawn:
                note = None if point == wanted else f"drawn for U+{point:04X}, {font.name}"
                return font.drawn[point], note
    for point in candidates:
        for font in fonts:
            if point in font.stand_in:
                return font.stand_in[point], f"a look-alike for U+{point:04X}, {font.name}"
    return None, None


def cp437_font(fonts):
    """Returns (glyphs, notes): 256 glyphs in code page 437 order, and a note for each code
    left blank or given a stand-in."""
    glyphs, notes = [], {}
    for code in range(256):
        glyph, note = find_glyph(code, fonts)
        if glyph is None and cp437_to_unicode(code) is not None:
            note = "no glyph; left blank"
        glyphs.append(glyph or bytes(16))
        if note:
            notes[code] = note
    blank_ascii = [c for c in range(32, 127) if notes.get(c) == "no glyph; left blank"]
    if blank_ascii:
        raise FontError("no glyph for printable ASCII " + ", ".join(f"0x{c:02X}" for c in blank_ascii))
    if len(set(glyphs[32:127])) != 127 - 32:
        raise FontError("two printable ASCII characters share a glyph")
    return glyphs, notes


def describe(code):
    point = cp437_to_unicode(code)
    if point is None:
        return f"0x{code:02X} (blank)"
    ch = chr(point)
    name = unicodedata.name(ch, f"U+{point:04X}")
    shown = ch if ch.isprintable() and not unicodedata.combining(ch) else " "
    return f"0x{code:02X} '{shown}' {name}"


def render(glyphs, sources, notice):
    lines = ["// The built-in 8x16 VGA glyphs in code page 437 order, generated by tools/psf_to_cpp.py."]
    lines.append("//")
    for text in notice.rstrip("\n").split("\n"):
        lines.append(("// " + text).rstrip())
    lines += [
        "//",
        f"// Generated from {', '.join(sources)}.",
        "// Do not edit by hand: change the converter or its fonts and run it again.",
        "",
        '#include "font.h"',
        "",
        "namespace console {",
        "",
        "const std::array<Glyph, 256> kFont = {{",
    ]
    for code, glyph in enumerate(glyphs):
        rows = [f"0x{b:02X}" for b in glyph]
        lines.append(f"    // {describe(code)}")
        lines.append("    {{" + ", ".join(rows[:8]) + ",")
        lines.append("      " + ", ".join(rows[8:]) + "}},")
    lines += ["}};", "", "}  // namespace console", ""]
    return "\n".join(lines)


def main(argv):
    parser = argparse.ArgumentParser(description="Convert 8x16 PSF fonts to console/font_data.cpp.")
    parser.add_argument("fonts", nargs="+", metavar="FONT")
    parser.add_argument("-o", "--output", default=str(REPO / "console" / "font_data.cpp"))
    parser.add_argument("--license", default=str(REPO / "console" / "FONT-LICENSE.txt"))
    args = parser.parse_args(argv)
    try:
        fonts = [read_psf(path) for path in args.fonts]
        glyphs, notes = cp437_font(fonts)
        notice = pathlib.Path(args.license).read_text(encoding="utf-8")
    except (FontError, OSError, UnicodeDecodeError) as error:
        print(f"psf_to_cpp: {error}", file=sys.stderr)
        return 1
    text = render(glyphs, [font.name for font in fonts], notice)
    pathlib.Path(args.output).write_text(text, encoding="utf-8")
    for code, note in notes.items():
        print(f"psf_to_cpp: {describe(code)}: {note}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
