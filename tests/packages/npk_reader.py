#!/usr/bin/env python3
"""Independent reader of version-27 NPK packages, written from the format description alone.

usage: npk_reader.py PACKAGE KEY TEA_MARKER XXTEA_MARKER
KEY is 32 hex digits (four 32-bit words, most significant digit first); the markers are 16 hex
digits each (their eight bytes in order). Prints one line per entity, in table order:
name, a tab, and the decoded bytes in hex.
"""
import struct
import sys
import zlib

DELTA = 0x9E3779B9
MASK = 0xFFFFFFFF


def tea_decipher_block(v0, v1, k):
    s = (DELTA * 32) & MASK
    for _ in range(32):
        v1 = (v1 - ((((v0 << 4) + k[2]) & MASK) ^ ((v0 + s) & MASK) ^ (((v0 >> 5) + k[3]) & MASK))) & MASK
        v0 = (v0 - ((((v1 << 4) + k[0]) & MASK) ^ ((v1 + s) & MASK) ^ (((v1 >> 5) + k[1]) & MASK))) & MASK
        s = (s - DELTA) & MASK
    return v0, v1


def xxtea_mx(s, y, z, p, e, k):
    return ((((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((s ^ y) + (k[(p & 3) ^ e] ^ z))) & MASK


def xxtea_decipher_block(v0, v1, k):
    v = [v0, v1]
    s = (DELTA * 32) & MASK
    y = v[0]
    for _ in range(32):
        e = (s >> 2) & 3
        z = v[0]
        v[1] = (v[1] - xxtea_mx(s, y, z, 1, e, k)) & MASK
        y = v[1]
        z = v[1]
        v[0] = (v[0] - xxtea_mx(s, y, z, 0, e, k)) & MASK
        y = v[0]
        s = (s - DELTA) & MASK
    return v[0], v[1]


def tail_scramble(data, k, marker):
    r = len(data) % 8
    start = len(data) - r
    for i in range(r):
        index = r - 1 - i
        word = k[index % 4]
        signed = word - (1 << 32) if word & 0x80000000 else word
        remainder = abs(signed) % 255
        if signed < 0:
            remainder = -remainder
        data[start + i] ^= (remainder & 0xFF) ^ marker[index]


def decipher(data, k, marker, block, tail):
    data = bytearray(data)
    for at in range(0, len(data) - len(data) % 8, 8):
        v0, v1 = struct.unpack_from("<II", data, at)
        struct.pack_into("<II", data, at, *block(v0, v1, k))
    if tail:
        tail_scramble(data, k, marker)
    return data


def main():
    path, key_hex, tea_hex, xxtea_hex = sys.argv[1:5]
    key = [int(key_hex[i:i + 8], 16) for i in range(0, 32, 8)]
    tea_marker = bytes.fromhex(tea_hex)
    xxtea_marker = bytes.fromhex(xxtea_hex)
    with open(path, "rb") as f:
        package = f.read()
    signature, version, count, table_offset, data_offset = struct.unpack_from("<4sIIII", package, 0)
    if signature not in (b"NPK!", b"NPAK") or version != 27:
        sys.exit("not a version 27 package")
    table = decipher(package[table_offset:data_offset], key, xxtea_marker, xxtea_decipher_block, True)
    at = 0
    for _ in range(count):
        offset, stored, original, flags, _mtime, _reserved, name_length = struct.unpack_from("<7I", table, at)
        name = bytes(table[at + 28:at + 28 + name_length]).decode("latin-1")
        at += 28 + name_length
        data = package[offset:offset + stored]
        if flags & 0x100 and flags & 0x100000:
            data = decipher(data, key, tea_marker, tea_decipher_block, True)
        if flags & 0x10:
            data = decipher(data, key, xxtea_marker, xxtea_decipher_block, True)
        if flags & 0x1000 and original >= 256:
            data = zlib.decompress(bytes(data))
        if flags & 0x100 and not flags & 0x100000:
            data = decipher(data, key, tea_marker, tea_decipher_block, False)
        if len(data) != original:
            sys.exit("entity %s: %d bytes, expected %d" % (name, len(data), original))
        print("%s\t%s" % (name, bytes(data).hex()))


if __name__ == "__main__":
    main()
