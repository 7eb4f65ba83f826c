#!/usr/bin/python3
"""The filter fixture: a Visual FoxPro table of every type python3-dbf
writes (OEM code page 437 texts, some records deleted), made by python3-dbf,
and the selection of each filter case computed independently from the
table's values as python3-dbfread reads them.

filter_expected.txt, one case a line, tab-separated:
  options (k=v,...)  filter texts (hex, comma-separated; '*' keeps every
  record)  passing physical record numbers in map order  readable texts
The test applies the texts one after the other with the options set."""
import datetime
import os
import struct
import sys

import dbf
import dbfread

out = sys.argv[1]
path = os.path.join(out, 'filter.dbf')
for ext in ('.dbf', '.fpt'):
    p = os.path.splitext(path)[0] + ext
    if os.path.exists(p):
        os.remove(p)

LAYOUT = ('NAME C(12); CITY C(10); QTY N(5,0); PRICE N(9,2); RATE F(10,3); BORN D; OK L; NOTE M; '
          'CNT I; AMT Y; RATIO B; STAMP T; PRICE_LIST N(6,1); LONGTXT C(254); PIC G')
stamp = datetime.datetime(2004, 9, 9, 12, 34, 56)
ROWS = [
    # NAME, CITY, QTY, PRICE, RATE, BORN, OK, NOTE, CNT, AMT, RATIO, PRICE_LIST, deleted
    ('SMITH', 'Boston', 35, 12.5, 1.5, datetime.date(2004, 9, 9), True, 'memo', 10, 100.25, 2.0, 12.5, False),
    ('Smith', 'boston', 25, 99.99, -2.25, datetime.date(1999, 12, 31), False, '', -5, -3.5, -3.0, 0.5, False),
    ('smithers', 'Denver', 45, 0.5, 0.0, datetime.date(2000, 2, 29), True, None, 0, 0.0, 0.0, 10.0, False),
    ('Jones', 'Austin', 30, 30.0, 30.0, None, None, None, 2147483646, 1000000.0, 1e10, 99.9, False),
    ("O'Brien", 'Dublin', 40, 100.0, 12.345, datetime.date(1980, 1, 1), False, 'x', -2147483647, 0.0001, 0.25,
     -5.5, False),
    ('A&B Co', 'Paris', 39, 5.25, -0.001, datetime.date(2004, 1, 31), True, None, 7, 12.5, 7.75, 1.0, False),
    ('Müller', 'München', 31, 20.0, 3.0, datetime.date(2004, 9, 10), True, 'n', 1, 1.0, 1.0, 2.0, True),
    ('MÜLLER', 'Köln', 29, 20.01, 3.5, datetime.date(1900, 2, 28), False, None, 2, 2.0, 2.0, 3.0, False),
    ('  lead', '', None, None, None, None, None, None, 0, 0.0, 0.0, None, False),
    ('', 'Boston', 0, 0.0, 0.0, datetime.date(2001, 1, 1), True, None, 3, 3.0, 3.0, 4.0, False),
    ('XXXXXXXXXXXX', 'Lyon', 100, 123456.78, 99.999, datetime.date(2020, 2, 29), False, None, 4, -4.0, -4.0, 5.0,
     False),
    ('Brown', 'Boston', 50, 50.0, 5.0, datetime.date(2010, 10, 10), True, 'b', 5, 5.0, 5.0, 6.0, True),
    ('ärger', 'Zürich', 41, 41.0, 4.1, datetime.date(1970, 7, 7), False, None, 6, 6.0, 6.0, 7.0, False),
    ('Smyth', 'Bern', 38, 19.99, 1.0, datetime.date(2004, 12, 1), True, None, 8, 8.0, 8.0, 8.0, False),
]

table = dbf.Table(path, LAYOUT, dbf_type='vfp', codepage='cp437')
table.open(dbf.READ_WRITE)
for name, city, qty, price, rate, born, ok, note, cnt, amt, ratio, plist, deleted in ROWS:
    table.append((name, city, qty, price, rate, born, ok, note, cnt, amt, ratio, stamp, plist,
                  'long ' + name.lower(), None))
for i, row in enumerate(ROWS):
    if row[-1]:
        dbf.delete(table[i])
table.close()

# The values as read back: dbfread parses the numbers; the texts of the
# other fields are their stored bytes.
data = open(path, 'rb').read()
hlen, reclen = struct.unpack_from('<HH', data, 8)
count = (len(data) - hlen) // reclen
reader = dbfread.DBF(path, encoding='cp437', ignore_missing_memofile=True)
raw = dbfread.DBF(path, encoding='cp437', raw=True, ignore_missing_memofile=True)
fields = {f.name: f for f in reader.fields}


def physical(t):
    live, dead = iter(t.records), iter(t.deleted)
    return [next(dead) if data[hlen + i * reclen] == 0x2A else next(live) for i in range(count)]


