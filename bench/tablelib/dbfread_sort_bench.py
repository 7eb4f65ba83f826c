#!/usr/bin/python3
"""The ordering of sortbench.cpp by python3-dbfread and Python's sorted:
the records read, then the record numbers sorted by (NAME, CNT); and 1000
searches with bisect on the sorted keys. Best of three runs; the order's
checksum is the library's."""
import bisect
import sys
import time

import dbfread

best = None
for run in range(3):
    start = time.perf_counter()
    table = dbfread.DBF(sys.argv[1], encoding='latin-1', ignore_missing_memofile=True)
    keys = [(r['NAME'], r['CNT']) for r in table]
    order = sorted(range(len(keys)), key=keys.__getitem__)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
n = len(keys)
checksum = sum((i + 1) * r for i, r in enumerate(order)) % (1 << 64)
print('dbfread: %d records in %.3f s = %.3f us/record; order checksum %d' % (n, best, best * 1e6 / n, checksum))

names = [keys[r][0] for r in order]
start = time.perf_counter()
found = 0
for i in range(1000):
    name = 'item %d' % (i * 7919 % n)
    at = bisect.bisect_left(names, name)
    found += at < n and names[at] == name
print('  bisect: %.2f us per search, %d of 1000 found' % ((time.perf_counter() - start) * 1e6 / 1000, found))
