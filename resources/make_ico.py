"""Writes the Windows icon MAINICON: seven uncompressed bitmaps with an AND mask.

Order and depths are fixed: 16 px at 8 and 32 bits, 32 px at 8 and 32 bits, 48 px at 8 and
32 bits, 96 px at 32 bits. The picture is opaque, so the AND mask is all zero.
Usage: make_ico.py OUT.ico PNG16 PNG32 PNG48 PNG96
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_reader import read_png  # noqa: E402

LAYOUT = [(16, 8), (16, 32), (32, 8), (32, 32), (48, 8), (48, 32), (96, 32)]


def _palette(rows):
    """The 256 most used colours; an opaque antialiased picture needs no more."""
    counts = {}
    for row in rows:
        for r, g, b, _ in row:
            counts[(r, g, b)] = counts.get((r, g, b), 0) + 1
    colours = sorted(counts, key=lambda c: (-counts[c], c))[:256]
    return colours + [(0, 0, 0)] * (256 - len(colours))


def _nearest(colour, palette, cache):
    if colour not in cache:
        cache[colour] = min(
            range(len(palette)),
            key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, palette[i])),
        )
    return cache[colour]


def _padded(line):
    return line + b"\0" * (-len(line) % 4)


def bitmap(size, depth, rows):
    """One icon image: BITMAPINFOHEADER, palette, colour bits and AND mask, rows bottom-up."""
    if any(a != 255 for row in rows for *_, a in row):
        raise ValueError("the icon must be fully opaque")
    colours = b""
    pixels = b""
    if depth == 8:
        palette = _palette(rows)
        colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
        cache = {}
        for row in reversed(rows):
            pixels += _padded(bytes(_nearest(p[:3], palette, cache) for p in row))
    else:
        for row in reversed(rows):
            pixels += b"".join(struct.pack("<BBBB", b, g, r, a) for r, g, b, a in row)
    mask = _padded(bytes((size + 7) // 8)) * size
    header = struct.pack(
        "<IiiHHIIiiII",
        40,
        size,
        2 * size,  # colour bits and mask together
        1,
        depth,
        0,  # BI_RGB: uncompressed
        len(pixels) + len(mask),
        0,
        0,
        256 if depth == 8 else 0,
        0,
    )
    return header + colours + pixels + mask


def write_ico(out_path, pngs):
    images = {}
    for path in pngs:
        width, height, rows = read_png(path)
        if width != height:
            raise ValueError("%s is not square" % path)
        images[width] = rows
    blobs = [bitmap(size, depth, images[size]) for size, depth in LAYOUT]
    offset = 6 + 16 * len(LAYOUT)
    directory = struct.pack("<HHH", 0, 1, len(LAYOUT))
    for (size, depth), blob in zip(LAYOUT, blobs):
        directory += struct.pack(
            "<BBBBHHII", size % 256, size % 256, 0, 0, 1, depth, len(blob), offset
        )
        offset += len(blob)
    with open(out_path, "wb") as f:
        f.write(directory + b"".join(blobs))


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    write_ico(sys.argv[1], sys.argv[2:])
