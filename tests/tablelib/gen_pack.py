#!/usr/bin/python3
"""A FoxPro table to pack, made by python3-dbf: two memo fields, records
marked deleted (the first among them), memos replaced by longer ones,
empty memos, memos over several blocks, bytes after a zero byte."""
import os
import sys

import dbf

out = sys.argv[1]


def text(seed, n):
    return ''.join(chr(65 + (seed * 7 + i) % 26) + ('\r\n' if i % 61 == 60 else '') for i in range(n))


path = os.path.join(out, 'pk_foxpro.dbf')
for ext in ('.dbf', '.fpt'):
    p = os.path.splitext(path)[0] + ext
    if os.path.exists(p):
        os.remove(p)
t = dbf.Table(path, 'NAME C(8); NOTE M; MORE M', dbf_type='fp', codepage='cp1252')
t.open(dbf.READ_WRITE)
for i in range(14):
    note = '' if i % 5 == 3 else text(i, 20 + (i * 97) % 900)
    more = text(i + 50, 300 + i * 40) if i % 3 == 1 else ''
    if i == 7:
        more = 'zero\x00byte\x00'
    t.append(('rec%d' % i, note, more))
for i in (2, 6, 9):
    with t[i] as r:
        r.note = text(i + 100, 1100 + i)
for i in (0, 4, 5, 11):
    dbf.delete(t[i])
t.close()
