#!/usr/bin/python3
"""Reads every fixture with python3-dbfread and writes what it finds, one
field of one record a line, to expected.txt: file, physical record, field
index, kind, value. Level 7 tables are read through a copy whose header and
descriptors are rewritten in the 32-byte layout (dbfread knows no other);
the record bytes are the same. '@' and 'O' fields are left out: dbfread
decodes '@' as a binary time stamp (this library by its text form) and 'O'
as a little-endian double (this library by the level 7 encoding)."""
import datetime
import decimal
import os
import struct
import sys
import tempfile

import dbfread

fixtures = sys.argv[1]
FILES = ['dbase3.dbf', 'dbase4.dbf', 'foxpro.dbf', 'vfp.dbf', 'level7.dbf']


def as_32_byte_layout(path):
    data = open(path, 'rb').read()
    if len(data) < 128 or data[64] != 0:
        return path, None, None
    hlen, = struct.unpack_from('<H', data, 8)
    descs = []
    pos = 68
    while data[pos] != 0x0D:
        descs.append(data[pos:pos + 48])
        pos += 48
    hdr = bytearray(data[:32])
    new_hlen = 32 + 32 * len(descs) + 1
    struct.pack_into('<H', hdr, 8, new_hlen)
    hdr[0] = 0x03
    out = bytes(hdr)
    for d in descs:
        n = bytearray(32)
        name = d[:32].split(b'\0')[0][:10]
        n[0:len(name)] = name
        n[11] = d[32] if d[32] != ord('@') else ord('C')  # left out below
        n[16] = d[33]
        n[17] = d[34]
        out += bytes(n)
    out += b'\r' + data[hlen:]
    fd, tmp = tempfile.mkstemp(suffix='.dbf')
    os.write(fd, out)
    os.close(fd)
    types = [chr(d[32]) for d in descs]
    return tmp, tmp, types


def physical_records(path):
    table = dbfread.DBF(path, encoding='latin-1', ignore_missing_memofile=True)
    data = open(path, 'rb').read()
    hlen, reclen = struct.unpack_from('<HH', data, 8)
    count = (len(data) - hlen) // reclen
    live = iter(table.records)
    dead = iter(table.deleted)
    for i in range(count):
        flag = data[hlen + i * reclen]
        yield next(dead) if flag == 0x2A else next(live)
    return table


def norm(ftype, v):
    if ftype == 'C':
        return 'S', v.encode('latin-1').hex()
    if ftype in 'NFYB':
        if v is None:
            return 'N', 'null'
        return 'N', repr(float(v)) if not isinstance(v, int) else str(v)
    if ftype in 'I+':
        return 'I', str(v)
    if ftype == 'D':
        return 'D', v.isoformat() if v else 'null'
    if ftype == 'T':
        if not v:
            return 'T', 'null'
        return 'T', '%04d-%02d-%02d %02d:%02d:%02d' % (v.year, v.month, v.day, v.hour, v.minute, v.second)
    if ftype == 'L':
        return 'L', 'null' if v is None else str(int(v))
    if ftype == 'M':
        # None: no memo block; '': a block that holds no text
        return 'M', 'empty' if v is None else 'full' if v else 'blank'
    raise ValueError(ftype)


with open(os.path.join(fixtures, 'expected.txt'), 'w') as out:
    for name in FILES:
        path, tmp, types = as_32_byte_layout(os.path.join(fixtures, name))
        fields = dbfread.DBF(path, encoding='latin-1', ignore_missing_memofile=True).fields
        for r, rec in enumerate(physical_records(path)):
            for f, fd in enumerate(fields):
                if (types[f] if types else fd.type) in '@O':
                    continue
                kind, value = norm(fd.type, rec[fd.name])
                out.write('%s\t%d\t%d\t%s\t%s\n' % (name, r, f, kind, value))
        if tmp:
            os.remove(tmp)
