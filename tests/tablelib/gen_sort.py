#!/usr/bin/python3
"""The sort fixture: a Visual FoxPro table (OEM code page 866 texts) made by
python3-dbf, and the order of each sort case computed independently from
the values as python3-dbfread reads them, with Python's sorted.

sort_expected.txt, one case a line, tab-separated:
  options (k=v,...)  filter text (hex, '-' for none)  calculated fields
  (name=expression;..., hex, '-' for none)  key list (hex)  the physical
  record shown at each position, in position order  readable key list
Options: ic ignoreCase, ansi ansiText, hooks (the test's ASCII upper-casing
hook), desc descending, rev reverseOrder, df dateFormat."""
import datetime
import decimal
import os
import struct
import sys

import dbf
import dbfread

out = sys.argv[1]
path = os.path.join(out, 'sort.dbf')
for ext in ('.dbf', '.fpt'):
    p = os.path.splitext(path)[0] + ext
    if os.path.exists(p):
        os.remove(p)

LAYOUT = ('NAME C(12); CITY C(10); QTY N(5,0); PRICE N(8,2); BORN D; OK L; CNT I; AMT Y; RATIO B; STAMP T')
D = datetime.date
T = datetime.datetime
ROWS = [
    # NAME, CITY, QTY, PRICE, BORN, OK, CNT, AMT, RATIO, STAMP
    ('SMITH', 'Boston', 35, 12.5, D(2004, 9, 9), True, 10, 100.25, 2.0, T(2004, 9, 9, 12, 34, 56)),
    ('Smith', 'boston', 25, -3.0, D(1999, 12, 31), False, -5, -3.5, -3.0, T(1999, 12, 31, 23, 59, 59)),
    ('smithers', 'Denver', 35, 0.5, D(2000, 2, 29), True, -1000000001, 0.0, 1.5e21, T(2000, 2, 29, 0, 0, 1)),
    ('SMITH', 'Austin', 30, -12.5, None, None, 2147483646, 1000000.0, -2.5e21, None),
    ('Иванов', 'Москва', 40, 100.0, D(1980, 1, 1), False, -2147483647, -0.0001, 7e20, T(1980, 1, 1, 8, 0, 0)),
    ('иванов', 'Paris', 39, 5.25, D(2004, 1, 31), True, -1000000002, 12.5, 7.0, T(2004, 1, 31, 8, 0, 0)),
    ('ИВАНОВ', 'Koeln', 31, -0.5, D(2004, 9, 10), True, -999999999, -1.0, 1.0, T(2004, 1, 31, 7, 59, 59)),
    ('Петров', 'Berlin', 29, 20.01, D(1900, 2, 28), False, 2, 2.0, -2.0, T(1900, 2, 28, 1, 2, 3)),
    ('  lead', '', None, None, None, None, 0, 0.0, 0.0, None),
    ('', 'Boston', 0, 0.75, D(2001, 1, 1), True, 3, 3.0, 3.0, T(2001, 1, 1, 0, 0, 0)),
    ('петров', 'Lyon', 100, 99999.99, D(2020, 2, 29), False, 4, -4.0, -4.0, T(2020, 2, 29, 23, 0, 0)),
    ('SMITH', 'Boston', 35, 12.5, D(2004, 9, 9), True, 10, 100.25, 2.0, T(2004, 9, 9, 12, 34, 56)),
    ('Юрий', 'Zurich', 41, -999.99, D(1970, 7, 7), False, 6, -922337203685.4775, 6.0, T(1970, 7, 7, 7, 7, 7)),
    ('юрий', 'Bern', 38, -12.5, D(2004, 12, 1), True, 8, 8.0, 8.0, T(2004, 12, 1, 0, 0, 0)),
    ('Smyth', 'Bern', 38, 19.99, D(2004, 12, 1), True, -8, 922337203685.4775, -8.0, T(2004, 12, 1, 0, 0, 0)),
    ('AB', 'Oslo', 9, 1.0, D(2010, 10, 10), True, 1, 1.0, 1.2, T(2010, 10, 10, 10, 10, 10)),
    ('ABC', 'Oslo', 1, 1.0, D(2010, 10, 10), False, 1, 1.0, 1.4, T(2010, 10, 10, 10, 10, 11)),
    ('ab', 'Rome', 5, -0.75, D(2010, 10, 11), True, -3, 1.0, -1.2, T(2010, 10, 10, 10, 10, 9)),
]

table = dbf.Table(path, LAYOUT, dbf_type='vfp', codepage='cp866')
table.open(dbf.READ_WRITE)
for row in ROWS:
    table.append(row)
table.close()

data = open(path, 'rb').read()
hlen, reclen = struct.unpack_from('<HH', data, 8)
count = (len(data) - hlen) // reclen
reader = list(dbfread.DBF(path, encoding='cp866', ignore_missing_memofile=True))
raw = list(dbfread.DBF(path, encoding='cp866', raw=True, ignore_missing_memofile=True))
assert len(reader) == count
fields = {f.name: f for f in dbfread.DBF(path, ignore_missing_memofile=True).fields}


# Upper-casing of key texts: the code page 866 rule (OEM texts), the ANSI
# code page's letters, or the test's hook (ASCII letters only).
def upper_oem(b):
    return b.decode('cp866').upper().encode('cp866')


def upper_ansi(b):
    out = bytearray()
    for x in b:
        try:
            c = bytes([x]).decode('cp1252')
        except UnicodeDecodeError:
            out.append(x)
            continue
        u = c.upper()
        out += u.encode('cp1252') if len(u) == 1 else bytes([x])
    return bytes(out)


def upper_ascii(b):
    return bytes(x - 32 if 97 <= x <= 122 else x for x in b)


