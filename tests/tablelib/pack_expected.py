#!/usr/bin/python3
"""The tables to pack (pk_*.dbf) as python3-dbfread reads them, into
pack.txt, one physical record a line: file, record, deleted (0/1), the name
and each memo field in hex ("empty" for no memo)."""
import os
import struct
import sys

from dbfread import DBF

folder = sys.argv[1]
lines = []
for name in sorted(os.listdir(folder)):
    if not (name.startswith('pk_') and name.endswith('.dbf')):
        continue
    path = os.path.join(folder, name)
    data = open(path, 'rb').read()
    db4 = data[0] == 0x8B
    hlen, reclen = struct.unpack_from('<HH', data, 8)
    table = DBF(path, encoding='latin-1')
    live, dead = iter(table.records), iter(table.deleted)
    for i in range((len(data) - hlen) // reclen):
        deleted = data[hlen + i * reclen] == 0x2A
        rec = next(dead) if deleted else next(live)
        cols = [rec['NAME'].encode('latin-1').hex()]
        for field in table.fields:
            if field.type != 'M':
                continue
            v = rec[field.name]
            if isinstance(v, str):
                v = v.encode('latin-1')
            if v and db4:
                # dBase IV block headers count their own 8 bytes; dbfread
                # reads 8 bytes past the memo.
                v = v[:-8]
            cols.append(v.hex() if v else 'empty')
        lines.append('\t'.join([name, str(i), '1' if deleted else '0'] + cols))
with open(os.path.join(folder, 'pack.txt'), 'w') as o:
    o.write('\n'.join(lines) + '\n')
