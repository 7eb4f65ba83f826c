#!/usr/bin/python3
# The benchmark workbook, written by xlwt: 65536 rows by 10 columns of
# numbers, shared strings and formulas.   make_book.py OUT.xls [rows]
import sys
import xlwt

out = sys.argv[1]
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 65536
words = ["word %d \u00e9" % i for i in range(1000)]
book = xlwt.Workbook(encoding="utf-8")
s = book.add_sheet("Bench")
f1 = xlwt.Formula("A1*2")
for r in range(rows):
    s.write(r, 0, r)
    s.write(r, 1, r * 0.25)
    s.write(r, 2, -r / 7.0)
    s.write(r, 3, 1e6 + r)
    s.write(r, 4, words[r % 1000])
    s.write(r, 5, words[(r * 7) % 1000])
    s.write(r, 6, words[(r * 13) % 1000])
    s.write(r, 7, xlwt.Formula("A%d*2" % (r + 1)))
    s.write(r, 8, xlwt.Formula("B%d+C%d" % (r + 1, r + 1)))
    s.write(r, 9, xlwt.Formula("SUM(A%d:D%d)" % (r + 1, r + 1)))
    if r % 1000 == 999:
        s.flush_row_data()
book.save(out)
