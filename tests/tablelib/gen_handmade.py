#!/usr/bin/python3
"""Byte-built tables for what no packaged tool writes: dBase level 7 tables
(48-byte descriptors) with +, O and @ fields, and a one-field level 7 table
shorter than 128 bytes."""
import os
import struct
import sys

out = sys.argv[1]


def level7_double(v):
    b = bytearray(struct.pack('>d', v))
    if v >= 0:
        b[0] |= 0x80
    else:
        b = bytearray(x ^ 0xFF for x in b)
    return bytes(b)


def level7_timestamp(days, ms):
    # days since 1 January 4713 BC and milliseconds, as dBase 7 stores them
    return struct.pack('>d', days * 86400000.0 + ms)


def write_level7(name, fields, rows, version=0x04):
    reclen = 1 + sum(f[2] for f in fields)
    hlen = 68 + 48 * len(fields) + 1
    hdr = struct.pack('<BBBBIHH', version, 104, 9, 9, len(rows), hlen, reclen) + bytes(56)
    desc = b''
    offset = 1
    for fname, ftype, flen, fdec in fields:
        d = bytearray(48)
        raw = fname.encode('ascii')
        d[0:len(raw)] = raw
        d[32] = ord(ftype)
        d[33] = flen
        d[34] = fdec
        d[35:37] = struct.pack('<H', offset)
        offset += flen
        desc += bytes(d)
    body = b''
    for row in rows:
        body += row
        assert len(row) == reclen
    with open(os.path.join(out, name), 'wb') as f:
        f.write(hdr + desc + b'\r' + body + b'\x1a')


fields = [('NAME', 'C', 10, 0), ('ID', '+', 4, 0), ('VAL', 'O', 8, 0), ('STAMP', '@', 8, 0),
          ('CNT', 'I', 4, 0), ('BORN', 'D', 8, 0), ('LONGNAME_WITH_THIRTY_TWO_CHARS_X', 'N', 8, 2)]
assert len(fields[-1][0]) == 32
rows = []
for flag, name, ident, val, cnt, born, num in [
        (b' ', b'first     ', 1, 1.5, 7, b'20040909', b'    3.14'),
        (b' ', b'second    ', 2, -1.5, -1, b'19991231', b'   -0.01'),
        (b'*', b'third     ', 3, 0.0, 0, b'        ', b'        '),
        (b' ', b'fourth    ', 2147483647, -123456.789, 2147483647, b'20000229', b'99999.99')]:
    rows.append(flag + name + struct.pack('<i', ident) + level7_double(val) +
                level7_timestamp(2453258, 45296000) + struct.pack('<i', cnt) + born + num)
write_level7('level7.dbf', fields, rows)

# One field, no records: 117 bytes in all.
write_level7('level7small.dbf', [('ONLY', 'C', 5, 0)], [], version=0x8C)
