#!/usr/bin/python3
# Expected field texts of every fixture, read by xlrd (python3-xlrd), an
# independent reader, and formatted as the plug-in gives them: numbers (dates
# as their serial numbers) in the general format with 15 significant digits,
# booleans TRUE/FALSE, error texts, texts in the ANSI code page 1252.
# One file <fixture>.expected per fixture:
#   sheet <index> <rows> <hex name>     (rows: from the DIMENSIONS record;
#                                        without one, up to the last cell)
#   cell <row> <column> <hex text>
# Run by make_import_fixtures.sh.
import decimal
import glob
import os
import sys
import xlrd
import xlrd.compdoc

ERRORS = {0x00: "#NULL!", 0x07: "#DIV/0!", 0x0F: "#VALUE!", 0x17: "#REF!", 0x1D: "#NAME?", 0x24: "#NUM!",
          0x2A: "#N/A"}


def general15(v):
    if v == 0:
        return "0"
    d = decimal.Decimal(v)
    sign = "-" if d < 0 else ""
    d = abs(d)
    exponent = d.adjusted()
    q = d.scaleb(-exponent).quantize(decimal.Decimal("1.00000000000000"), rounding=decimal.ROUND_HALF_UP)
    if q >= 10:
        q = (q / 10).quantize(decimal.Decimal("1.00000000000000"), rounding=decimal.ROUND_HALF_UP)
        exponent += 1
    digits = str(q).replace(".", "").rstrip("0") or "0"
    if exponent >= 15 or exponent < -4:
        m = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
        return sign + m + "E" + ("-" if exponent < 0 else "") + str(abs(exponent))
    if exponent < 0:
        return sign + "0." + "0" * (-exponent - 1) + digits
    whole = exponent + 1
    if len(digits) <= whole:
        return sign + digits + "0" * (whole - len(digits))
    return sign + digits[:whole] + "." + digits[whole:]


def text_of(cell):
    t = cell.ctype
    if t in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
        return None
    if t in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
        return general15(cell.value)
    if t == xlrd.XL_CELL_BOOLEAN:
        return "TRUE" if cell.value else "FALSE"
    if t == xlrd.XL_CELL_ERROR:
        return ERRORS.get(cell.value, "[int] No error value")
    return cell.value


def dimensioned_sheets(path):
    """For each worksheet substream in file order: whether it has DIMENSIONS."""
    data = open(path, "rb").read()
    if data[:8] == b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1":
        doc = xlrd.compdoc.CompDoc(data)
        data = doc.get_named_stream("Workbook") or doc.get_named_stream("Book")
    found, p = [], 0
    while p + 4 <= len(data):
        rid, n = data[p] | data[p + 1] << 8, data[p + 2] | data[p + 3] << 8
        body = data[p + 4:p + 4 + n]
        if rid & 0xFF == 9 and rid in (0x0009, 0x0209, 0x0409, 0x0809) and len(body) >= 4:
            if body[2] | body[3] << 8 == 0x10:
                found.append(False)
        elif rid in (0x0000, 0x0200) and found:
            found[-1] = True
        p += 4 + n
    return found


def ansi_hex(s):
    return s.encode("cp1252", errors="replace").hex()


def main(folder):
    for path in sorted(glob.glob(os.path.join(folder, "*.xls"))):
        book = xlrd.open_workbook(path)
        dims = dimensioned_sheets(path)
        lines = []
        for i in range(book.nsheets):
            sh = book.sheet_by_index(i)
            # The rows DIMENSIONS gives; without it, up to the last row with a
            # cell (one row at least).
            rows = max(1, sh._dimnrows if dims[i] else sh.nrows)
            lines.append("sheet %d %d %s" % (i, rows, ansi_hex(sh.name)))
            for r in range(sh.nrows):
                for c in range(sh.ncols):
                    v = text_of(sh.cell(r, c))
                    if v:
                        lines.append("cell %d %d %s" % (r, c, ansi_hex(v)))
        with open(path[:-4] + ".expected", "w") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
