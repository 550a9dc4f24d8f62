#!/usr/bin/env python3
# Reference encoders for the decoder's tests, written from the formats' public descriptions:
# XXE (UUE's layout with its own alphabet), yEnc 1.3 (single and multi-part) and BinHex 4.0.
# Usage: reference_codecs.py xxe|yenc|yenc3|yencbad|hqx INPUT OUTPUT NAME
import struct
import sys
import zlib


def xxe(data, name):
    alpha = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    out = ["begin 644 " + name]
    for i in range(0, len(data), 45):
        chunk = data[i:i + 45]
        line = alpha[len(chunk)]
        padded = chunk + b"\0" * (-len(chunk) % 3)
        for j in range(0, len(padded), 3):
            n = int.from_bytes(padded[j:j + 3], "big")
            line += "".join(alpha[(n >> s) & 63] for s in (18, 12, 6, 0))
        out.append(line)
    out += ["+", "end"]
    return ("\n".join(out) + "\n").encode("latin-1")


def yenc(data, name, parts=1, bad=False):
    out = []
    size = len(data)
    per = max(1, (size + parts - 1) // parts)
    for p in range(parts):
        chunk = data[p * per:(p + 1) * per]
        if parts == 1:
            out.append("=ybegin line=128 size=%d name=%s" % (size, name))
        else:
            out.append("=ybegin part=%d total=%d line=128 size=%d name=%s" % (p + 1, parts, size, name))
            out.append("=ypart begin=%d end=%d" % (p * per + 1, p * per + len(chunk)))
        line = ""
        for b in chunk:
            c = (b + 42) & 255
            if c in (0, 9, 10, 13, 32, 46, 61):
                line += "=" + chr((c + 64) & 255)
            else:
                line += chr(c)
            if len(line) >= 128:
                out.append(line)
                line = ""
        if line:
            out.append(line)
        crc = zlib.crc32(chunk) & 0xFFFFFFFF
        if bad and p == parts - 1:
            crc ^= 1
        if parts == 1:
            out.append("=yend size=%d crc32=%08x" % (len(chunk), crc))
        else:
            out.append("=yend size=%d part=%d pcrc32=%08x crc32=%08x" % (len(chunk), p + 1, crc, zlib.crc32(data) & 0xFFFFFFFF))
    return ("\r\n".join(out) + "\r\n").encode("latin-1")


def crc16(data, crc=0):
    for b in data:
        for i in range(7, -1, -1):
            top = crc & 0x8000
            crc = ((crc << 1) | ((b >> i) & 1)) & 0xFFFF
            if top:
                crc ^= 0x1021
    return crc


def rle(body):
    out = bytearray()
    i = 0
    while i < len(body):
        b = body[i]
        n = 1
        while i + n < len(body) and body[i + n] == b and n < 255:
            n += 1
        if b == 0x90:
            out += b"\x90\x00"
            n = 1
        elif n >= 3:
            out += bytes([b, 0x90, n])
        else:
            out += bytes([b]) * n
        i += n
    return bytes(out)


def hqx(data, name):
    nb = name.encode("latin-1")
    hdr = bytes([len(nb)]) + nb + b"\0" + b"TEXTKVTL" + b"\0\0" + struct.pack(">II", len(data), 0)
    hdr += struct.pack(">H", crc16(hdr + b"\0\0"))
    body = hdr + data + struct.pack(">H", crc16(data + b"\0\0")) + struct.pack(">H", 0)
    packed = rle(body)
    packed += b"\0" * (-len(packed) % 3)
    alpha = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr"
    text = ":"
    for j in range(0, len(packed), 3):
        n = int.from_bytes(packed[j:j + 3], "big")
        text += "".join(alpha[(n >> s) & 63] for s in (18, 12, 6, 0))
    text += ":"
    lines = [text[i:i + 64] for i in range(0, len(text), 64)]
    return ("(This file must be converted with BinHex 4.0)\r\n\r\n" + "\r\n".join(lines) + "\r\n").encode("latin-1")


def main():
    kind, src, dst, name = sys.argv[1:5]
    data = open(src, "rb").read()
    out = {"xxe": lambda: xxe(data, name),
           "yenc": lambda: yenc(data, name),
           "yenc3": lambda: yenc(data, name, 3),
           "yencbad": lambda: yenc(data, name, 3, True),
           "hqx": lambda: hqx(data, name)}[kind]()
    open(dst, "wb").write(out)


main()
