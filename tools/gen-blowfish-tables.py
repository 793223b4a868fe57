#!/usr/bin/env python3
"""Prints the initial Blowfish P-array and S-boxes as C++ constants.

Blowfish starts from the fractional part of pi written in hexadecimal: the first 18 32-bit words
are the P-array, the next 4 x 256 words the S-boxes in order. Needs mpmath.
    tools/gen-blowfish-tables.py > /tmp/tables.txt   (then paste into KXBlowFish.cpp)
"""
import mpmath

WORDS = 18 + 4 * 256
HEX_DIGITS = WORDS * 8

# Enough decimal precision for HEX_DIGITS hexadecimal digits, plus guard digits.
mpmath.mp.dps = int(HEX_DIGITS * 1.2042) + 50
frac = mpmath.pi - 3
# Scale the fraction by 16^HEX_DIGITS and take the integer part: its hex digits are pi's.
scaled = int(mpmath.floor(frac * mpmath.mpf(16) ** HEX_DIGITS))
digits = format(scaled, "0{}x".format(HEX_DIGITS)).upper()
assert len(digits) == HEX_DIGITS
words = ["0x" + digits[i * 8:(i + 1) * 8] for i in range(WORDS)]
assert words[0] == "0x243F6A88"  # pi = 3.243F6A88 85A308D3 ... in hexadecimal


def emit(name, values, indent):
    print("{}{} = {{".format(indent, name))
    for i in range(0, len(values), 8):
        print(indent + "    " + ", ".join(values[i:i + 8]) + ",")
    print(indent + "};")


emit("constexpr std::uint32_t kInitialP[18]", words[:18], "")
print("constexpr std::uint32_t kInitialS[4][256] = {")
for box in range(4):
    start = 18 + box * 256
    print("  {{  // S-box {}".format(box + 1))
    vals = words[start:start + 256]
    for i in range(0, 256, 8):
        print("    " + ", ".join(vals[i:i + 8]) + ",")
    print("  },")
print("};")
