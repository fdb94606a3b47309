#include "engine/volume_identity.h"

#include "engine/file_system_kind.h"
#include "engine/mount_table.h"
#include "handles/directory_stream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <tuple>
#include <unistd.h>
#include <utility>

// Past the table of system calls: the mount table, the udev links and the device's first
// sectors are the kernel's and the volume's own, not a folder the runs touch.
namespace {

// The path of the device file `source` stands for, links followed; empty if there is none.
std::string RealPath(const std::string& source) {
    char* real = realpath(source.c_str(), nullptr);
    if (real == nullptr) {
        return {};
    }
    std::string path = real;
    std::free(real);
    return path;
}

// The name udev links `devicePath` by in `folder`; empty if none.
std::string UdevName(const char* folder, const std::string& devicePath) {
    const TDirectoryStream links(TFileDescriptor(open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    std::string found;
    while (links.Valid() && found.empty()) {
        const dirent* entry = links.Next();
        if (entry == nullptr) {
            break;
        }
        if (entry->d_name[0] != '.' &&
            RealPath(std::string(folder) + "/" + entry->d_name) == devicePath) {
            found = entry->d_name;
        }
    }
    return found;
}

std::uint32_t Little32(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// "1A2B-3C4D": a FAT or exFAT volume serial number as udev's by-uuid link spells it.
std::string SerialText(const unsigned char* bytes) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X-%04X", Little32(bytes) >> 16, Little32(bytes) & 0xFFFF);
    return text;
}

std::string Trimmed(const char* text, std::size_t size) {
    std::string trimmed(text, strnlen(text, size));
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    return trimmed;
}

// The exFAT label: an entry of type 0x83 among the root folder's first, in UTF-16.
std::string ExfatLabel(int device, const unsigned char* boot) {
    const std::uint32_t heap = Little32(boot + 88);
    const std::uint32_t rootCluster = Little32(boot + 96);
    const unsigned sectorShift = boot[108];
    const unsigned clusterShift = boot[109];
    if (rootCluster < 2 || sectorShift < 9 || sectorShift > 12 || clusterShift > 25) {
        return {};
    }
    const off_t at =
        static_cast<off_t>((static_cast<std::uint64_t>(heap) +
                            (static_cast<std::uint64_t>(rootCluster - 2) << clusterShift))
                           << sectorShift);
    unsigned char entries[4096];
    if (pread(device, entries, sizeof entries, at) != static_cast<ssize_t>(sizeof entries)) {
        return {};
    }
    for (std::size_t entry = 0; entry < sizeof entries; entry += 32) {
        if (entries[entry] != 0x83) {
            continue;
        }
        std::string label;
        for (unsigned i = 0; i < entries[entry + 1] && i < 11; ++i) {
            const unsigned unit = entries[entry + 2 + 2 * i] | (entries[entry + 3 + 2 * i] << 8);
            if (unit < 0x80) {
                label += static_cast<char>(unit);
            } else if (unit < 0x800) {
                label += static_cast<char>(0xC0 | (unit >> 6));
                label += static_cast<char>(0x80 | (unit & 0x3F));
            } else {
                label += static_cast<char>(0xE0 | (unit >> 12));
                label += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
                label += static_cast<char>(0x80 | (unit & 0x3F));
            }
        }
        return label;
    }
    return {};
}

// The identity and label a file system keeps in its own first sectors, read from the device:
// where no udev links are (a minimal system, a container), a card is still known again.
TVolume OwnIdentity(const std::string& devicePath) {
    const TFileDescriptor device(open(devicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    unsigned char head[2048] = {};
    if (!device.Valid() || pread(device.Get(), head, sizeof head, 0) != sizeof head) {
        return {};
    }
    const auto text = reinterpret_cast<const char*>(head);
    if (std::memcmp(text + 3, "EXFAT   ", 8) == 0) {
        return {"uuid:" + SerialText(head + 100), ExfatLabel(device.Get(), head)};
    }
    for (const auto& [type, serial, label] : {std::tuple{82, 67, 71}, std::tuple{54, 39, 43}}) {
        if (std::memcmp(text + type, "FAT", 3) == 0) {
            const std::string name = Trimmed(text + label, 11);
            return {"uuid:" + SerialText(head + serial), name == "NO NAME" ? "" : name};
        }
    }
    const unsigned char* super = head + 1024;
    if ((super[56] | (super[57] << 8)) == kExtMagic) {
        char uuid[40];
        const unsigned char* u = super + 104;
        std::snprintf(uuid, sizeof uuid,
                      "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", u[0],
                      u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12],
                      u[13], u[14], u[15]);
        return {std::string("uuid:") + uuid,
                Trimmed(reinterpret_cast<const char*>(super + 120), 16)};
    }
    return {};
}

TVolume VolumeOfSource(const std::string& source) {
    const std::string devicePath = !source.empty() && source[0] == '/' ? RealPath(source) : "";
    if (devicePath.empty()) {
        return {};
    }
    const std::string uuid = UdevName("/dev/disk/by-uuid", devicePath);
    const std::string label = UdevName("/dev/disk/by-label", devicePath);
    if (!uuid.empty()) {
        return {"uuid:" + uuid, label};
    }
    TVolume own = OwnIdentity(devicePath);
    if (own.identity.empty() && !label.empty()) {
        own.identity = "label:" + label;
    }
    if (!label.empty()) {
        own.label = label;
    }
    return own;
}

} // namespace

TVolume VolumeOf(dev_t device) {
    const std::string wanted = DeviceNumbers(device);
    for (const TMount& mount : ReadMountTable()) {
        if (mount.device == wanted) {
            return VolumeOfSource(mount.source);
        }
    }
    return {};
}

std::string PathOfDescriptor(int descriptor) {
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t size = readlink(link.c_str(), path, sizeof path);
    return size > 0 && static_cast<std::size_t>(size) < sizeof path
               ? std::string(path, static_cast<std::size_t>(size))
               : std::string();
}

std::string PathWithinVolume(const std::string& folderPath, dev_t device) {
    const std::string wanted = DeviceNumbers(device);
    const TMount* best = nullptr;
    const std::vector<TMount> mounts = ReadMountTable(); // `best` points into it after the loop
    for (const TMount& mount : mounts) {
        const std::string& point = mount.mountPoint;
        const bool holds =
            folderPath.compare(0, point.size(), point) == 0 &&
            (point == "/" || folderPath.size() == point.size() || folderPath[point.size()] == '/');
        if (mount.device == wanted && holds &&
            (best == nullptr || point.size() > best->mountPoint.size())) {
            best = &mount;
        }
    }
    if (best == nullptr) {
        return {};
    }
    const std::string rest =
        best->mountPoint == "/" ? folderPath : folderPath.substr(best->mountPoint.size());
    const std::string root = best->root == "/" ? "" : best->root;
    const std::string within = root + rest;
    return within.empty() ? "/" : within;
}

std::vector<std::string> FoldersOnVolume(const std::string& identity, const std::string& within) {
    std::vector<std::string> folders;
    if (identity.empty() || within.empty()) {
        return folders;
    }
    for (const TMount& mount : ReadMountTable()) {
        const std::string root = mount.root == "/" ? "" : mount.root;
        if (within.compare(0, root.size(), root) != 0 ||
            (within.size() > root.size() && !root.empty() && within[root.size()] != '/')) {
            continue;
        }
        if (mount.source.empty() || mount.source[0] != '/' ||
            VolumeOfSource(mount.source).identity != identity) {
            continue;
        }
        const std::string rest = within.substr(root.size());
        const std::string point = mount.mountPoint == "/" ? "" : mount.mountPoint;
        folders.push_back(rest.empty() || rest == "/" ? (point.empty() ? "/" : point)
                                                      : point + rest);
    }
    return folders;
}
