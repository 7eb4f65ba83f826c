#!/usr/bin/python3
"""Times python3-dbfread reading every field of every record of a table."""
import sys
import time

import dbfread

start = time.perf_counter()
n = 0
for record in dbfread.DBF(sys.argv[1], encoding='latin-1', ignore_missing_memofile=True):
    for value in record.values():
        pass
    n += 1
elapsed = time.perf_counter() - start
print('dbfread: %d records in %.3f s = %.0f records/s' % (n, elapsed, n / elapsed))
