#!/usr/bin/python3
"""python3-dbf appending the records of writebench: same fields, a memo in
every tenth record."""
import datetime
import os
import sys
import time

import dbf

path, n = sys.argv[1], int(sys.argv[2])
for ext in ('.dbf', '.dbt'):
    p = os.path.splitext(path)[0] + ext
    if os.path.exists(p):
        os.remove(p)
t = dbf.Table(path, 'NAME C(20); QTY N(8,0); PRICE N(10,2); RATE F(12,4); BORN D; OK L; CNT N(10,0); '
              'CODE C(8); AMOUNT N(12,2); NOTE M', dbf_type='db3')
t.open(dbf.READ_WRITE)
t0 = time.perf_counter()
for i in range(n):
    t.append(('name %d' % i, i % 1000, i * 0.25, i / 7.0, datetime.date(1990 + i % 30, 1 + i % 12, 1 + i % 28),
              bool(i & 1), i, 'CODE', -i * 1.5, 'memo of record %d' % i if i % 10 == 0 else ''))
t1 = time.perf_counter()
t.close()
print('python3-dbf append: %d records in %.2f s = %.0f records/s' % (n, t1 - t0, n / (t1 - t0)))
