#!/usr/bin/python3
# Formulas of every result kind, written as BIFF5, BIFF8 and a compound file
# holding both "Book" and "Workbook" by Gnumeric's ssconvert.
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
