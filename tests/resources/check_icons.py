"""Checks the committed application icon: the PNGs are what the SVG renders to, opaque, with
the frame, the letter and both arrows where they belong at every size; the Windows icon holds
the seven uncompressed images in the fixed order and depths, each the same picture.
Usage: check_icons.py RESOURCES_DIR
"""

import os
import struct
import subprocess
import sys
import tempfile

resources = os.path.abspath(sys.argv[1])
sys.path.insert(0, resources)
from png_reader import read_png  # noqa: E402

SIZES = [16, 32, 48, 96]
ICO_LAYOUT = [(16, 8), (16, 32), (32, 8), (32, 32), (48, 8), (48, 32), (96, 32)]
COLOURS = {
    "white": (255, 255, 255),
    "black": (0, 0, 0),
    "green": (0, 160, 0),
    "red": (224, 0, 0),
}
# Boxes on the icon's 16-unit grid (left, top, right, bottom) that must be all one colour at
# every size: they lie on whole pixels even at 16 px, so a legible render keeps them pure.
REGIONS = [
    ("frame, top edge", (0, 0, 16, 1), "black"),
    ("frame, left edge", (0, 0, 1, 16), "black"),
    ("frame, right edge", (15, 0, 16, 16), "black"),
    ("frame, bottom edge", (0, 15, 16, 16), "black"),
    ("margin inside the frame", (1, 6, 2, 10), "white"),
    ("green arrow, left side", (2, 7, 4, 11), "green"),
    ("green arrow, over the top", (7, 2, 9, 4), "green"),
    ("red arrow, right side", (12, 5, 14, 9), "red"),
    ("red arrow, under the bottom", (7, 12, 9, 14), "red"),
    ("gap between the heads and tails, top right", (13, 1, 15, 4), "white"),
    ("gap between the heads and tails, bottom left", (1, 12, 3, 15), "white"),
    ("letter, crossbar", (7.25, 8, 8.75, 9), "black"),
    ("letter, top", (7.5, 5, 8.5, 6), "black"),
    ("letter, between the legs", (7.5, 10, 8.5, 11), "white"),
]

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def max_difference(a, b):
    return max(abs(p - q) for ra, rb in zip(a, b) for pa, pb in zip(ra, rb) for p, q in zip(pa, pb))


def check_regions(name, size, rows):
    unit = size / 16
    for label, (left, top, right, bottom), colour in REGIONS:
        want = COLOURS[colour]
        for y in range(round(top * unit), round(bottom * unit)):
            bad = [x for x in range(round(left * unit), round(right * unit)) if rows[y][x][:3] != want]
            if bad:
                fail("%s: %s is not %s at row %d, columns %s" % (name, label, colour, y, bad))
                break


def check_pngs(fresh):
    for size in SIZES:
        name = "zelumbar-%d.png" % size
        width, height, rows = read_png(os.path.join(resources, "icons", name))
        if (width, height) != (size, size):
            fail("%s is %dx%d" % (name, width, height))
            continue
        if any(p[3] != 255 for row in rows for p in row):
            fail("%s is not fully opaque" % name)
        _, _, again = read_png(os.path.join(fresh, name))
        difference = max_difference(rows, again)
        # A small slack keeps another librsvg's rounding from failing; a changed drawing differs
        # by whole colours.
        if difference > 4:
            fail("%s differs from a fresh render by up to %d; run resources/render_icons.sh" % (name, difference))
        check_regions(name, size, rows)


def check_ico(work):
    path = os.path.join(resources, "icons", "zelumbar.ico")
    listing = subprocess.run(["icotool", "-l", path], check=True, capture_output=True, text=True).stdout
    expected = [
        "--icon --index=%d --width=%d --height=%d --bit-depth=%d --palette-size=%d"
        % (i + 1, size, size, depth, 256 if depth == 8 else 0)
        for i, (size, depth) in enumerate(ICO_LAYOUT)
    ]
    if listing.split("\n")[:-1] != expected:
        fail("zelumbar.ico holds:\n%s" % listing)

    with open(path, "rb") as f:
        blob = f.read()
    for i in range(struct.unpack_from("<H", blob, 4)[0]):
        offset = struct.unpack_from("<I", blob, 6 + 16 * i + 12)[0]
        header_size, _, height, _, _, compression = struct.unpack_from("<IiiHHI", blob, offset)
        if header_size != 40 or compression != 0:
            fail("image %d of zelumbar.ico is not an uncompressed bitmap" % (i + 1))

    out = os.path.join(work, "ico")
    os.mkdir(out)
    subprocess.run(["icotool", "-x", "-o", out, path], check=True)
    for i, (size, depth) in enumerate(ICO_LAYOUT):
        extracted = os.path.join(out, "zelumbar_%d_%dx%dx%d.png" % (i + 1, size, size, depth))
        if not os.path.exists(extracted):
            fail("zelumbar.ico has no %d px %d-bit image at place %d" % (size, depth, i + 1))
            continue
        _, _, rows = read_png(extracted)
        # The AND mask becomes the alpha channel: any set bit would show as transparency.
        if any(p[3] != 255 for row in rows for p in row):
            fail("image %d of zelumbar.ico is not fully opaque" % (i + 1))
        _, _, committed = read_png(os.path.join(resources, "icons", "zelumbar-%d.png" % size))
        difference = max_difference(rows, committed)
        if difference > (0 if depth == 32 else 24):
            fail("image %d of zelumbar.ico differs from zelumbar-%d.png by up to %d" % (i + 1, size, difference))


with tempfile.TemporaryDirectory() as work:
    fresh = os.path.join(work, "fresh")
    subprocess.run([os.path.join(resources, "render_icons.sh"), fresh], check=True)
    check_pngs(fresh)
    check_ico(work)

if failures:
    sys.exit("%d check(s) failed" % len(failures))
print("icon checks passed")
