"""Writes damaged copies of a 64-bit little-endian object, of the kinds that idpatcher refuses.

usage: damage.py OBJECT FOLDER
"""

import struct
import sys
from pathlib import Path

source, folder = Path(sys.argv[1]), Path(sys.argv[2])
image = source.read_bytes()
(headers,) = struct.unpack_from("<Q", image, 40)
count, names = struct.unpack_from("<HH", image, 60)


def header(index):
    """The section's name offset, file offset and size, and where its header is."""
    place = headers + 64 * index
    (name,) = struct.unpack_from("<I", image, place)
    offset, size = struct.unpack_from("<QQ", image, place + 24)
    return name, offset, size, place


def find(wanted):
    name_table = header(names)[1]
    for index in range(count):
        name, offset, _, place = header(index)
        if image[name_table + name:].startswith(wanted + b"\0"):
            return offset, place
    raise SystemExit(f"{source} has no section {wanted.decode()}")


def with_field(place, form, value, base=image):
    damaged = bytearray(base)
    struct.pack_into(form, damaged, place, value)
    return damaged


def moved_ids(offset):
    return with_field(find(b".BTF_ids")[1] + 24, "<Q", offset)


DAMAGED = {
    "ids-over-elf-header": moved_ids(0),
    "ids-over-section-headers": moved_ids(headers + 64),
    "ids-over-symbol-table": moved_ids(find(b".symtab")[0] + 8),
    "headers-past-the-end": with_field(40, "<Q", len(image)),
    "headers-wrapping-round": with_field(40, "<Q", 2**64 - 64),
    "cut-in-headers": image[:-1],
}

for kind, damaged in DAMAGED.items():
    (folder / f"{source.stem}-{kind}.o").write_bytes(damaged)
