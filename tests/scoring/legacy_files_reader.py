#!/usr/bin/env python3
"""Independent reader of the fixed-column detector files, written from their byte layouts.

    legacy_files_reader.py token FILE    token file: one line per token "tag type count values"
    legacy_files_reader.py records FILE  unformatted records: one line per record "length"
    legacy_files_reader.py spc FILE      SPC file: one line per record "tag length values"

Numbers are printed with repr so that the caller can compare them exactly. Any fault of the
layout (bad magic, a marker pair that disagrees, a short payload) ends with status 2.
"""
import struct
import sys


def fail(what):
    print("layout fault: " + what, file=sys.stderr)
    sys.exit(2)


def token_file(data):
    if data[:6] != b"xKRV7T":
        fail("magic")
    order = data[6:8]
    if order not in (b"II", b"MM"):
        fail("byte order marker")
    e = "<" if order == b"II" else ">"
    at = 24
    out = ["version " + data[8:24].rstrip(b"\0").decode()]
    while at < len(data):
        if at + 24 > len(data):
            fail("short token head at %d" % at)
        tag, = struct.unpack(e + "Q", data[at:at + 8])
        typ = data[at + 8:at + 16].rstrip(b"\0").decode()
        count, = struct.unpack(e + "Q", data[at + 16:at + 24])
        at += 24
        if typ.startswith("S"):
            size = int(typ[1:])
            if size % 8 != 0 or count != 1:
                fail("text token %x" % tag)
            text = data[at:at + size]
            if len(text) != size or text[-1:] != b"\0":
                fail("text payload %x" % tag)
            values = [text.rstrip(b"\0").decode()]
            at += size
        elif typ in (e + "f8", e + "i8"):
            fmt = e + ("d" if typ[1] == "f" else "q") * count
            payload = data[at:at + 8 * count]
            if len(payload) != 8 * count:
                fail("numeric payload %x" % tag)
            values = [repr(v) for v in struct.unpack(fmt, payload)]
            at += 8 * count
        else:
            fail("type text %r" % typ)
        out.append("%04X %s %d %s" % (tag, typ, count, " ".join(values)))
    return out


def records(data):
    out = []
    at = 0
    while at < len(data):
        head, = struct.unpack("<i", data[at:at + 4])
        payload = data[at + 4:at + 4 + head]
        tail = data[at + 4 + head:at + 8 + head]
        if len(payload) != head or len(tail) != 4 or struct.unpack("<i", tail)[0] != head:
            fail("record markers at %d" % at)
        out.append("%d %s" % (head, payload.hex()))
        at += 8 + head
    return out


def spc(data):
    out = []
    at = 0
    while at < len(data):
        tag, length = struct.unpack("<ii", data[at:at + 8])
        payload = data[at + 8:at + 8 + length]
        if len(payload) != length:
            fail("SPC record at %d" % at)
        if tag in (1, 2, 3, 4, 5):
            values = [payload.rstrip(b"\0").decode()]
        elif tag in (9, 12, 15, 16, 18):
            values = [repr(v) for v in struct.unpack("<%dq" % (length // 8), payload)]
        elif tag == 13:
            values = [repr(v) for v in struct.unpack("<ddii", payload)]
        else:
            values = [repr(v) for v in struct.unpack("<%dd" % (length // 8), payload)]
        out.append("%d %d %s" % (tag, length, " ".join(values)))
        at += 8 + length
    return out


def main():
    kind, path = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        data = f.read()
    lines = {"token": token_file, "records": records, "spc": spc}[kind](data)
    print("\n".join(lines))


if __name__ == "__main__":
    main()
