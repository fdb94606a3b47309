#!/usr/bin/env python3
"""What a power cut under a run leaves in a card's folder, made in the card image's own bytes.

The kernel has written the photos and made the run's renames (repair_states.sh); this takes out
or puts back, in the directory entries and the FAT (FAT32) or in the entry sets and the
allocation bitmap (exFAT), the writes that a cut loses or that the card had made before it:

  make IMAGE FOLDER PID [--keep-cluster]
                        the states below, each told on a line; PID the cut run's process;
                        --keep-cluster: c's empty entry keeps its first cluster, that of the
                        whole file (size 0 only), as a FAT writer that sets an entry's
                        cluster before its size may leave it
  list IMAGE FOLDER     every entry of FOLDER (a folder of the root): its name, first cluster,
                        size, whether its clusters are in use and by how many entries, and
                        which photo of power_cut_driver's they hold, whole or not

  a  IMG_0003.JPG beside a second entry IMG_0003.jpg of the same clusters: a case rename whose
     new entry was written and whose old one was not yet removed
  b  Фото4.JPG with no cluster and size 0, IMG_0004.JPG gone: the renamed file's entry written
     first empty, the cut before its cluster and size (its clusters left lost)
  c  Фото5.JPG with no cluster and size 0 beside the whole IMG_0005.JPG: the new entry written,
     the old one's removal never
  d  Фото6.JPG whole, IMG_0006.JPG gone, its clusters free (FAT chain zeroed, bitmap bits
     cleared): another file written later may take them
  e  IMG_0007.JPG beside Фото7.JPG, two entries of the same clusters under distinct names
  f  IMG_0013.JPG beside its passing name zelumbar-PID-13-IMG_0013.JPG, one file's clusters: a
     case rename cut in its first move, the old entry not yet removed
  g  the same passing name of IMG_0014.JPG beside IMG_0014.jpg: cut in its second move
"""
import struct
import sys


def upcase(name):
    # The names here are Latin and Cyrillic: the default up-case table's letters there.
    return name.upper()


