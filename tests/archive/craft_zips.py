#!/usr/bin/env python3
"""Writes the archives that the zip tests read: ones made by Python's zipfile and
crafted ones that an extraction must refuse. Usage: craft_zips.py OUTDIR"""
import os
import struct
import sys
import zipfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def path(name):
    return os.path.join(out, name)


def one_entry(name, data, info=None, compress=zipfile.ZIP_DEFLATED):
    info = info or zipfile.ZipInfo("entry.bin", (2020, 1, 2, 3, 4, 6))
    info.compress_type = compress
    with zipfile.ZipFile(path(name), "w") as z:
        z.writestr(info, data)


def patch(name, fn):
    with open(path(name), "rb") as f:
        b = bytearray(f.read())
    fn(b)
    with open(path(name), "wb") as f:
        f.write(b)


# Read by other tools: accents, an empty file, a stored entry, a folder, a comment.
with zipfile.ZipFile(path("python.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("dossier/été.txt", "Températures d'hiver\n" * 50)
    z.writestr("empty.txt", "")
    z.writestr(zipfile.ZipInfo("stored.bin"), bytes(range(256)) * 4, compress_type=zipfile.ZIP_STORED)
    z.writestr("sub/", "")
    z.comment = b"c" * 1000

# An entry leading out of the folder, an absolute one, a drive, a link.
one_entry("dotdot.zip", b"outside", zipfile.ZipInfo("../x"))
one_entry("deep-dotdot.zip", b"outside", zipfile.ZipInfo("a/../../x"))
one_entry("absolute.zip", b"outside", zipfile.ZipInfo("/tmp/kivo-absolute-x"))
one_entry("drive.zip", b"outside", zipfile.ZipInfo("C:\\x"))
link = zipfile.ZipInfo("link")
link.create_system = 3
link.external_attr = (0o120777 << 16)
one_entry("link.zip", b"/etc/passwd", link)
# A link entry followed by a file written through it: must be refused before anything.
with zipfile.ZipFile(path("link-then-file.zip"), "w") as z:
    z.writestr("a.txt", "first")
    z.writestr(link, "..")
    z.writestr("link/x", "through the link")

# A deflate bomb: 30 MB of zeros declared as 1000 bytes (local header and directory).
one_entry("bomb.zip", bytes(30 * 1024 * 1024))


def declare_small(b):
    struct.pack_into("<I", b, 22, 1000)
    cd = b.rfind(b"PK\x01\x02")
    struct.pack_into("<I", b, cd + 24, 1000)


patch("bomb.zip", declare_small)
# An honest large archive, for the total-size bound.
one_entry("large.zip", bytes(12 * 1024 * 1024))

# Unknown method 12, a corrupted byte in deflated data, a truncated central directory.
one_entry("method12.zip", b"hello" * 100)


def method12(b):
    struct.pack_into("<H", b, 8, 12)
    cd = b.rfind(b"PK\x01\x02")
    struct.pack_into("<H", b, cd + 10, 12)


patch("method12.zip", method12)
one_entry("corrupt.zip", b"".join(bytes([i % 251]) * 7 for i in range(4000)))


def flip(b):
    name_len, extra_len = struct.unpack_from("<HH", b, 26)
    b[30 + name_len + extra_len + 20] ^= 0x55


patch("corrupt.zip", flip)
one_entry("truncated.zip", b"data" * 100)
with open(path("truncated.zip"), "rb") as f:
    whole = f.read()
cd = whole.rfind(b"PK\x01\x02")
with open(path("truncated.zip"), "wb") as f:
    f.write(whole[: cd + 20])

# 128 bytes of leading data before an archive whose offsets count from its own start
# (the old installers' stub): must open and extract.
with zipfile.ZipFile(path("plain.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("a.txt", "after the prefix\n" * 20)
    z.writestr("sub/b.txt", "second\n")
with open(path("plain.zip"), "rb") as f:
    plain = f.read()
with open(path("prefix128.zip"), "wb") as f:
    f.write(b"\x00" * 128 + plain)

# A good entry, then one whose data is corrupted: nothing of the first may remain.
with zipfile.ZipFile(path("good-then-corrupt.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("first.txt", "written first\n")
    z.writestr("sub/second.bin", b"".join(bytes([i % 251]) * 7 for i in range(4000)))


def flip_second(b):
    second = b.find(b"PK\x03\x04", 4)
    name_len, extra_len = struct.unpack_from("<HH", b, second + 26)
    b[second + 30 + name_len + extra_len + 20] ^= 0x55


patch("good-then-corrupt.zip", flip_second)