parsed, stored = physical(reader), physical(raw)
deleted = [data[hlen + i * reclen] == 0x2A for i in range(count)]

NUMERIC = {'QTY', 'PRICE', 'RATE', 'CNT', 'AMT', 'RATIO', 'PRICE_LIST'}


def num(r, f):
    """A numeric field's value as its display text reads back."""
    v = parsed[r][f]
    v = 0.0 if v is None else float(v)
    if fields[f].type == 'B':
        v = float(round(v, fields[f].decimal_count))
    return v


def txt(r, f, o):
    """A text field as the filter sees it: the stored bytes, OEM to ANSI when
    the ANSI option is clear (the hook set in the test leaves them), trimmed
    by the trim option, upper-cased with ignoreCase."""
    b = bytes(stored[r][f])
    if fields[f].type == 'M':
        b = b'Full memo ' if struct.unpack('<i', b)[0] else b'Empty memo'
    if not o.get('ansi') and not o.get('hooks'):
        b = b.decode('cp437').encode('cp1252')
    if o.get('tm') in (1, 3):
        b = b.rstrip(b' ')
    return up(b, o)


def up(b, o):
    if not o.get('ic'):
        return b
    if o.get('hooks'):
        return b.upper()  # the test's hook: ASCII letters only
    return b.decode('cp1252').upper().encode('cp1252')


def lit(s, o):
    """A literal of the filter text as the comparison sees it."""
    return up(s.encode('cp437' if o.get('oem') else 'cp1252'), o)


def T(op, a, b):
    n = min(len(a), len(b))
    l, r = a[:n], b[:n]
    return {'=': l == r, '==': a == b, '~': b in a, '<>': l != r, '<': l < r, '>': l > r,
            '<=': l <= r, '>=': l >= r, 'never': False}[op]


def N(op, a, b):
    return {'=': a == b, '<>': a != b, '<': a < b, '>': a > b, '<=': a <= b, '>=': a >= b, 'never': False}[op]


def never(r, o):
    return False


ALL = '*'  # the text -1: every record


