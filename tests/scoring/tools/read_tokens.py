#!/usr/bin/env python3
"""Independent reader of the korvesta token files (.bdo, or .bdz through zlib).

File: 6 bytes magic "xKRV7T", 2 bytes "II"/"MM", 16 bytes version (NUL-padded), then tokens.
Token: u64 tag, 8-byte type text ("<f8", "<i8", "S<n>"), u64 count, payload.
Prints one line per token: tag in hex, type, count and the first values; exits 1 on any
malformed byte, so that a test can require a clean parse of the whole file.
"""
import struct
import sys
import zlib


def read(data):
    if data[:6] != b"xKRV7T":
        raise ValueError("bad magic")
    order = data[6:8]
    if order not in (b"II", b"MM"):
        raise ValueError("bad byte order marker")
    e = "<" if order == b"II" else ">"
    version = data[8:24].rstrip(b"\0").decode()
    pos, tokens = 24, []
    while pos < len(data):
        if pos + 24 > len(data):
            raise ValueError("truncated token head at %d" % pos)
        tag, = struct.unpack_from(e + "Q", data, pos)
        typ = data[pos + 8:pos + 16].rstrip(b"\0").decode()
        count, = struct.unpack_from(e + "Q", data, pos + 16)
        pos += 24
        if typ in (e + "f8", e + "i8"):
            if typ[0] != e:
                raise ValueError("type text disagrees with the byte order marker")
            n = 8 * count
            fmt = e + ("d" if typ[1] == "f" else "q") * count
            value = list(struct.unpack_from(fmt, data, pos)) if count else []
        elif typ.startswith("S"):
            n = int(typ[1:])
            if count != 1 or n % 8 != 0 or n == 0:
                raise ValueError("bad text token at %d" % pos)
            raw = data[pos:pos + n]
            text = raw.split(b"\0", 1)[0]
            if len(text) >= n or any(raw[len(text):]):
                raise ValueError("text padding is not NUL up to the next multiple of 8")
            value = text.decode()
        else:
            raise ValueError("unknown type %r at %d" % (typ, pos))
        if pos + n > len(data):
            raise ValueError("truncated payload at %d" % pos)
        pos += n
        tokens.append((tag, typ, count, value))
    return version, tokens


def main():
    data = open(sys.argv[1], "rb").read()
    if sys.argv[1].endswith(".bdz"):
        data = zlib.decompress(data)
    try:
        version, tokens = read(data)
    except (ValueError, struct.error, UnicodeDecodeError) as err:
        print("error:", err)
        return 1
    print("version", version)
    for tag, typ, count, value in tokens:
        shown = value if isinstance(value, str) else value[:4]
        print("%04X %s %d %r" % (tag, typ, count, shown))
    return 0


if __name__ == "__main__":
    sys.exit(main())
