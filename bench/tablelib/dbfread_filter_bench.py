#!/usr/bin/python3
"""The selection of filterbench.cpp computed by python3-dbfread and a list
comprehension: QTY>50000 and PRICE<100000 and NAME starting with 'item 1'
(best of three runs)."""
import sys
import time

import dbfread

best = None
for run in range(3):
    start = time.perf_counter()
    table = dbfread.DBF(sys.argv[1], encoding='latin-1', ignore_missing_memofile=True)
    selected = [i for i, r in enumerate(table)
                if r['QTY'] > 50000 and r['PRICE'] < 100000 and r['NAME'].startswith('item 1')]
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
n = len(table)
print('dbfread: %d records in %.3f s = %.0f records/s; selected %d (sum %d)'
      % (n, best, n / best, len(selected), sum(selected)))