CASES = [
    # text comparisons over the shorter length, whole-text ==, contains ~
    ("NAME='SMI'", {}, lambda r, o: T('=', txt(r, 'NAME', o), lit('SMI', o))),
    ("NAME=='SMI'", {}, never),
    ("NAME=='SMITH'", {}, lambda r, o: T('==', txt(r, 'NAME', o), lit('SMITH', o))),
    ("NAME=='SMITH'", {'tm': 1}, lambda r, o: T('==', txt(r, 'NAME', o), lit('SMITH', o))),
    ("NAME~'MIT'", {}, lambda r, o: T('~', txt(r, 'NAME', o), lit('MIT', o))),
    ("NAME='smith'", {'ic': 1}, lambda r, o: T('=', txt(r, 'NAME', o), lit('smith', o))),
    ("NAME<>'SMITH'", {}, lambda r, o: T('<>', txt(r, 'NAME', o), lit('SMITH', o))),
    ("NAME><'SMITH'", {}, lambda r, o: T('<>', txt(r, 'NAME', o), lit('SMITH', o))),
    ("NAME<'J'", {}, lambda r, o: T('<', txt(r, 'NAME', o), lit('J', o))),
    ("NAME<<'J'", {}, lambda r, o: T('<', txt(r, 'NAME', o), lit('J', o))),
    ("NAME>'Smith'", {}, lambda r, o: T('>', txt(r, 'NAME', o), lit('Smith', o))),
    ("NAME>>'Smith'", {}, lambda r, o: T('>', txt(r, 'NAME', o), lit('Smith', o))),
    ("NAME<='Jones'", {}, lambda r, o: T('<=', txt(r, 'NAME', o), lit('Jones', o))),
    ("NAME=<'Jones'", {}, lambda r, o: T('<=', txt(r, 'NAME', o), lit('Jones', o))),
    ("NAME>=Jones", {}, lambda r, o: T('>=', txt(r, 'NAME', o), lit('Jones', o))),
    ("NAME=>Jones", {}, lambda r, o: T('>=', txt(r, 'NAME', o), lit('Jones', o))),
    ("NAME~<'Z'", {}, never),
    ("NAME~>'A'", {}, never),
    ("NAME~='S'", {}, never),
    ("NAME=''", {}, lambda r, o: True),
    ("NAME=SMITH", {}, lambda r, o: T('=', txt(r, 'NAME', o), lit('SMITH', o))),
    ('NAME="O\'Brien"', {}, lambda r, o: T('=', txt(r, 'NAME', o), lit("O'Brien", o))),
    ("NAME='A&B Co'", {}, never),  # split at the '&' even inside quotes
    ("CITY='boston'", {'ic': 1}, lambda r, o: T('=', txt(r, 'CITY', o), lit('boston', o))),
    ("CITY='boston'", {'ic': 1, 'hd': 1}, lambda r, o: T('=', txt(r, 'CITY', o), lit('boston', o))),
    # OEM texts, ANSI conversion and upper-casing, with and without the hooks
    ("NAME='Müller'", {}, lambda r, o: T('=', txt(r, 'NAME', o), lit('Müller', o))),
    ("NAME='Müller'", {'ansi': 1}, never),
    ("NAME='Müller'", {'ansi': 1, 'oem': 1}, lambda r, o: T('=', txt(r, 'NAME', o), lit('Müller', o))),
    ("NAME='müller'", {'ic': 1}, lambda r, o: T('=', txt(r, 'NAME', o), lit('müller', o))),
    ("NAME='ÄRGER'", {'ic': 1}, lambda r, o: T('=', txt(r, 'NAME', o), lit('ÄRGER', o))),
    ("CITY='zürich'", {'ic': 1}, lambda r, o: T('=', txt(r, 'CITY', o), lit('zürich', o))),
    ("NAME='müller'", {'ic': 1, 'hooks': 1, 'oem': 1}, lambda r, o: T('=', txt(r, 'NAME', o), lit('müller', o))),
    ("CITY='münchen'", {'ic': 1, 'hooks': 1, 'oem': 1}, lambda r, o: T('=', txt(r, 'CITY', o), lit('münchen', o))),
    # numbers
    ("QTY>30", {}, lambda r, o: num(r, 'QTY') > 30),
    ("QTY>=30", {}, lambda r, o: num(r, 'QTY') >= 30),
    ("QTY=>30", {}, lambda r, o: num(r, 'QTY') >= 30),
    ("QTY<30", {}, lambda r, o: num(r, 'QTY') < 30),
    ("QTY<<30", {}, lambda r, o: num(r, 'QTY') < 30),
    ("QTY<=30", {}, lambda r, o: num(r, 'QTY') <= 30),
    ("QTY=<30", {}, lambda r, o: num(r, 'QTY') <= 30),
    ("QTY=30", {}, lambda r, o: num(r, 'QTY') == 30),
    ("QTY==30", {}, lambda r, o: num(r, 'QTY') == 30),
    ("QTY~30", {}, lambda r, o: num(r, 'QTY') == 30),
    ("QTY<>30", {}, lambda r, o: num(r, 'QTY') != 30),
    ("QTY><30", {}, lambda r, o: num(r, 'QTY') != 30),
    ("QTY>>30", {}, lambda r, o: num(r, 'QTY') > 30),
    ("QTY~<30", {}, lambda r, o: num(r, 'QTY') <= 30),
    ("QTY~>30", {}, lambda r, o: num(r, 'QTY') >= 30),
    ("QTY~=30", {}, never),
    ("QTY!=30", {}, never),  # the '!' stays in the left side
    ("QTY=0", {}, lambda r, o: num(r, 'QTY') == 0),  # a blank number is 0
    ("30<QTY", {}, lambda r, o: 30 < num(r, 'QTY')),
    ("QTY*PRICE>400", {}, lambda r, o: num(r, 'QTY') * num(r, 'PRICE') > 400),
    ("PRICE/QTY<1", {}, lambda r, o: num(r, 'QTY') != 0 and num(r, 'PRICE') / num(r, 'QTY') < 1),
    ("RATE>=1.5", {}, lambda r, o: num(r, 'RATE') >= 1.5),
    ("CNT<0", {}, lambda r, o: num(r, 'CNT') < 0),
    ("AMT>12.5", {}, lambda r, o: num(r, 'AMT') > 12.5),
    ("RATIO>1.5", {}, lambda r, o: num(r, 'RATIO') > 1.5),
    ("price_list>=10", {}, lambda r, o: num(r, 'PRICE_LIST') >= 10),
    ("PRICE_LISTX>=10", {}, never),  # the first 10 characters name the field: "...X" is no number
    ("AMT+AMT+AMT+AMT>0", {}, never),  # longer than the evaluator takes
    ("LONGTXT='long'", {}, never),  # longer than one comparison may be
    ("PRICE>QTY", {}, lambda r, o: num(r, 'PRICE') > num(r, 'QTY')),
    # and, or, parentheses and the bracket options
    ("QTY>30&QTY<40", {}, lambda r, o: 30 < num(r, 'QTY') < 40),
    ("QTY<30|QTY>40", {}, lambda r, o: num(r, 'QTY') < 30 or num(r, 'QTY') > 40),
    ("QTY<30|QTY>40&OK='T'", {}, lambda r, o: num(r, 'QTY') < 30 or (num(r, 'QTY') > 40 and txt(r, 'OK', o) == b'T')),
    ("(QTY<30|QTY>40)&OK='T'", {}, lambda r, o: (num(r, 'QTY') < 30 or num(r, 'QTY') > 40) and txt(r, 'OK', o) == b'T'),
    ("QTY>30&(PRICE<20|PRICE>90)", {}, lambda r, o: num(r, 'QTY') > 30 and (num(r, 'PRICE') < 20 or num(r, 'PRICE') > 90)),
    ("((QTY>30))", {}, lambda r, o: num(r, 'QTY') > 30),
    ("((QTY>30)&(PRICE<20))", {}, lambda r, o: num(r, 'QTY') > 30 and num(r, 'PRICE') < 20),
    ("(QTY>30", {}, never),
    ("(QTY>30", {'sb': 2}, lambda r, o: num(r, 'QTY') > 30),
    ("(QTY>30", {'sb': 1}, never),
    ("QTY>30)", {'sb': 2}, lambda r, o: num(r, 'QTY') > 30),
    ("(QTY>30)|(NAME='S')", {'sb': 1}, never),
    # dates, logicals, memos, string functions
    ("BORN>'2000'", {}, lambda r, o: T('>', txt(r, 'BORN', o), lit('2000', o))),
    ("BORN='2004'", {}, lambda r, o: T('=', txt(r, 'BORN', o), lit('2004', o))),
    ("BORN==20000229", {}, lambda r, o: txt(r, 'BORN', o) == b'20000229'),
    ("OK='T'", {}, lambda r, o: txt(r, 'OK', o) == b'T'),
    ("OK<>'T'", {}, lambda r, o: txt(r, 'OK', o) != b'T'),
    ("NOTE='Full'", {}, lambda r, o: T('=', txt(r, 'NOTE', o), b'Full')),
    ("TRIM(NAME)=='SMITH'", {}, lambda r, o: txt(r, 'NAME', o).strip(b' ') == b'SMITH'),
    ("TRIM(NAME)=='SMITH'", {'ic': 1}, lambda r, o: txt(r, 'NAME', o).strip(b' ') == b'SMITH'),
    ("SUBSTR(NAME,1,3)='MIT'", {}, lambda r, o: txt(r, 'NAME', o)[1:4] == b'MIT'),
    ("RIGHT(TRIM(CITY),3)=='ton'", {}, lambda r, o: txt(r, 'CITY', o).strip(b' ')[-3:] == b'ton'),
    ("LEFT(CITY,2)~'o'", {}, lambda r, o: b'o' in txt(r, 'CITY', o)[:2]),
    ("NAME='S'&CITY='B'", {}, lambda r, o: txt(r, 'NAME', o)[:1] == b'S' and txt(r, 'CITY', o)[:1] == b'B'),
    ("", {}, never),
    # every record, deleted ones hidden or shown, reverse order
    (ALL, {}, lambda r, o: True),
    (ALL, {'hd': 1}, lambda r, o: True),
    ("QTY>30", {'hd': 1}, lambda r, o: num(r, 'QTY') > 30),
    ("QTY>30", {'rev': 1}, lambda r, o: num(r, 'QTY') > 30),
    # filters applied on filters
    (["OK='T'", "QTY>30"], {}, lambda r, o: txt(r, 'OK', o) == b'T' and num(r, 'QTY') > 30),
    (["QTY>30", "QTY<45", "NAME='S'"], {}, lambda r, o: 30 < num(r, 'QTY') < 45 and txt(r, 'NAME', o)[:1] == b'S'),
    (["QTY>30", None], {'hd': 1}, lambda r, o: num(r, 'QTY') > 30),
    (["QTY>30", "QTY<45"], {'rev': 1}, lambda r, o: 30 < num(r, 'QTY') < 45),
    (["QTY>30", "QTY<45", "OK='T'"], {'rev': 1, 'hd': 1},
     lambda r, o: 30 < num(r, 'QTY') < 45 and txt(r, 'OK', o) == b'T'),
]


def encode(text, o):
    if text is ALL:
        return '*'
    if text is None:
        return 'null'
    return text.encode('cp437' if o.get('oem') else 'cp1252').hex()


with open(os.path.join(out, 'filter_expected.txt'), 'w', encoding='utf-8') as f:
    for texts, o, pred in CASES:
        if not isinstance(texts, list):
            texts = [texts]
        passing = [r for r in range(count) if not (o.get('hd') and deleted[r]) and pred(r, o)]
        if o.get('rev') and len(texts) % 2 == 1:
            passing.reverse()  # each scan visits the positions from the end
        opts = ','.join('%s=%d' % kv for kv in sorted(o.items())) or '-'
        f.write('%s\t%s\t%s\t%s\n' % (opts, ','.join(encode(t, o) for t in texts),
                                      ' '.join(map(str, passing)) or '-', ' then '.join(map(str, texts))))
