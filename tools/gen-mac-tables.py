#!/usr/bin/env python3
"""Regenerates the six 128-entry tables of ACharMap (zrutil/host/ACharMap.cpp).

Each table composes, through Unicode, Apple's mapping of a Mac character set with Microsoft's
mapping of the matching Windows code page, as Python's codecs carry them (mac_roman/cp1252,
mac_latin2/cp1250, mac_cyrillic/cp1251). A character the target set lacks becomes '?', then the
hand-chosen look-alikes and currency/accent choices below replace individual entries.

  python3 tools/gen-mac-tables.py            # print the table block
  python3 tools/gen-mac-tables.py --write    # rewrite the block in ACharMap.cpp
  python3 tools/gen-mac-tables.py --check    # exit 1 when ACharMap.cpp is out of date
"""

import pathlib
import sys

# (code page, Mac codec, Windows codec)
PAIRS = [(1252, "mac_roman", "cp1252"), (1250, "mac_latin2", "cp1250"),
         (1251, "mac_cyrillic", "cp1251")]

# Apple's current editions: Mac OS Roman 0xDB and Mac OS Cyrillic 0xFF are the euro sign, Mac
# OS Cyrillic 0xA2/0xB6 the Ukrainian ghe with upturn. Older codec builds differ here.
EDITION = {
    "mac_roman": {0xDB: "\u20ac"},
    "mac_cyrillic": {0xFF: "\u20ac", 0xA2: "\u0490", 0xB6: "\u0491"},
}

# Entries that differ from the composition: (direction, code page) -> {source: result}.
OVERRIDES = {
    ("MacToWin", 1252): {0xB2: 0x3C, 0xB3: 0x3E, 0xB6: 0xF0, 0xB7: 0x45, 0xC5: 0x3D, 0xDA: 0x2F,
                         0xDB: 0xA4, 0xF5: 0x69, 0xFA: 0x2E, 0xFB: 0xB0, 0xFD: 0x22},
    ("WinToMac", 1252): {0x80: 0x3F, 0xA4: 0xDB, 0xA6: 0x7C, 0xAD: 0xD0, 0xB2: 0x32, 0xB3: 0x33,
                         0xB9: 0x31, 0xBC: 0xDA, 0xBD: 0xDA, 0xBE: 0xDA, 0xD0: 0x44, 0xD7: 0x78,
                         0xDD: 0x59, 0xDE: 0x50, 0xF0: 0xB6, 0xFD: 0x79, 0xFE: 0x70},
    ("MacToWin", 1250): {0xFF: 0xA2},
    ("WinToMac", 1250): {0xA1: 0x3F, 0xA2: 0xFF, 0xAD: 0xD0},
    ("MacToWin", 1251): {0xA2: 0x3F, 0xB6: 0x3F, 0xFF: 0xA4},
    ("WinToMac", 1251): {0x82: 0x2C, 0x88: 0x3F, 0xA4: 0xFF, 0xA5: 0x3F, 0xAD: 0xD0, 0xB4: 0x3F},
}

BEGIN = "// BEGIN GENERATED TABLES (tools/gen-mac-tables.py)"
END = "// END GENERATED TABLES"
TARGET = pathlib.Path(__file__).resolve().parent.parent / "zrutil" / "host" / "ACharMap.cpp"


def decode_table(codec):
    """Unicode character of each code 128..255 (None where the codec has none)."""
    chars = {}
    for code in range(128, 256):
        try:
            chars[code] = bytes([code]).decode(codec)
        except UnicodeDecodeError:
            chars[code] = None
    chars.update(EDITION.get(codec, {}))
    return chars


def compose(source, target):
    """source code -> target code through Unicode; '?' where the target lacks the character."""
    reverse = {ch: code for code, ch in target.items() if ch is not None}
    table = []
    for code in range(128, 256):
        ch = source[code]
        table.append(reverse.get(ch, 0x3F) if ch is not None else 0x3F)
    return table


def tables():
    out = []
    for page, mac_codec, win_codec in PAIRS:
        mac, win = decode_table(mac_codec), decode_table(win_codec)
        for direction, src, dst in (("MacToWin", mac, win), ("WinToMac", win, mac)):
            table = compose(src, dst)
            for code, value in OVERRIDES[(direction, page)].items():
                table[code - 128] = value
            out.append((direction, page, mac_codec, win_codec, table))
    return out


def render():
    lines = [BEGIN, "// clang-format off"]
    for direction, page, mac_codec, win_codec, table in tables():
        src, dst = (mac_codec, win_codec) if direction == "MacToWin" else (win_codec, mac_codec)
        name = "k%s%d" % (direction, page)
        lines.append("// %s -> %s, indexed by code - 0x80." % (src, dst))
        lines.append("constexpr unsigned char %s[128] = {" % name)
        for row in range(0, 128, 8):
            cells = ", ".join("0x%02X" % v for v in table[row:row + 8])
            lines.append("    %s,  // %02X" % (cells, 0x80 + row))
        lines.append("};")
    lines.append("// clang-format on")
    lines.append(END)
    return "\n".join(lines) + "\n"


def splice(text, block):
    start = text.index(BEGIN)
    stop = text.index(END, start) + len(END) + 1
    return text[:start] + block + text[stop:]


def main(argv):
    block = render()
    if len(argv) < 2:
        sys.stdout.write(block)
        return 0
    current = TARGET.read_text()
    updated = splice(current, block)
    if argv[1] == "--check":
        if current != updated:
            sys.stderr.write("%s: tables out of date; run %s --write\n" % (TARGET, argv[0]))
            return 1
        return 0
    if argv[1] == "--write":
        if current != updated:
            TARGET.write_text(updated)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
