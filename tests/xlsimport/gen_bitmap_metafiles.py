#!/usr/bin/python3
# Enhanced metafiles that each hold one 24-bit bitmap, as programs save a
# picture pasted as a metafile: bar charts on white (deflate about 100 to 1),
# a near-blank page and two scanned pages of a few lines of text (about 1000
# to 1; 17,280,228 and 60,000,228 bytes). Each is a header, one STRETCHDIBITS
# record with the bitmap and the end record. They are kept gzipped (bars,
# chart, blank, scan and scan_large .emf.gz; the tests read them through
# zlib).
# Drawn with python3-pil. Run by make_picture_fixtures.sh.
#   gen_bitmap_metafiles.py <image folder>
import gzip
import struct
import sys

from PIL import Image, ImageDraw

out = sys.argv[1]


def bar_chart(w, h):
    im = Image.new("RGB", (w, h), (255, 255, 255))
    d = ImageDraw.Draw(im)
    for y in range(h // 10, h - 60, h // 10):
        d.line([60, y, w - 20, y], fill=(220, 220, 220))
    d.line([60, 20, 60, h - 60], fill=(0, 0, 0), width=2)
    d.line([60, h - 60, w - 20, h - 60], fill=(0, 0, 0), width=2)
    heights = [0.55, 0.8, 0.35, 0.9, 0.62, 0.47]
    colours = [(200, 40, 40), (40, 120, 200), (60, 170, 80), (230, 160, 30), (140, 60, 170), (40, 170, 170)]
    step = (w - 100) // len(heights)
    for i, (f, c) in enumerate(zip(heights, colours)):
        top = int((h - 80) * (1 - f)) + 20
        x = 80 + i * step
        # Shaded bars: each row a little darker than the one above it.
        for y in range(top, h - 61):
            k = (y - top) * 60 // (h - 60 - top)
            d.line([x, y, x + step - 30, y], fill=tuple(max(v - k, 0) for v in c))
    return im


def near_blank(w, h):
    im = Image.new("RGB", (w, h), (255, 255, 255))
    d = ImageDraw.Draw(im)
    d.line([w // 10, h // 12, w // 3, h // 12], fill=(90, 90, 90), width=2)
    d.line([w - 160, h - 50, w - 100, h - 50], fill=(90, 90, 90))
    return im


def scanned_page(w, h):
    """A white page with a heading and short lines of grey strokes."""
    im = Image.new("RGB", (w, h), (255, 255, 255))
    d = ImageDraw.Draw(im)
    d.rectangle([w // 8, h // 14, w // 2, h // 14 + 12], fill=(40, 40, 40))
    for i in range(6):
        y = h // 6 + i * 40
        d.line([w // 8, y, w // 8 + (w * (5 + i % 3)) // 12, y], fill=(110, 110, 110), width=3)
    d.line([w - w // 5, h - h // 16, w - w // 8, h - h // 16], fill=(110, 110, 110), width=2)
    return im


def emf(im):
    """The metafile of one bitmap shown at its size, in pixels at 96 dpi."""
    w, h = im.size
    # Bottom-up rows of BGR pixels, each padded to 4 bytes.
    flat = im.transpose(Image.FLIP_TOP_BOTTOM).tobytes("raw", "BGR")
    pad = b"\0" * (-3 * w % 4)
    bits = flat if not pad else b"".join(flat[y * 3 * w:(y + 1) * 3 * w] + pad for y in range(h))
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(bits), 3780, 3780, 0, 0)
    bounds = struct.pack("<iiii", 0, 0, w - 1, h - 1)
    stretch = struct.pack("<II", 0x51, 80 + len(info) + len(bits)) + bounds + struct.pack(
        "<iiiiiiIIIIIIii", 0, 0, 0, 0, w, h, 80, len(info), 80 + len(info), len(bits), 0, 0x00CC0020, w, h)
    end = struct.pack("<IIIII", 0x0E, 20, 0, 16, 20)
    total = 88 + len(stretch) + len(info) + len(bits) + len(end)
    # Frame in 0.01 mm; a 1024 x 768 device of 270.93 x 203.2 mm (96 dpi).
    frame = struct.pack("<iiii", 0, 0, w * 2540 // 96, h * 2540 // 96)
    header = struct.pack("<II", 0x01, 88) + bounds + frame + struct.pack(
        "<IIIIHHIIIiiii", 0x464D4520, 0x10000, total, 3, 1, 0, 0, 0, 0, 1024, 768, 271, 203)
    return header + stretch + info + bits + end


for name, draw, size in (("bars.emf", bar_chart, (700, 1000)), ("blank.emf", near_blank, (1200, 900)),
                         ("chart.emf", bar_chart, (800, 1200)), ("scan.emf", scanned_page, (2400, 2400)),
                         ("scan_large.emf", scanned_page, (4000, 5000))):
    with open(out + "/" + name + ".gz", "wb") as f:
        with gzip.GzipFile(filename=name, mode="wb", fileobj=f, mtime=0) as z:
            z.write(emf(draw(*size)))
