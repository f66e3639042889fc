"""Points a linked 64-bit exe's load configuration directory at its `_load_config_used`.

Newer linkers do this by themselves; binutils 2.40 leaves the directory empty, and the loader then never sees the
structure, nor the flags by which it resolves the exe's imports. The loader takes the structure only when the size in
the directory equals its first field, so that is the size written. Usage: load_config.py EXE MAP
"""

import re
import struct
import sys
from pathlib import Path

SYMBOL = "_load_config_used"
LOAD_CONFIG_DIRECTORY = 10
PE32_PLUS = 0x20B
CHECKSUM_FIELD = 64  # in the optional header
DIRECTORIES_FIELD = 112


def symbol_address(map_text):
    """Its virtual address, as the linker's map gives it."""
    found = re.findall(rf"^\s+0x([0-9a-f]+)\s+{SYMBOL}$", map_text, re.MULTILINE)
    if len(found) != 1:
        sys.exit(f"{SYMBOL} is in the linker's map {len(found)} times, not once")
    return int(found[0], 16)


def file_offset(image, section_table, count, address):
    for section in range(section_table, section_table + 40 * count, 40):
        virtual_size, virtual_address, _, start = struct.unpack_from("<IIII", image, section + 8)
        if virtual_address <= address < virtual_address + virtual_size:
            return start + address - virtual_address
    sys.exit(f"{SYMBOL} lies in no section of the image")


def checksum(image, field):
    """The image's checksum as the system computes it: 16-bit words folded, the field itself left out."""
    padded = image[:field] + b"\0\0\0\0" + image[field + 4:] + b"\0" * (len(image) % 2)
    total = 0
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return ((total + (total >> 16)) & 0xFFFF) + len(image)


def main(exe, map_file):
    image = bytearray(exe.read_bytes())
    header = struct.unpack_from("<I", image, 0x3C)[0]
    section_count = struct.unpack_from("<H", image, header + 6)[0]
    optional = header + 24
    if struct.unpack_from("<H", image, optional)[0] != PE32_PLUS:
        sys.exit(f"{exe} is not a 64-bit image")
    image_base = struct.unpack_from("<Q", image, optional + 24)[0]
    optional_size = struct.unpack_from("<H", image, header + 20)[0]

    address = symbol_address(map_file.read_text()) - image_base
    size = struct.unpack_from("<I", image, file_offset(image, optional + optional_size, section_count, address))[0]
    struct.pack_into("<II", image, optional + DIRECTORIES_FIELD + 8 * LOAD_CONFIG_DIRECTORY, address, size)
    struct.pack_into("<I", image, optional + CHECKSUM_FIELD, checksum(image, optional + CHECKSUM_FIELD))
    exe.write_bytes(image)


if __name__ == "__main__":
    main(Path(sys.argv[1]), Path(sys.argv[2]))
