#!/bin/sh
# Shared formulas (filled-down blocks with number, text, boolean and error
# results): Gnumeric computes the block, LibreOffice headless writes it again
# as BIFF8 with shared-formula records (it writes no BIFF5 any more).
# Run by make_import_fixtures.sh.
set -eu
out=$1
tmp=$(mktemp -d)
/usr/bin/python3 - "$tmp/shared.gnumeric" <<'PY'
import sys
from xml.sax.saxutils import escape
cells = []
for r in range(40):
    n = r + 1
    row = [(0, str(n), 40), (1, "t%d" % n, 60), (2, "=A%d*2+0.5" % n, 0), (3, '=B%d&"-"&A%d' % (n, n), 0),
           (4, "=A%d>20" % n, 0), (5, "=IF(A%d=7,1/0,A%d/4)" % (n, n), 0), (6, "=B%d&\"\"" % n, 0)]
    for c, v, t in row:
        vt = ' ValueType="%d"' % t if t else ""
        cells.append('<gnm:Cell Row="%d" Col="%d"%s>%s</gnm:Cell>' % (r, c, vt, escape(v)))
open(sys.argv[1], "w").write("""<?xml version="1.0" encoding="UTF-8"?>
<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">
<gnm:SheetNameIndex><gnm:SheetName>Shared</gnm:SheetName></gnm:SheetNameIndex>
<gnm:Sheets><gnm:Sheet><gnm:Name>Shared</gnm:Name><gnm:Cells>
%s
</gnm:Cells></gnm:Sheet></gnm:Sheets></gnm:Workbook>
""" % "\n".join(cells))
PY
ssconvert -T Gnumeric_Excel:excel_biff8 "$tmp/shared.gnumeric" "$tmp/src.xls" 2>/dev/null
mkdir "$tmp/lo"
HOME=$tmp soffice --headless --convert-to 'xls:MS Excel 97' --outdir "$tmp/lo" "$tmp/src.xls" >/dev/null 2>&1
cp "$tmp/lo/src.xls" "$out/libreoffice_shared8.xls"
rm -rf "$tmp"