def fold(b, o):
    if not o.get('ic'):
        return b
    if o.get('hooks'):
        return upper_ascii(b)
    return upper_ansi(b) if o.get('ansi') else upper_oem(b)


def number(v):
    return decimal.Decimal(0) if v is None else decimal.Decimal(str(v))


def key_value(r, name, o):
    """What a key field orders by: texts by their bytes (blank-padded to
    the field, upper-cased), numbers by their displayed value, dates and
    date-times by time (empty ones first), logicals by the stored letter."""
    if name == 'FULL':  # calculated: TRIM(NAME), padded to the longest (ANSI texts)
        return fold(raw[r]['NAME'].strip(b' '), o)
    if name == 'TOTAL':  # calculated: PRICE*QTY
        return number(reader[r]['PRICE']) * number(reader[r]['QTY'])
    v = reader[r][name]
    t = fields[name].type
    if t in 'CL':
        return fold(bytes(raw[r][name]), o)
    if t == 'B':
        return decimal.Decimal(round(v, fields[name].decimal_count))
    if t in 'NIY':
        return number(v)
    if t in 'DT':
        return (0,) if v is None else (1, v)
    raise ValueError(t)


def pad_texts(keys, view, o):
    """Texts of one key compare as blank-padded to their longest."""
    if keys and isinstance(keys[0], bytes):
        width = max(len(k) for k in keys)
        return [k.ljust(width, b' ') for k in keys]
    return keys


def order(names, o, view):
    cols = [pad_texts([key_value(r, n, o) for r in view], view, o) for n in names]
    keys = [tuple(c[j] for c in cols) + (j,) for j in range(len(view))]
    entries = sorted(range(len(view)), key=lambda j: keys[j], reverse=bool(o.get('desc')))
    if o.get('rev'):
        entries.reverse()
    return [view[j] for j in entries]


def view_of(flt, o):
    """The records a filter passes (a sort-less selection computed here):
    in file order, or from the end with the reverse option."""
    recs = list(range(count)) if flt is None else [r for r in range(count) if flt(r)]
    if flt is not None and o.get('rev'):
        recs.reverse()
    return recs


FILTERS = {
    'QTY>30': lambda r: number(reader[r]['QTY']) > 30,
}
CALCS = 'TOTAL=PRICE*QTY;FULL=TRIM(NAME)'

CASES = [
    # key list, options, filter, with calculated fields
    ('NAME', {}, None, False),
    ('NAME', {'desc': 1}, None, False),
    ('NAME', {'rev': 1}, None, False),
    ('NAME', {'rev': 1, 'desc': 1}, None, False),
    ('NAME;QTY', {}, None, False),
    ('NAME,QTY', {}, None, False),
    ('NAME QTY', {}, None, False),
    (' \tNAME\r\n;QTY, ', {}, None, False),
    ('NAME;QTY;CITY', {'desc': 1}, None, False),
    ('QTY', {}, None, False),
    ('QTY;NAME', {'desc': 1}, None, False),
    ('PRICE', {}, None, False),
    ('PRICE', {'desc': 1}, None, False),
    ('PRICE;NAME', {'rev': 1}, None, False),
    ('CNT', {}, None, False),
    ('CNT', {'desc': 1}, None, False),
    ('AMT', {}, None, False),
    ('RATIO', {}, None, False),
    ('RATIO;CNT', {'desc': 1}, None, False),
    ('BORN', {}, None, False),
    ('BORN', {'df': 1}, None, False),
    ('BORN;NAME', {'df': 3, 'desc': 1}, None, False),
    ('STAMP', {}, None, False),
    ('STAMP', {'df': 1, 'desc': 1}, None, False),
    ('OK;PRICE', {}, None, False),
    ('NAME', {'ic': 1}, None, False),
    ('NAME', {'ic': 1, 'desc': 1}, None, False),
    ('NAME;CITY', {'ic': 1}, None, False),
    ('NAME', {'ic': 1, 'ansi': 1}, None, False),
    ('CITY;NAME', {'ic': 1, 'ansi': 1}, None, False),
    ('NAME', {'ic': 1, 'hooks': 1}, None, False),
    ('NAME', {'ic': 1, 'hooks': 1, 'ansi': 1}, None, False),
    ('NAME', {'hooks': 1}, None, False),
    ('TOTAL', {}, None, True),
    ('TOTAL;NAME', {'desc': 1}, None, True),
    ('FULL;OK', {'ansi': 1}, None, True),
    ('FULL;QTY', {'ic': 1, 'ansi': 1}, None, True),
    ('NAME', {}, 'QTY>30', False),
    ('PRICE;NAME', {'desc': 1}, 'QTY>30', False),
    ('NAME', {'rev': 1}, 'QTY>30', False),
    ('FULL;CNT', {'rev': 1, 'desc': 1, 'ansi': 1}, 'QTY>30', True),
]


def hexed(s):
    return s.encode('ascii').hex()


with open(os.path.join(out, 'sort_expected.txt'), 'w', encoding='utf-8') as f:
    for keys, o, flt, calc in CASES:
        names = [n for n in keys.replace(',', ' ').replace(';', ' ').split() if n]
        rows = order(names, o, view_of(FILTERS[flt] if flt else None, o))
        opts = ','.join('%s=%d' % kv for kv in sorted(o.items())) or '-'
        f.write('%s\t%s\t%s\t%s\t%s\t%s\n' % (opts, hexed(flt) if flt else '-', hexed(CALCS) if calc else '-',
                                              hexed(keys), ' '.join(map(str, rows)),
                                              keys.encode('unicode_escape').decode('ascii')))
