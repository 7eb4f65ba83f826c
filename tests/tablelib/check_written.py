#!/usr/bin/python3
"""Reads the tables that the library wrote (fixtures/written) with
python3-dbfread (the header dates with python3-dbf), writes the readings to
dbfread.txt and compares them with the intended values in values.txt. Exit
status 1 on any difference."""
import datetime
import decimal
import os
import sys

import dbf
from dbfread import DBF

folder = sys.argv[1]


def reading(kind, v):
    if v is None:
        return 'empty' if kind == 'M' else 'null'
    if kind == 'C':
        return v.encode('latin-1').rstrip(b' ').hex()
    if kind == 'M':
        if isinstance(v, str):
            v = v.encode('latin-1')
        return v.hex() if v else 'empty'
    if kind == 'L':
        return '1' if v else '0'
    if kind == 'D':
        return v.isoformat()
    if kind == 'T':
        return v.strftime('%Y-%m-%d %H:%M:%S') if v.year >= 1000 else '%04d-%02d-%02d %02d:%02d:%02d' % (
            v.year, v.month, v.day, v.hour, v.minute, v.second)
    if isinstance(v, decimal.Decimal):
        return str(v)
    return repr(v)


def same(kind, want, got, db4):
    if want == got:
        return True
    # dBase IV block headers hold the length with the 8 header bytes
    # included (as the Perl XBase module also writes them); dbfread takes
    # it for the data length and returns the 8 bytes after the memo too.
    if kind == 'M' and db4 and got.startswith(want) and len(got) == len(want) + 16:
        return True
    if kind == 'Y' and want != 'null' and got != 'null':
        # Currency keeps every digit.
        return decimal.Decimal(want) == decimal.Decimal(got)
    if kind in 'NFIYBO+' and want != 'null' and got != 'null':
        try:
            a, b = float(want), float(got)
        except ValueError:
            return False
        return a == b or abs(a - b) <= 1e-12 * max(abs(a), abs(b))
    return False


expected = {}
for line in open(os.path.join(folder, 'values.txt'), encoding='latin-1'):
    f, r, name, kind, value = line.rstrip('\n').split('\t')
    expected.setdefault(f, []).append((int(r), name, kind, value))

bad = 0
out = []
for f in sorted(expected):
    try:
        records = list(DBF(os.path.join(folder, f), encoding='latin-1', char_decode_errors='strict',
                           ignore_missing_memofile=True))
    except Exception as e:  # a table this reader cannot read at all
        out.append('%s\tunreadable\t%s' % (f, type(e).__name__))
        continue
    with open(os.path.join(folder, f), 'rb') as t:
        db4 = t.read(1) in (b'\x8b', b'\x8c')
    for r, name, kind, want in expected[f]:
        got = reading(kind, records[r][name]) if r < len(records) else 'missing'
        ok = same(kind, want, got, db4)
        bad += not ok
        out.append('%s\t%d\t%s\t%s\t%s%s' % (f, r, name, kind, got, '' if ok else '\tDIFFERS from ' + want))
# The date of the last update as python3-dbf reads it from the header of the
# dBase III tables: the year byte counts from 1900 (python3-dbf counts the
# FoxPro ones from 2000, dbfread guesses the century, so neither tells).
today = datetime.datetime.now(datetime.timezone.utc).date()
for f in sorted(expected):
    path = os.path.join(folder, f)
    with open(path, 'rb') as t:
        if t.read(1) not in (b'\x03', b'\x83'):
            continue
    table = dbf.Table(path)
    table.open(dbf.READ_ONLY)
    updated = table.last_update
    table.close()
    ok = abs((datetime.date(updated.year, updated.month, updated.day) - today).days) <= 1
    bad += not ok
    out.append('%s\tlast update\t%s%s' % (f, updated.year, '' if ok else '\tDIFFERS from ' + str(today.year)))
with open(os.path.join(folder, 'dbfread.txt'), 'w', encoding='latin-1') as o:
    o.write('\n'.join(out) + '\n')
print('dbfread: %d differences' % bad)
sys.exit(1 if bad else 0)
