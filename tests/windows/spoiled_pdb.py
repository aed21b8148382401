#!/usr/bin/env python3
"""Writes a copy of a PDB with one record of a module's symbols spoiled.

The module's first inlined call loses the kind of its opening record (it
becomes a record that means nothing), so that the call's closing record
closes the function around it. The header, the directory and every size stay
intact: only a reader that follows the records meets the damage. Wine 8's
debug-help library asserts on it as it loads the PDB, as it does on random
bytes that happen to unbalance these records.

usage: spoiled_pdb.py PDB MODULE_SUFFIX OUT
"""
import struct
import sys

MSF_MAGIC = b"Microsoft C/C++ MSF 7.00\r\n\x1aDS\0\0\0"
DBI_STREAM = 3
DBI_HEADER_SIZE = 64
INLINE_SITE = 0x114D  # S_INLINESITE
SKIP = 0x0007  # S_SKIP: a record that readers pass over


def blocks_needed(size, block_size):
    return 0 if size == 0xFFFFFFFF else -(-size // block_size)


def main(source, module_suffix, out):
    data = bytearray(open(source, "rb").read())
    if not data.startswith(MSF_MAGIC):
        sys.exit(f"{source}: not a PDB")
    block_size, _, _, directory_size, _, map_block = struct.unpack_from("<6I", data, len(MSF_MAGIC))

    def block_bytes(blocks):
        return b"".join(data[b * block_size:(b + 1) * block_size] for b in blocks)

    directory_blocks = struct.unpack_from(f"<{blocks_needed(directory_size, block_size)}I", data,
                                          map_block * block_size)
    directory = block_bytes(directory_blocks)
    (stream_count,) = struct.unpack_from("<I", directory)
    sizes = struct.unpack_from(f"<{stream_count}I", directory, 4)
    at = 4 + 4 * stream_count
    stream_blocks = []
    for size in sizes:
        count = blocks_needed(size, block_size)
        stream_blocks.append(struct.unpack_from(f"<{count}I", directory, at))
        at += 4 * count

    def file_offset(stream, offset):
        return stream_blocks[stream][offset // block_size] * block_size + offset % block_size

    # The module list follows the DBI header: each entry names the module's
    # symbol stream and the size of its symbols, then the module's name and
    # its object's name, padded to four bytes.
    dbi = block_bytes(stream_blocks[DBI_STREAM])[:sizes[DBI_STREAM]]
    (modules_size,) = struct.unpack_from("<i", dbi, 24)
    at = DBI_HEADER_SIZE
    while at < DBI_HEADER_SIZE + modules_size:
        stream, symbols_size = struct.unpack_from("<HI", dbi, at + 34)
        name, object_name = dbi[at + 64:].split(b"\0", 2)[:2]
        if name.endswith(module_suffix.encode()):
            break
        at = (at + 64 + len(name) + len(object_name) + 2 + 3) & ~3
    else:
        sys.exit(f"{source}: no module {module_suffix}")

    # The symbols, after a four-byte signature: records of a 16-bit length
    # (the kind's two bytes and the rest), then a 16-bit kind.
    symbols = block_bytes(stream_blocks[stream])[:symbols_size]
    at = 4
    while at + 4 <= symbols_size:
        length, kind = struct.unpack_from("<HH", symbols, at)
        if kind == INLINE_SITE:
            for index, byte in enumerate(struct.pack("<H", SKIP)):
                data[file_offset(stream, at + 2 + index)] = byte
            open(out, "wb").write(data)
            return
        at += 2 + length
    sys.exit(f"{source}: {module_suffix} has no inlined call")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[-1])
    main(*sys.argv[1:])
