#!/usr/bin/python3
# Pictures written by LibreOffice headless: a flat OpenDocument spreadsheet
# holding PNG, JPEG, enhanced and Windows metafile pictures in frames anchored
# to cells (several on a sheet, on two sheets, the PNG placed twice), saved as
# BIFF8; beside it the same workbook without them (_plain) and where each
# picture was placed (.pictures, the format of make_picture_fixtures.sh).
# A second workbook (libreoffice_bitmaps) holds the two metafiles of one
# large bitmap each (bars.emf.gz, blank.emf.gz), one of them placed twice.
# LibreOffice keeps PNG, JPEG and metafiles as they are (bitmap files it turns
# into PNG, so none are given), places the same picture once in the store,
# and stores as the far corner the last unit inside the picture: one unit
# before its end, in the cell before when the end lies on a cell border.
# The lengths here are quarters of cells, so no unit is rounded. Run by
# make_picture_fixtures.sh.
#   gen_pictures_libreoffice.py <output folder> <image folder>
import base64
import gzip
import os
import shutil
import subprocess
import sys
import tempfile

out, images = sys.argv[1], sys.argv[2]
COLUMN, ROW = 2.54, 0.635  # cm: every column and row of the sheets

# sheet, image, column 1, x within it, row 1, y within it, column 2, x, row 2, y (cm)
PICTURES = [
    (0, "shapes.png", 1, 0.635, 1, 0.15875, 2, 1.27, 4, 0.3175),
    (0, "photo.jpg", 4, 0.0, 0, 0.0, 6, 0.0, 5, 0.0),
    (0, "drawing.emf", 0, 0.3175, 7, 0.3175, 3, 1.905, 14, 0.47625),
    (0, "drawing_placeable.wmf", 4, 1.27, 8, 0.0, 7, 0.635, 15, 0.15875),
    (1, "shapes.png", 2, 0.0, 3, 0.0, 3, 0.0, 6, 0.0),
    (1, "clear.png", 0, 1.905, 0, 0.47625, 1, 0.635, 2, 0.15875),
]
BITMAPS = [
    (0, "bars.emf", 1, 0.635, 1, 0.15875, 4, 1.27, 15, 0.3175),
    (0, "blank.emf", 5, 0.0, 2, 0.0, 8, 0.0, 14, 0.0),
    (1, "bars.emf", 0, 1.905, 0, 0.47625, 2, 0.635, 9, 0.15875),
]
CELLS = {
    0: [(r, 9, "n", r * 3 + 0.25) for r in range(16)] + [(r, 10, "s", "label %d" % r) for r in range(0, 16, 3)],
    1: [(r, 5, "n", 7 - r) for r in range(8)],
}
NAMES = ["Drawings", "Second"]


def col_name(c):
    return chr(ord("A") + c)


def image_bytes(image):
    """The image's bytes, from the file or its gzipped form."""
    path = os.path.join(images, image)
    if os.path.exists(path):
        return open(path, "rb").read()
    with gzip.open(path + ".gz", "rb") as f:
        return f.read()


def sheet(index, plain, placed):
    frames = {}
    for n, p in enumerate(placed):
        if p[0] != index or plain:
            continue
        _, image, c1, x1, r1, y1, c2, x2, r2, y2 = p
        data = base64.b64encode(image_bytes(image)).decode()
        width = (c2 - c1) * COLUMN + x2 - x1
        height = (r2 - r1) * ROW + y2 - y1
        frames.setdefault((r1, c1), []).append(
            '<draw:frame draw:z-index="%d" draw:name="Picture %d" svg:width="%.5fcm" svg:height="%.5fcm" '
            'svg:x="%.5fcm" svg:y="%.5fcm" table:end-cell-address="%s.%s%d" table:end-x="%.5fcm" '
            'table:end-y="%.5fcm"><draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame>'
            % (n, n, width, height, x1, y1, NAMES[index], col_name(c2), r2 + 1, x2, y2, data))
    values = {(r, c): (k, v) for r, c, k, v in CELLS[index]}
    rows = []
    for r in range(20):
        cells = []
        for c in range(12):
            inner = "".join(frames.get((r, c), []))
            if (r, c) in values:
                k, v = values[(r, c)]
                if k == "n":
                    cells.append('<table:table-cell office:value-type="float" office:value="%r">%s<text:p>%r</text:p>'
                                 '</table:table-cell>' % (v, inner, v))
                else:
                    cells.append('<table:table-cell office:value-type="string">%s<text:p>%s</text:p>'
                                 '</table:table-cell>' % (inner, v))
            else:
                cells.append("<table:table-cell>%s</table:table-cell>" % inner)
        rows.append('<table:table-row table:style-name="ro1">%s</table:table-row>' % "".join(cells))
    return ('<table:table table:name="%s"><table:table-column table:style-name="co1" '
            'table:number-columns-repeated="12"/>%s</table:table>' % (NAMES[index], "".join(rows)))


def document(plain, placed):
    return """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<style:style style:name="co1" style:family="table-column"><style:table-column-properties style:column-width="%.3fcm"/></style:style>
<style:style style:name="ro1" style:family="table-row"><style:table-row-properties style:row-height="%.3fcm" style:use-optimal-row-height="false"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>%s</office:spreadsheet></office:body></office:document>
""" % (COLUMN, ROW, sheet(0, plain, placed) + sheet(1, plain, placed))


def last_unit(cell, offset, units):
    """The cell and offset one unit before the given end."""
    return (cell, offset - 1) if offset > 0 else (cell - 1, units - 1)


work = tempfile.mkdtemp()
try:
    for base, placed in (("libreoffice_pictures", PICTURES), ("libreoffice_bitmaps_pictures", BITMAPS)):
        for plain in (False, True):
            name = base + ("_plain" if plain else "")
            src = os.path.join(work, name + ".fods")
            with open(src, "w") as f:
                f.write(document(plain, placed))
            subprocess.run(["soffice", "--headless", "--convert-to", "xls:MS Excel 97", "--outdir", out, src],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           env=dict(os.environ, HOME=work))
        with open(os.path.join(out, base + ".pictures"), "w") as f:
            for s, image, c1, x1, r1, y1, c2, x2, r2, y2 in placed:
                end_col = last_unit(c2, round(x2 / COLUMN * 1024), 1024)
                end_row = last_unit(r2, round(y2 / ROW * 256), 256)
                f.write("placed %d %d %d %d %d %d %d %d %d %s\n" % (
                    s, c1, round(x1 / COLUMN * 1024), r1, round(y1 / ROW * 256), end_col[0], end_col[1],
                    end_row[0], end_row[1], image))
finally:
    shutil.rmtree(work)
