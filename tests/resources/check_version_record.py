"""Compiles the Windows resource script with the MinGW resource compiler into an object file,
reads the object's resource section and checks the icon MAINICON and the version record it holds.
Usage: check_version_record.py ZELUMBAR_RC PROJECT_VERSION HOMEPAGE MAKER
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

rc_file, version, homepage, maker = sys.argv[1:5]
parts = [int(p) for p in (version.split(".") + ["0"] * 4)[:4]]
RUSSIAN = 0x0419
RT_ICON, RT_VERSION, RT_GROUP_ICON = 3, 16, 14
ICON_LAYOUT = [(16, 8), (16, 32), (32, 8), (32, 32), (48, 8), (48, 32), (96, 32)]
STRINGS = {
    "CompanyName": maker,
    "FileDescription": "Зелумбар",
    "FileVersion": version,
    "InternalName": "Зелумбар",
    "OriginalFilename": "zelumbar.exe",
    "ProductName": "Зелумбар",
    "ProductVersion": "%d.%d.%d.0" % tuple(parts[:3]),
    "Comments": "no",
    "сайт": homepage,
}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)
    return condition


def align(pos):
    return (pos + 3) & ~3


def name_or_id(blob, pos):
    if struct.unpack_from("<H", blob, pos)[0] == 0xFFFF:
        return struct.unpack_from("<H", blob, pos + 2)[0], pos + 4
    end = pos
    while blob[end : end + 2] != b"\0\0":
        end += 2
    return blob[pos:end].decode("utf-16-le"), end + 2


def read_object_resources(path):
    """The resources of a COFF object's .rsrc section: {(type, name): (language, data)}."""
    with open(path, "rb") as f:
        blob = f.read()
    sections = struct.unpack_from("<H", blob, 2)[0]
    optional = struct.unpack_from("<H", blob, 16)[0]
    for i in range(sections):
        header = 20 + optional + 40 * i
        if blob[header : header + 8].rstrip(b"\0") == b".rsrc":
            size, start = struct.unpack_from("<II", blob, header + 16)
            rsrc = blob[start : start + size]
            break
    else:
        return {}

    def entries_of(offset):
        named, numbered = struct.unpack_from("<HH", rsrc, offset + 12)
        for i in range(named + numbered):
            ident, target = struct.unpack_from("<II", rsrc, offset + 16 + 8 * i)
            if ident & 0x80000000:
                length = struct.unpack_from("<H", rsrc, ident & 0x7FFFFFFF)[0]
                start = (ident & 0x7FFFFFFF) + 2
                ident = rsrc[start : start + 2 * length].decode("utf-16-le")
            yield ident, target

    # Three levels: type, name, language. In an object the data addresses are still
    # offsets into the section; the linker relocates them.
    found = {}
    for kind, names in entries_of(0):
        for name, languages in entries_of(names & 0x7FFFFFFF):
            for language, leaf in entries_of(languages & 0x7FFFFFFF):
                address, size = struct.unpack_from("<II", rsrc, leaf)
                found[(kind, name)] = (language, rsrc[address : address + size])
    return found


def version_node(blob, pos):
    """One node of a version record: (key, value, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", blob, pos)
    key, after = name_or_id(blob, pos + 6)
    after = align(after)
    size = value_length * 2 if kind == 1 else value_length
    value = blob[after : after + size]
    if kind == 1:
        value = value.decode("utf-16-le").rstrip("\0")
    children = []
    child = align(after + size)
    while child < pos + length:
        node = version_node(blob, child)
        children.append(node)
        child = align(node[3])
    return key, value, children, pos + length


def check_icon(entries):
    group = entries.get((RT_GROUP_ICON, "MAINICON"))
    if not check(group is not None, "no icon group MAINICON"):
        return
    language, data = group
    check(language == RUSSIAN, "MAINICON has the language 0x%04x" % language)
    count = struct.unpack_from("<H", data, 4)[0]
    images = []
    for i in range(count):
        width, _, _, _, _, depth, size, image_id = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
        images.append((width or 256, depth))
        icon = entries.get((RT_ICON, image_id))
        if not check(icon is not None, "MAINICON image %d is missing" % (i + 1)):
            continue
        icon_language, bits = icon
        check(icon_language == RUSSIAN, "MAINICON image %d has the language 0x%04x" % (i + 1, icon_language))
        header, _, height, _, bit_count, compression = struct.unpack_from("<IiiHHI", bits)
        check(
            header == 40 and compression == 0 and bit_count == depth and height == 2 * width and len(bits) == size,
            "MAINICON image %d is not an uncompressed %d-bit bitmap with its mask" % (i + 1, depth),
        )
    check(images == ICON_LAYOUT, "MAINICON holds %s" % images)


def check_version(entries):
    record = entries.get((RT_VERSION, 1))
    if not check(record is not None, "no version record"):
        return
    language, data = record
    check(language == RUSSIAN, "the version record has the language 0x%04x" % language)
    key, fixed, children, _ = version_node(data, 0)
    check(key == "VS_VERSION_INFO", "the version record is keyed %r" % key)
    fields = struct.unpack("<13I", fixed)
    signature, _, file_ms, file_ls, product_ms, product_ls, _, flags, os_kind, file_type = fields[:10]
    check(signature == 0xFEEF04BD, "the fixed part has no signature")
    as_numbers = [parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]]
    check([file_ms, file_ls] == as_numbers, "the fixed file version is %x %x" % (file_ms, file_ls))
    check([product_ms, product_ls] == as_numbers, "the fixed product version is %x %x" % (product_ms, product_ls))
    check(flags == 0, "the fixed part has the file flags 0x%x" % flags)
    check(os_kind == 0x4, "the fixed part names the system 0x%x, not 32-bit Windows" % os_kind)
    check(file_type == 0x1, "the fixed part names the file type 0x%x, not an application" % file_type)

    blocks = {node[0]: node for node in children}
    tables = blocks.get("StringFileInfo", (None, None, [], 0))[2]
    check([t[0] for t in tables] == ["041904E3"], "the string tables are %s" % [t[0] for t in tables])
    if tables:
        strings = {node[0]: node[1] for node in tables[0][2]}
        check(strings == STRINGS, "the strings are %s" % strings)
    translations = blocks.get("VarFileInfo", (None, None, [], 0))[2]
    values = [struct.unpack("<HH", t[1]) for t in translations if t[0] == "Translation"]
    check(values == [(RUSSIAN, 1251)], "the translation entry is %s" % values)


windres = "x86_64-w64-mingw32-windres"
command = [windres]
# Without the MinGW compiler the host's C preprocessor serves: the script includes no headers.
if not shutil.which("x86_64-w64-mingw32-gcc"):
    command.append("--preprocessor=cpp")
with tempfile.TemporaryDirectory() as work:
    obj = os.path.join(work, "zelumbar_rc.o")
    subprocess.run(command + ["-i", rc_file, "-O", "coff", "-o", obj], check=True)
    kind = subprocess.run(["file", "-b", obj], check=True, capture_output=True, text=True).stdout
    check("x86-64 COFF" in kind or "Intel amd64 COFF" in kind, "windres made %s" % kind.strip())
    entries = read_object_resources(obj)
    check_icon(entries)
    check_version(entries)

if failures:
    sys.exit("%d check(s) failed" % len(failures))
print("version record and icon checks passed")
