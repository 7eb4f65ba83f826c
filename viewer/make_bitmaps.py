#!/usr/bin/env python3
"""Writes the viewer's bitmaps (24-bit .bmp, magenta background as the
transparent colour where the picture is a glyph):
  logo.bmp           82x25  the main window's logo
  glyph_preview.bmp  32x16  normal and disabled glyph of "Vista preliminar"
  glyph_print.bmp    32x16  the same for "Imprimir"
  glyph_exit.bmp     32x16  the same for "Salir"
  preview_buttons.bmp 176x16 the preview window's eleven tool bar images:
      0 zoom to fit, 1 100 %, 2 zoom to width, 3 first, 4 previous, 5 next,
      6 last, 7 printer setup, 8 print, 9 load, 10 save
Run from this folder."""
import struct

KEY = (255, 0, 255)
BLACK, WHITE, GREY = (0, 0, 0), (255, 255, 255), (128, 128, 128)
NAVY, RED, GREEN, YELLOW = (0, 0, 128), (192, 0, 0), (0, 128, 0), (255, 224, 0)


def write_bmp(name, w, h, pixel):
    row_size = (w * 3 + 3) // 4 * 4
    data = bytearray()
    for y in reversed(range(h)):
        row = bytearray()
        for x in range(w):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        data += row + b"\0" * (row_size - len(row))
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(name, "wb") as f:
        f.write(header + info + data)


def page(x, y):
    return 3 <= x <= 11 and 1 <= y <= 14


def page_ink(x, y):
    if x in (3, 11) or y in (1, 14):
        return BLACK
    if y in (4, 7, 10) and 5 <= x <= 9:
        return NAVY
    return WHITE


def magnifier(x, y):
    dx, dy = x - 6, y - 6
    d = dx * dx + dy * dy
    if 16 <= d <= 25:
        return BLACK
    if d < 16:
        return (224, 240, 255)
    if x == y and 10 <= x <= 14 or x == y + 1 and 10 <= x <= 14:
        return (96, 64, 0)
    return None


def arrow(x, y, direction, bar):
    # A filled triangle pointing left (-1) or right (+1), with a bar at the tip.
    cx = 8
    t = abs(y - 8)
    if direction < 0:
        inside = 5 + t <= x <= 10
        tip = bar and x == 3 and 4 <= y <= 12
    else:
        inside = 5 <= x <= 10 - t
        tip = bar and x == 12 and 4 <= y <= 12
    if tip:
        return BLACK
    if inside and 4 <= y <= 12:
        return GREEN
    return None


def printer(x, y):
    if 4 <= x <= 11 and 2 <= y <= 6:
        return WHITE if not (x in (4, 11) or y == 2) else BLACK
    if 1 <= x <= 14 and 7 <= y <= 12:
        return GREY if not (y in (7, 12) or x in (1, 14)) else BLACK
    if 4 <= x <= 11 and 13 <= y <= 14:
        return WHITE if x not in (4, 11) else BLACK
    return None


def button_image(i, x, y):
    if i in (0, 1, 2):
        m = magnifier(x, y)
        if m:
            return m
        if i == 0 and 1 <= x <= 3 and 12 <= y <= 14:
            return RED
        if i == 1 and y == 13 and 1 <= x <= 5:
            return RED
        if i == 2 and y == 14 and 0 <= x <= 15:
            return RED
        return KEY
    if i in (3, 4, 5, 6):
        a = arrow(x, y, -1 if i in (3, 4) else 1, i in (3, 6))
        return a or KEY
    if i in (7, 8):
        p = printer(x, y)
        if p:
            return p
        if i == 7 and 12 <= x <= 15 and 0 <= y <= 3:
            return YELLOW
        return KEY
    if i == 9:  # load: an open folder
        if 1 <= x <= 14 and 5 <= y <= 13:
            return BLACK if x in (1, 14) or y in (5, 13) else YELLOW
        if 1 <= x <= 6 and y == 4:
            return BLACK
        return KEY
    if i == 10:  # save: a disk
        if 1 <= x <= 14 and 1 <= y <= 14:
            if x in (1, 14) or y in (1, 14):
                return BLACK
            if 4 <= x <= 11 and 2 <= y <= 6:
                return WHITE
            return NAVY
        return KEY
    return KEY


def two_state(draw):
    def pixel(x, y):
        c = draw(x % 16, y)
        if c is None or c == KEY:
            return KEY
        if x >= 16:  # disabled: grey shape
            return GREY
        return c
    return pixel


def glyph_preview(x, y):
    if page(x, y):
        m = magnifier(x - 2, y - 2) if x >= 8 and y >= 8 else None
        return m or page_ink(x, y)
    return None


def glyph_exit(x, y):
    # A door with an arrow leaving it.
    if 2 <= x <= 8 and 1 <= y <= 14:
        return (128, 64, 0) if not (x in (2, 8) or y in (1, 14)) else BLACK
    if y == 8 and 9 <= x <= 14 or (x == 13 and 7 <= y <= 9) or (x == 12 and 6 <= y <= 10):
        return RED
    return None


def logo(x, y):
    # A small report page and the bars of a chart on a navy band.
    if x in (0, 81) or y in (0, 24):
        return BLACK
    if 4 <= x <= 17 and 3 <= y <= 21:
        return page_ink(x - 4 + 3, (y - 3) * 13 // 18 + 1) if True else WHITE
    for i, hgt in enumerate((8, 14, 11, 18, 6, 15, 12)):
        bx = 24 + i * 8
        if bx <= x <= bx + 5 and 22 - hgt <= y <= 21:
            return (YELLOW, GREEN, RED)[i % 3]
    return NAVY


write_bmp("logo.bmp", 82, 25, logo)
write_bmp("glyph_preview.bmp", 32, 16, two_state(glyph_preview))
write_bmp("glyph_print.bmp", 32, 16, two_state(printer))
write_bmp("glyph_exit.bmp", 32, 16, two_state(glyph_exit))
write_bmp("preview_buttons.bmp", 176, 16, lambda x, y: button_image(x // 16, x % 16, y))
