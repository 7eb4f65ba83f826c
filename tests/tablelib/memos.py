#!/usr/bin/python3
"""Every memo of the peer-made fixtures as python3-dbfread reads it, into
memos.txt: file, record, field, bytes in hex (or "empty")."""
import os
import sys

from dbfread import DBF

folder = sys.argv[1]
lines = []
for name in sorted(os.listdir(folder)):
    if not name.endswith('.dbf') or name.startswith('level7'):
        continue
    path = os.path.join(folder, name)
    with open(path, 'rb') as f:
        version = f.read(1)
    if version == b'\x84':  # a version byte the library has no memo format for
        continue
    db4 = version == b'\x8b'
    table = DBF(path, encoding='latin-1')
    memo_fields = [i for i, fl in enumerate(table.fields) if fl.type in 'MG']
    if not memo_fields:
        continue
    for r, rec in enumerate(table):
        values = list(rec.values())
        for i in memo_fields:
            v = values[i]
            if isinstance(v, str):
                v = v.encode('latin-1')
            if v and db4:
                # dBase IV block headers count their own 8 bytes; dbfread
                # reads 8 bytes past the memo.
                v = v[:-8]
            lines.append('%s\t%d\t%d\t%s' % (name, r, i, v.hex() if v else 'empty'))
with open(os.path.join(folder, 'memos.txt'), 'w') as o:
    o.write('\n'.join(lines) + '\n')
