#!/usr/bin/python3
# BIFF8 workbooks written by xlwt (python3-xlwt). Run by make_import_fixtures.sh.
import datetime
import sys
import xlwt

out = sys.argv[1]

book = xlwt.Workbook(encoding="utf-8")
for name in ("A", "B", "C"):
    s = book.add_sheet(name)
    s.write(0, 0, "head " + name)
    s.write(0, 1, "second")
    for r in range(1, 6):
        s.write(r, 0, "%s%d" % (name, r))
        s.write(r, 1, r * 10 + ord(name))
book.save(out + "/xlwt_three.xls")

book = xlwt.Workbook(encoding="utf-8")
s = book.add_sheet("Zahlen")
date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
s.write(0, 0, "Datum")
s.write(0, 1, datetime.date(2024, 2, 29), date_style)
s.write(1, 0, "\u00c4pfel \u20ac")
s.write(1, 1, 3.14159265358979)
s.write(2, 0, True)
s.write(2, 1, False)
s.write(3, 0, -0.5)
s.write(3, 1, 123456789012345678)
s.write(4, 2, "\u0152uvre \u2013 \u00e9t\u00e9")
s.write(6, 3, 7)  # leading empty columns and a gap row
s2 = book.add_sheet("\u20acuro")
s2.write(0, 0, "euro sheet")
book.save(out + "/xlwt_types.xls")
