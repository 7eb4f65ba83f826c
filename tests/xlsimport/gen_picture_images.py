#!/usr/bin/python3
# The bitmap pictures of the picture fixtures, made with python3-pil, and
# bitmaps of other header and palette layouts written here: PNG (with and
# without transparency), JPEG, BMP of 24 bits, of 8 bits with a whole
# palette, of 8 bits with 16 colours used, of 4 bits and of 1 bit; and the
# Windows metafile with its placeable header, for the writers that read only
# that form. Run by make_picture_fixtures.sh.
#   gen_picture_images.py <image folder>   (drawing.wmf must be there)
import struct
import sys

from PIL import Image, ImageDraw

out = sys.argv[1]


def scene(w, h, mode="RGB"):
    im = Image.new(mode, (w, h), (255, 255, 255, 0) if mode == "RGBA" else (255, 255, 255))
    d = ImageDraw.Draw(im)
    d.rectangle([3, 3, w * 2 // 3, h * 3 // 4], fill=(200, 30, 30, 255) if mode == "RGBA" else (200, 30, 30))
    d.ellipse([w // 3, h // 5, w - 4, h - 4], fill=(30, 160, 60, 200) if mode == "RGBA" else (30, 160, 60))
    return im


def gradient(w, h):
    im = Image.new("RGB", (w, h))
    im.putdata([(x * 255 // w, y * 255 // h, (x + y) * 127 // (w + h)) for y in range(h) for x in range(w)])
    return im


def bmp(path, w, h, bits, colours, pixel):
    """A bitmap file with an info header, colours palette entries (biClrUsed
    = colours, 0 meaning a whole palette) and pixel(x, y) as indices."""
    count = colours or (1 << bits)
    palette = b"".join(struct.pack("<BBBB", (i * 37) % 256, (i * 91) % 256, (i * 53) % 256, 0) for i in range(count))
    stride = (w * bits + 31) // 32 * 4
    rows = []
    for y in range(h - 1, -1, -1):
        acc, n, row = 0, 0, bytearray()
        for x in range(w):
            acc = (acc << bits) | pixel(x, y)
            n += bits
            if n == 8:
                row.append(acc)
                acc, n = 0, 0
        if n:
            row.append(acc << (8 - n))
        rows.append(bytes(row) + bytes(stride - len(row)))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(pixels), 2835, 2835, colours, 0)
    offset = 14 + len(info) + len(palette)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels)


scene(90, 50).save(out + "/shapes.png")
scene(40, 40, "RGBA").save(out + "/clear.png")
gradient(120, 80).save(out + "/photo.jpg", quality=85)
scene(60, 40).save(out + "/true24.bmp")
scene(70, 45).convert("P", palette=Image.ADAPTIVE, colors=256).save(out + "/pal8.bmp")
scene(33, 21).convert("1").save(out + "/mono.bmp")
bmp(out + "/used16.bmp", 37, 19, 8, 16, lambda x, y: (x + y) % 16)
bmp(out + "/nibble.bmp", 45, 30, 4, 0, lambda x, y: (x // 3 + y // 5) % 16)

wmf = open(out + "/drawing.wmf", "rb").read()
header = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 240, 160, 96, 0)
check = 0
for i in range(0, 20, 2):
    check ^= struct.unpack_from("<H", header, i)[0]
with open(out + "/drawing_placeable.wmf", "wb") as f:
    f.write(header + struct.pack("<H", check) + wmf)
