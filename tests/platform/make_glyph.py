#!/usr/bin/env python3
"""Writes glyph.bmp: a 32x16 24-bit bitmap of two 16x16 glyphs (normal, disabled).
Background (also the lower left pixel) is magenta, the transparent colour; the
normal glyph is a red square, the disabled one a grey square, both at 4..11."""
import struct

W, H = 32, 16
KEY, RED, GREY = (255, 0, 255), (255, 0, 0), (128, 128, 128)

def pixel(x, y):
    gx = x % 16
    if 4 <= gx < 12 and 4 <= y < 12:
        return RED if x < 16 else GREY
    return KEY

row_size = (W * 3 + 3) // 4 * 4
data = bytearray()
for y in reversed(range(H)):          # bottom-up rows
    row = bytearray()
    for x in range(W):
        r, g, b = pixel(x, y)
        row += bytes((b, g, r))
    row += b"\0" * (row_size - len(row))
    data += row
header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
with open("glyph.bmp", "wb") as f:
    f.write(header + info + data)
