"""Reads a PNG file into rows of (red, green, blue, alpha) pixels.

Only what the icon tools meet: 8 bits per channel, grey, RGB, palette or RGBA, no interlace.
Written on the standard library alone so that the icon scripts need nothing beyond python3.
"""

import struct
import zlib

_CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(data, width, height, bpp):
    stride = width * bpp
    rows = []
    previous = bytearray(stride)
    pos = 0
    for _ in range(height):
        kind = data[pos]
        line = bytearray(data[pos + 1 : pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            corner = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(left, up, corner)) & 0xFF
            elif kind != 0:
                raise ValueError("unknown PNG filter %d" % kind)
        rows.append(line)
        previous = line
    return rows


def read_png(path):
    """Returns (width, height, rows); each row is a list of (r, g, b, a) tuples."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG file" % path)
    pos = 8
    idat = b""
    palette = []
    transparency = b""
    while pos < len(blob):
        length, kind = struct.unpack(">I4s", blob[pos : pos + 8])
        body = blob[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in _CHANNELS or interlace:
                raise ValueError("%s: unsupported PNG layout" % path)
        elif kind == b"PLTE":
            palette = [tuple(body[i : i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            transparency = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    bpp = _CHANNELS[colour]
    rows = []
    for line in _unfilter(zlib.decompress(idat), width, height, bpp):
        pixels = []
        for x in range(width):
            v = line[x * bpp : (x + 1) * bpp]
            if colour == 0:
                pixels.append((v[0], v[0], v[0], 255))
            elif colour == 2:
                pixels.append((v[0], v[1], v[2], 255))
            elif colour == 3:
                alpha = transparency[v[0]] if v[0] < len(transparency) else 255
                pixels.append(palette[v[0]] + (alpha,))
            elif colour == 4:
                pixels.append((v[0], v[0], v[0], v[1]))
            else:
                pixels.append(tuple(v))
        rows.append(pixels)
    return width, height, rows
