#!/usr/bin/python3
"""FoxPro and Visual FoxPro tables with longer memos made by python3-dbf:
texts over one block, empty memos, bytes after a zero byte."""
import os
import sys

import dbf

out = sys.argv[1]
long_text = ''.join(chr(97 + i % 26) + ('\r\n' if i % 70 == 69 else '') for i in range(1500))
rows = [('long', long_text), ('empty', ''), ('zero', 'ab\x00cd\x00'), ('one', 'x'), ('exact', 'y' * 504)]
for name, kind in (('pd_memofp.dbf', 'fp'), ('pd_memovfp.dbf', 'vfp')):
    path = os.path.join(out, name)
    for ext in ('.dbf', '.fpt'):
        p = os.path.splitext(path)[0] + ext
        if os.path.exists(p):
            os.remove(p)
    t = dbf.Table(path, 'NAME C(8); NOTE M', dbf_type=kind, codepage='cp1252')
    t.open(dbf.READ_WRITE)
    for row in rows:
        t.append(row)
    t.close()
