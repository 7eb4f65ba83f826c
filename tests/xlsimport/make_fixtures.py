#!/usr/bin/python3
# Writes the small workbook fixtures of these tests with xlwt, an independent
# writer of BIFF8 files (Debian package python3-xlwt). Run from this folder:
#   /usr/bin/python3 make_fixtures.py
import os
import xlwt

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "fixtures")
os.makedirs(out, exist_ok=True)

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Strings")
sheet.write(0, 0, "Name")
sheet.write(0, 1, "caf\u00e9")
sheet.write(0, 2, "\u20ac 5")
# Enough text that the SST runs on in CONTINUE records.
for i in range(300):
    sheet.write(i + 1, 0, "row text number %d %s" % (i, "x" * (i % 40)))
book.save(os.path.join(out, "xlwt_strings.xls"))
