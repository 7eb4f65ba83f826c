#!/usr/bin/python3
"""Writes a Visual FoxPro table of N records with 10 fields of mixed types
(C, N, N, F, D, L, I, B, Y, T) for the benchmark."""
import datetime
import struct
import sys

path, count = sys.argv[1], int(sys.argv[2])
fields = [('NAME', 'C', 20, 0), ('QTY', 'N', 10, 0), ('PRICE', 'N', 12, 2), ('RATE', 'F', 14, 4),
          ('BORN', 'D', 8, 0), ('OK', 'L', 1, 0), ('CNT', 'I', 4, 0), ('RATIO', 'B', 8, 2),
          ('AMT', 'Y', 8, 0), ('STAMP', 'T', 8, 0)]
reclen = 1 + sum(f[2] for f in fields)
hlen = 32 + 32 * len(fields) + 1 + 263
with open(path, 'wb') as out:
    out.write(struct.pack('<BBBBIHH', 0x30, 104, 9, 9, count, hlen, reclen) + bytes(20))
    offset = 1
    for name, ftype, length, dec in fields:
        d = bytearray(32)
        d[0:len(name)] = name.encode()
        d[11] = ord(ftype)
        d[12:16] = struct.pack('<I', offset)
        d[16] = length
        d[17] = dec
        out.write(bytes(d))
        offset += length
    out.write(b'\r' + bytes(263))
    base = datetime.date(1990, 1, 1).toordinal()
    chunk = []
    for i in range(count):
        day = datetime.date.fromordinal(base + i % 12000)
        rec = (b' ' + ('item %d' % i).encode().ljust(20) + b'%10d' % (i * 7 % 100000) +
               b'%12.2f' % (i * 0.37) + b'%14.4f' % (i / 7.0) + day.strftime('%Y%m%d').encode() +
               (b'T' if i % 3 else b'F') + struct.pack('<i', i - 500000) + struct.pack('<d', i * 1.25) +
               struct.pack('<q', i * 12345) + struct.pack('<ii', 2451545 + i % 9000, (i * 1000) % 86400000))
        chunk.append(rec)
        if len(chunk) == 10000:
            out.write(b''.join(chunk))
            chunk = []
    out.write(b''.join(chunk) + b'\x1a')