class Fat32:
    def __init__(self, image):
        self.image = image
        boot = self.read(0, 512)
        self.sector = struct.unpack_from("<H", boot, 11)[0]
        self.cluster = self.sector * boot[13]
        reserved = struct.unpack_from("<H", boot, 14)[0]
        self.fats = boot[16]
        self.fat_sectors = struct.unpack_from("<I", boot, 36)[0]
        self.root = struct.unpack_from("<I", boot, 44)[0]
        self.fat_at = reserved * self.sector
        self.info_at = struct.unpack_from("<H", boot, 48)[0] * self.sector
        self.data_at = (reserved + self.fats * self.fat_sectors) * self.sector

    def read(self, offset, size):
        self.image.seek(offset)
        return self.image.read(size)

    def write(self, offset, data):
        self.image.seek(offset)
        self.image.write(data)

    def next_cluster(self, cluster):
        entry = struct.unpack("<I", self.read(self.fat_at + 4 * cluster, 4))[0]
        return entry & 0x0FFFFFFF

    def set_fat(self, cluster, value):
        for copy in range(self.fats):
            self.write(self.fat_at + copy * self.fat_sectors * self.sector + 4 * cluster,
                       struct.pack("<I", value))

    def chain(self, first):
        clusters = []
        while 2 <= first < 0x0FFFFFF7 and first not in clusters:
            clusters.append(first)
            first = self.next_cluster(first)
        return clusters

    def offset_of(self, cluster):
        return self.data_at + (cluster - 2) * self.cluster

    # The 32-byte entries of a directory, with their offsets in the image.
    def slots(self, first):
        for cluster in self.chain(first):
            base = self.offset_of(cluster)
            data = self.read(base, self.cluster)
            for at in range(0, self.cluster, 32):
                yield base + at, data[at:at + 32]

    # Entries in use: (name, offset of the short entry, first cluster, size, attributes).
    def entries(self, first):
        long_name = []
        for offset, raw in self.slots(first):
            if raw[0] == 0:
                return
            if raw[0] == 0xE5:
                long_name = []
                continue
            if raw[11] == 0x0F:
                part = raw[1:11] + raw[14:26] + raw[28:32]
                text = part.decode("utf-16-le").split("\0")[0]
                long_name = [text] + long_name if not raw[0] & 0x40 else [text]
                continue
            base = raw[0:8].decode("latin-1").rstrip()
            extension = raw[8:11].decode("latin-1").rstrip()
            if raw[12] & 0x08:
                base = base.lower()
            if raw[12] & 0x10:
                extension = extension.lower()
            name = "".join(long_name) or base + ("." + extension if extension else "")
            long_name = []
            cluster = struct.unpack_from("<H", raw, 20)[0] << 16 | struct.unpack_from(
                "<H", raw, 26)[0]
            size = struct.unpack_from("<I", raw, 28)[0]
            yield name, offset, cluster, size, raw[11]

    def folder(self, name):
        for found, _, cluster, _, attributes in self.entries(self.root):
            if found == name and attributes & 0x10:
                return cluster
        sys.exit(f"no folder {name}")

    def in_use(self, cluster):
        return self.next_cluster(cluster) != 0

    def find(self, folder, name):
        for entry in self.entries(folder):
            if entry[0] == name:
                return entry
        sys.exit(f"no entry {name}")

    # A second short entry of the clusters of `source` under the 8.3 name `short` (11 bytes as
    # on the card), with the case bits `case`: at the folder's end, where a new entry goes.
    def add_entry(self, folder, source, short, case):
        raw = bytearray(self.read(self.find(folder, source)[1], 32))
        raw[0:11] = short.encode("ascii")
        raw[12] = case
        for offset, slot in self.slots(folder):
            if slot[0] == 0:
                self.write(offset, bytes(raw))
                return offset
        sys.exit("no room in the folder")

    # The same under a long name, with its long-name entries before the short one `short`.
    def add_long_entry(self, folder, source, name, short):
        raw = bytearray(self.read(self.find(folder, source)[1], 32))
        raw[0:11] = short.encode("ascii")
        raw[12] = 0
        checksum = 0
        for byte in raw[0:11]:
            checksum = ((checksum & 1) << 7) + (checksum >> 1) + byte & 0xFF
        units = name.encode("utf-16-le") + b"\0\0"
        parts = (len(units) // 2 + 12) // 13
        units = units.ljust(26 * parts, b"\xff")
        slots = []
        for part in reversed(range(parts)):
            chars = units[26 * part:26 * part + 26]
            slot = bytearray(32)
            slot[0] = part + 1 | (0x40 if part == parts - 1 else 0)
            slot[1:11], slot[14:26], slot[28:32] = chars[0:10], chars[10:22], chars[22:26]
            slot[11], slot[13] = 0x0F, checksum
            slots.append(bytes(slot))
        whole = b"".join(slots) + bytes(raw)
        free = list(self.slots(folder))
        for index, (offset, slot) in enumerate(free):
            if slot[0] == 0:
                if len(free) - index <= len(whole) // 32:
                    sys.exit("no room in the folder")
                self.write(offset, whole)
                return offset
        sys.exit("no room in the folder")

    def empty_entry(self, folder, name, keep_cluster=False):
        offset = self.find(folder, name)[1]
        if not keep_cluster:
            self.write(offset + 20, b"\0\0")
            self.write(offset + 26, b"\0\0")
        self.write(offset + 28, b"\0\0\0\0")
        return offset

    def free_clusters(self, folder, name):
        clusters = self.chain(self.find(folder, name)[2])
        for cluster in clusters:
            self.set_fat(cluster, 0)
        # The free count of the FS information sector as the FAT's: the clusters are free, not
        # merely miscounted.
        free = struct.unpack("<I", self.read(self.info_at + 488, 4))[0]
        self.write(self.info_at + 488, struct.pack("<I", free + len(clusters)))
        return clusters


class ExFat:
    def __init__(self, image):
        self.image = image
        boot = self.read(0, 512)
        self.sector = 1 << boot[108]
        self.cluster = self.sector << boot[109]
        self.fat_at = struct.unpack_from("<I", boot, 80)[0] * self.sector
        self.heap_at = struct.unpack_from("<I", boot, 88)[0] * self.sector
        self.root = struct.unpack_from("<I", boot, 96)[0]
        self.bitmap_at = None
        for offset, raw in self.slots(self.root, False):
            if raw[0] == 0x81:
                self.bitmap_at = self.offset_of(struct.unpack_from("<I", raw, 20)[0])
                break

    read = Fat32.read
    write = Fat32.write

    def offset_of(self, cluster):
        return self.heap_at + (cluster - 2) * self.cluster

    def chain(self, first, contiguous=False, size=0):
        if contiguous:
            return list(range(first, first + (size + self.cluster - 1) // self.cluster))
        clusters = []
        while 2 <= first < 0xFFFFFFF7 and first not in clusters:
            clusters.append(first)
            first = struct.unpack("<I", self.read(self.fat_at + 4 * first, 4))[0]
        return clusters

    def slots(self, first, contiguous, size=0):
        for cluster in self.chain(first, contiguous, size):
            base = self.offset_of(cluster)
            data = self.read(base, self.cluster)
            for at in range(0, self.cluster, 32):
                yield base + at, data[at:at + 32]

    # Entry sets in use: (name, offset of the file entry, first cluster, size, attributes,
    # the set's bytes, whether its clusters go without a FAT chain).
    def entries(self, first, contiguous=True, size=0):
        slots = list(self.slots(first, contiguous, size))
        index = 0
        while index < len(slots):
            offset, raw = slots[index]
            if raw[0] == 0:
                return
            if raw[0] != 0x85:
                index += 1
                continue
            count = raw[1]
            whole = b"".join(slot for _, slot in slots[index:index + count + 1])
            stream = whole[32:64]
            length = stream[3]
            name = b"".join(whole[64 + 32 * i + 2:64 + 32 * i + 32]
                            for i in range(count - 1)).decode("utf-16-le")[:length]
            yield (name, offset, struct.unpack_from("<I", stream, 20)[0],
                   struct.unpack_from("<Q", stream, 24)[0],
                   struct.unpack_from("<H", raw, 4)[0], whole, bool(stream[1] & 2))
            index += count + 1

    def folder(self, name):
        for entry in self.entries(self.root, False):
            if entry[0] == name and entry[4] & 0x10:
                self.folder_contiguous, self.folder_size = entry[6], entry[3]
                return entry[2]
        sys.exit(f"no folder {name}")

    def folder_entries(self, folder):
        return self.entries(folder, self.folder_contiguous, self.folder_size)

    def folder_slots(self, folder):
        return self.slots(folder, self.folder_contiguous, self.folder_size)

    def find(self, folder, name):
        for entry in self.folder_entries(folder):
            if entry[0] == name:
                return entry
        sys.exit(f"no entry {name}")

    def in_use(self, cluster):
        bit = cluster - 2
        return bool(self.read(self.bitmap_at + bit // 8, 1)[0] & (1 << bit % 8))

    def clusters_of(self, entry):
        if entry[2] == 0:
            return []
        return self.chain(entry[2], entry[6], entry[3])

    @staticmethod
    def set_checksum(whole):
        checksum = 0
        for index, byte in enumerate(whole):
            if index in (2, 3):
                continue
            checksum = ((checksum >> 1) | ((checksum & 1) << 15)) + byte & 0xFFFF
        whole[2:4] = struct.pack("<H", checksum)

    @staticmethod
    def name_hash(name):
        value = 0
        for byte in upcase(name).encode("utf-16-le"):
            value = ((value >> 1) | ((value & 1) << 15)) + byte & 0xFFFF
        return value

    # A second entry set of the clusters of `source` under `name`, at the folder's end, with
    # its name hash and set checksum as the card's own.
    def add_entry(self, folder, source, name):
        whole = bytearray(self.find(folder, source)[5][:64])
        parts = (len(name) + 14) // 15
        whole[1] = 1 + parts
        whole[32 + 3] = len(name)
        whole[32 + 4:32 + 6] = struct.pack("<H", self.name_hash(name))
        encoded = name.encode("utf-16-le").ljust(30 * parts, b"\0")
        for part in range(parts):
            whole += b"\xc1\0" + encoded[30 * part:30 * part + 30]
        self.set_checksum(whole)
        slots = list(self.folder_slots(folder))
        for index, (offset, slot) in enumerate(slots):
            if slot[0] == 0:
                if len(slots) - index < len(whole) // 32:
                    sys.exit("no room in the folder")
                self.write(offset, bytes(whole))
                return offset
        sys.exit("no room in the folder")

    # The entry set as the kernel writes an empty file's: no cluster, no length.
    def empty_entry(self, folder, name, keep_cluster=False):
        entry = self.find(folder, name)
        whole = bytearray(entry[5])
        if not keep_cluster:
            whole[32 + 1] = 0x01
            whole[32 + 20:32 + 24] = bytes(4)
        whole[32 + 8:32 + 16] = bytes(8)
        whole[32 + 24:32 + 32] = bytes(8)
        self.set_checksum(whole)
        self.write(entry[1], bytes(whole))
        return entry[1]

    def free_clusters(self, folder, name):
        entry = self.find(folder, name)
        clusters = self.clusters_of(entry)
        for cluster in clusters:
            bit = cluster - 2
            at = self.bitmap_at + bit // 8
            self.write(at, bytes([self.read(at, 1)[0] & ~(1 << bit % 8) & 0xFF]))
            if not entry[6]:
                self.write(self.fat_at + 4 * cluster, bytes(4))
        return clusters


HEADER = b"zelumbar power-cut photo "


def mix(value):
    # power_cut_driver.cpp's Mix: the photos' contents are made of it.
    mask = (1 << 64) - 1
    value = value + 0x9E3779B97F4A7C15 & mask
    value = (value ^ value >> 30) * 0xBF58476D1CE4E5B9 & mask
    value = (value ^ value >> 27) * 0x94D049BB133111EB & mask
    return value ^ value >> 31


# The whole content of photo `index`, as power_cut_driver.cpp's PhotoContent writes it.
def photo_content(index):
    size = 8192 + mix(index) % (56 * 1024)
    content = bytearray(HEADER + str(index).encode() + b"\n")
    state = mix(index * 7919)
    while len(content) < size:
        state = mix(state)
        content += struct.pack("<Q", state)
    return bytes(content[:size])


# Which photo the clusters hold, read from the card's bytes, and whether whole.
def content_of(card, clusters, size):
    data = b"".join(card.read(card.offset_of(one), card.cluster) for one in clusters)[:size]
    if not data.startswith(HEADER):
        return "no photo" if size else ""
    index = int(data[len(HEADER):].split(b"\n")[0])
    return f", photo {index}" + ("" if data == photo_content(index) else " not whole")


def open_card(path):
    image = open(path, "r+b")
    boot = image.read(512)
    image.seek(0)
    return ExFat(image) if boot[3:11] == b"EXFAT   " else Fat32(image)


def make(card, folder_name, process, keep_cluster):
    folder = card.folder(folder_name)
    exfat = isinstance(card, ExFat)

    def add(source, name, short, case):
        if exfat:
            return card.add_entry(folder, source, name)
        return card.add_entry(folder, source, short, case)

    offset = add("IMG_0003.JPG", "IMG_0003.jpg", "IMG_0003JPG", 0x10)
    print(f"a: IMG_0003.jpg added at byte {offset}, a copy of IMG_0003.JPG's entry" +
          (" set" if exfat else " with the lower-case extension bit (byte 12 = 0x10)"))
    offset = card.empty_entry(folder, "Фото4.JPG")
    print(f"b: Фото4.JPG's first cluster and size zeroed at byte {offset}")
    offset = add("Фото5.JPG", "IMG_0005.JPG", "IMG_0005JPG", 0)
    emptied = card.empty_entry(folder, "Фото5.JPG", keep_cluster)
    print(f"c: IMG_0005.JPG added at byte {offset}, a copy of Фото5.JPG's entry;"
          f" Фото5.JPG's {'size' if keep_cluster else 'first cluster and size'} zeroed at"
          f" byte {emptied}")
    clusters = card.free_clusters(folder, "Фото6.JPG")
    print(f"d: Фото6.JPG's clusters {clusters[0]}..{clusters[-1]} made free" +
          (" in the allocation bitmap" if exfat else " in both FATs"))
    print(f"e: IMG_0007.JPG added at byte {add('Фото7.JPG', 'IMG_0007.JPG', 'IMG_0007JPG', 0)}"
          ", a copy of Фото7.JPG's entry")
    passing = f"zelumbar-{process}-13-IMG_0013.JPG"
    print(f"f: IMG_0013.JPG added at byte {add(passing, 'IMG_0013.JPG', 'IMG_0013JPG', 0)}"
          f", a copy of {passing}'s entry")
    passing = f"zelumbar-{process}-14-IMG_0014.JPG"
    offset = (card.add_entry(folder, "IMG_0014.jpg", passing) if exfat else
              card.add_long_entry(folder, "IMG_0014.jpg", passing, "ZELUMB~9JPG"))
    print(f"g: {passing} added at byte {offset}, a copy of IMG_0014.jpg's entry" +
          ("" if exfat else " under long-name entries, its short name ZELUMB~9.JPG"))


def list_folder(card, folder_name):
    folder = card.folder(folder_name)
    exfat = isinstance(card, ExFat)
    found = list(card.folder_entries(folder) if exfat else card.entries(folder))
    users = {}
    chains = {}
    for entry in found:
        name, cluster, size = entry[0], entry[2], entry[3]
        if exfat:
            clusters = card.clusters_of(entry)
        else:
            # A free first cluster ends the chain at once: its length is then the size's.
            clusters = card.chain(cluster) if cluster and card.in_use(cluster) else (
                list(range(cluster, cluster + (size + card.cluster - 1) // card.cluster))
                if cluster else [])
        chains[name] = clusters
        for one in clusters:
            users[one] = users.get(one, 0) + 1
    for entry in sorted(found, key=lambda entry: entry[0]):
        name, cluster, size = entry[0], entry[2], entry[3]
        clusters = chains[name]
        if not clusters:
            state = "no clusters"
        else:
            free = sum(not card.in_use(one) for one in clusters)
            shared = max(users[one] for one in clusters)
            state = (f"{len(clusters)} clusters" +
                     (f", {free} of them free" if free else ", in use") +
                     (f", of {shared} entries" if shared > 1 else ""))
        holds = content_of(card, clusters, size) if clusters and not entry[4] & 0x10 else ""
        print(f"{name}: first cluster {cluster}, {size} bytes, {state}{holds}")


def main():
    keep_cluster = sys.argv[-1] == "--keep-cluster"
    arguments = sys.argv[:-1] if keep_cluster else sys.argv
    if not (len(arguments) == 5 and arguments[1] == "make" or
            len(arguments) == 4 and arguments[1] == "list" and not keep_cluster):
        sys.exit("usage: cut_states.py make IMAGE FOLDER PID [--keep-cluster] | list IMAGE FOLDER")
    card = open_card(arguments[2])
    if arguments[1] == "make":
        make(card, arguments[3], arguments[4], keep_cluster)
    else:
        list_folder(card, sys.argv[3])
    card.image.close()


main()
