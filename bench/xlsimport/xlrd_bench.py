#!/usr/bin/python3
# Reads every cell of the workbook with xlrd; prints the time and peak memory.
import resource
import sys
import time
import xlrd

t0 = time.perf_counter()
book = xlrd.open_workbook(sys.argv[1])
sh = book.sheet_by_index(0)
n = 0
for r in range(sh.nrows):
    for c in range(sh.ncols):
        v = sh.cell_value(r, c)
        n += 1
t = time.perf_counter() - t0
print("xlrd: %d cells in %.3f s, peak memory %.1f MB" % (n, t, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0))
