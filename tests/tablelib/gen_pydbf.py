#!/usr/bin/python3
"""FoxPro and Visual FoxPro tables made by python3-dbf."""
import datetime
import os
import sys

import dbf

out = sys.argv[1]


def make(name, layout, dbf_type, rows):
    path = os.path.join(out, name)
    for ext in ('.dbf', '.fpt'):
        p = os.path.splitext(path)[0] + ext
        if os.path.exists(p):
            os.remove(p)
    t = dbf.Table(path, layout, dbf_type=dbf_type, codepage='cp1252')
    t.open(dbf.READ_WRITE)
    for row in rows:
        t.append(row)
    t.close()


make('foxpro.dbf', 'NAME C(10); QTY N(5,0); PRICE N(9,3); RATE F(10,2); BORN D; OK L; NOTE M', 'fp', [
    ('Alpha', 1, 2.125, 3.5, datetime.date(2004, 9, 9), True, 'memo one'),
    ('Beta', -42, -0.001, -99.99, datetime.date(1900, 2, 28), False, ''),
    ('', 0, 0, 0, None, None, ''),
    ('Gamma\xe4', 99999, 12345.678, 1234567.89, datetime.date(2000, 1, 1), True, 'x' * 300),
])

make('vfp.dbf', 'NAME C(10); CNT I; AMT Y; RATIO B; STAMP T; BORN D; OK L; NOTE M', 'vfp', [
    ('one', 1, 1.2345, 0.5, datetime.datetime(2004, 9, 9, 12, 34, 56), datetime.date(2004, 9, 9), True, 'vfp memo'),
    ('neg', -2147483647, -12345.6789, -1e300, datetime.datetime(1999, 12, 31, 23, 59, 59), datetime.date(1999, 12, 31), False, ''),
    ('zero', 0, 0, 0.0, datetime.datetime(2000, 1, 1, 0, 0, 0), None, None, ''),
    ('big', 2147483646, 922337203685.4775, 1.7976931348623157e308, datetime.datetime(1, 1, 1, 0, 0, 1), datetime.date(1, 1, 1), True, 'y' * 10),
])
