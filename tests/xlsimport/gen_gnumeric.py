#!/usr/bin/python3
# Formulas of every result kind, written as BIFF5, BIFF8 and a compound file
# holding both "Book" and "Workbook" by Gnumeric's ssconvert; and rich-text
# cells as BIFF5 and BIFF8.
# Run by make_import_fixtures.sh.
import os
import subprocess
import sys
from xml.sax.saxutils import escape

out = sys.argv[1]
cells = [
    (0, 0, "1.5"), (0, 1, "2"), (0, 2, "=A1+B1"), (0, 3, '=A1&"x"'), (0, 4, "=A1>B1"), (0, 5, "=1/0"),
    (1, 0, "3"), (1, 1, "4"), (1, 2, "=A2*B2/7"), (1, 3, '=""'), (1, 4, "=A2<B2"), (1, 5, "=NA()"),
    (2, 0, "caf\u00e9"), (2, 2, "=SUM(A1:B2)"), (2, 3, '=A3&" cr\u00e8me"'), (2, 5, "=SQRT(-1)"),
    (3, 2, '=IF(A1>0,"positive","negative")'), (3, 3, "=CONCATENATE(\"a\",\"b\",\"c\")"),
]
xml = []
for r, c, v in cells:
    vt = ' ValueType="40"' if not v.startswith("=") and v.replace(".", "").isdigit() else ""
    if not v.startswith("=") and not vt:
        vt = ' ValueType="60"'
    xml.append('<gnm:Cell Row="%d" Col="%d"%s>%s</gnm:Cell>' % (r, c, vt, escape(v)))
doc = """<?xml version="1.0" encoding="UTF-8"?>
<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">
<gnm:SheetNameIndex><gnm:SheetName>Formeln</gnm:SheetName></gnm:SheetNameIndex>
<gnm:Sheets><gnm:Sheet><gnm:Name>Formeln</gnm:Name><gnm:Cells>
%s
</gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>
""" % "\n".join(xml)
src = os.path.join(out, "gnumeric_src.gnumeric")
with open(src, "w", encoding="utf-8") as f:
    f.write(doc)
for exporter, name in (("excel_biff7", "gnumeric_biff5.xls"), ("excel_biff8", "gnumeric_biff8.xls"),
                       ("excel_dsf", "gnumeric_dual.xls")):
    subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:" + exporter, src, os.path.join(out, name)],
                   check=True, stderr=subprocess.DEVNULL)
os.remove(src)

# Rich-text cells (formatting runs over part of the text), which the BIFF8
# writer stores as RSTRING records: 8-bit text when it is plain ASCII,
# UTF-16 otherwise. The runs are given in bytes of the UTF-8 text.
def rich(r, c, text, first, last, attr):
    a = len(text[:first].encode("utf-8"))
    b = len(text[:last].encode("utf-8"))
    return (r, c, text, ' ValueType="60" ValueFormat="@[%s=1:%d:%d]"' % (attr, a, b))


rich_cells = [
    rich(0, 0, "plain text", 0, 5, "bold"),
    (0, 1, "12.5", ' ValueType="40"'),
    rich(1, 0, "caf\u00e9 cr\u00e8me", 0, 4, "italic"),
    rich(2, 1, "\u20ac 5", 0, 1, "bold"),
    # Greek letters for which the system's conversion to code page 1252 has
    # no near Latin letter either, so that they come out as "?".
    rich(3, 0, "\u0395\u03bb\u03bb\u03ac \u03b3\u03bb\u03ac", 5, 8, "bold"),
    rich(4, 2, "na\u00efve \u2013 r\u00e9sum\u00e9 1", 8, 14, "underline"),
    (5, 0, "no runs", ' ValueType="60"'),
    rich(6, 1, "42", 0, 1, "bold"),
]
doc = doc.replace("Formeln", "Rich").replace("\n".join(xml), "\n".join(
    '<gnm:Cell Row="%d" Col="%d"%s>%s</gnm:Cell>' % (r, c, attrs, escape(v)) for r, c, v, attrs in rich_cells))
with open(src, "w", encoding="utf-8") as f:
    f.write(doc)
for exporter, name in (("excel_biff7", "gnumeric_rich5.xls"), ("excel_biff8", "gnumeric_rich8.xls")):
    subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:" + exporter, src, os.path.join(out, name)],
                   check=True, stderr=subprocess.DEVNULL)
os.remove(src)
