#!/usr/bin/python3
# Pictures written by Gnumeric's ssconvert: a Gnumeric workbook holding PNG,
# JPEG and enhanced metafile pictures bound to cells (several on a sheet, on
# two sheets, the PNG placed twice), saved as BIFF8; beside it the same
# workbook without them (_plain) and where each picture was placed
# (.pictures, the format of make_picture_fixtures.sh). The Gnumeric source
# of the workbook with pictures is kept beside it. Gnumeric writes a
# picture's id property without the BLIP-id mark, stores a picture anew for
# each placement and writes the bounds as given, the offsets as fractions of
# the cell's width (1/1024) and height (1/256). Run by
# make_picture_fixtures.sh.
#   gen_pictures_gnumeric.py <output folder> <image folder>
import base64
import os
import shutil
import subprocess
import sys
import tempfile

out, images = sys.argv[1], sys.argv[2]

# sheet, image, column 1, x within it, row 1, y within it, column 2, x, row 2, y
# (x and y as fractions of the cell)
PLACED = [
    (0, "shapes.png", 1, 0.0, 1, 0.0, 3, 0.5, 4, 0.5),
    (0, "photo.jpg", 4, 0.25, 1, 0.5, 6, 0.75, 6, 0.25),
    (0, "drawing.emf", 0, 0.0, 8, 0.0, 3, 0.0, 14, 0.0),
    (1, "shapes.png", 2, 0.0, 3, 0.0, 3, 0.0, 6, 0.0),
    (1, "clear.png", 0, 0.5, 0, 0.5, 1, 0.25, 2, 0.75),
]
CELLS = {
    0: [(r, 8, "%g" % (r * 2.5)) for r in range(12)] + [(r, 9, "label %d" % r) for r in range(0, 12, 4)],
    1: [(r, 5, "%d" % (7 - r)) for r in range(8)],
}
NAMES = ["Bilder", "Zweite"]
KINDS = {"png": "png", "jpg": "jpeg", "emf": "emf"}


def ref(col, row):
    return "%s%d" % (chr(ord("A") + col), row + 1)


def sheet(index, plain):
    objects = []
    for s, image, c1, x1, r1, y1, c2, x2, r2, y2 in PLACED:
        if s != index or plain:
            continue
        objects.append(
            '<gnm:SheetObjectImage ObjectBound="%s:%s" ObjectOffset="%g %g %g %g" Direction="17" Print="1" '
            'crop-top="0" crop-bottom="0" crop-left="0" crop-right="0">'
            '<Content image-type="%s" name="%s"/></gnm:SheetObjectImage>'
            % (ref(c1, r1), ref(c2, r2), x1, y1, x2, y2, KINDS[image.rsplit(".", 1)[1]], image))
    cells = []
    for r, c, v in CELLS[index]:
        kind = "60" if v.startswith("label") else "40"
        cells.append('<gnm:Cell Row="%d" Col="%d" ValueType="%s">%s</gnm:Cell>' % (r, c, kind, v))
    return ('<gnm:Sheet><gnm:Name>%s</gnm:Name><gnm:Objects>%s</gnm:Objects><gnm:Cells>%s</gnm:Cells></gnm:Sheet>'
            % (NAMES[index], "".join(objects), "".join(cells)))


def image_pool(plain):
    if plain:
        return ""
    entries = []
    for image in sorted({p[1] for p in PLACED}):
        data = base64.encodebytes(open(os.path.join(images, image), "rb").read()).decode()
        kind = KINDS[image.rsplit(".", 1)[1]]
        if kind == "emf":
            entries.append('<GOImage name="%s" type="GOEmf" width="0" height="0">%s</GOImage>' % (image, data))
        else:
            entries.append('<GOImage name="%s" type="GOPixbuf" width="0" height="0" image-type="%s">%s</GOImage>'
                           % (image, kind, data))
    return "<GODoc>\n%s</GODoc>\n" % "\n".join(entries)


def document(plain):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">\n'
            '<gnm:SheetNameIndex>%s</gnm:SheetNameIndex>\n<gnm:Sheets>\n%s\n%s\n</gnm:Sheets>\n%s</gnm:Workbook>\n'
            % ("".join("<gnm:SheetName>%s</gnm:SheetName>" % n for n in NAMES), sheet(0, plain), sheet(1, plain),
               image_pool(plain)))


work = tempfile.mkdtemp()
try:
    for plain in (False, True):
        name = "gnumeric_pictures" + ("_plain" if plain else "")
        src = os.path.join(out if not plain else work, name + ".gnumeric")
        with open(src, "w") as f:
            f.write(document(plain))
        subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:excel_biff8", src, os.path.join(out, name + ".xls")],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, HOME=work))
finally:
    shutil.rmtree(work)

with open(os.path.join(out, "gnumeric_pictures.pictures"), "w") as f:
    for s, image, c1, x1, r1, y1, c2, x2, r2, y2 in PLACED:
        f.write("placed %d %d %d %d %d %d %d %d %d %s\n" % (
            s, c1, round(x1 * 1024), r1, round(y1 * 256), c2, round(x2 * 1024), r2, round(y2 * 256), image))
