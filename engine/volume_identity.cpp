#include "engine/volume_identity.h"

#include "engine/mount_table.h"
#include "engine/volume_superblock.h"
#include "handles/directory_stream.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

// Past the table of system calls: the mount table, the udev links and the device's first
// sectors are the kernel's and the volume's own, not a folder the runs touch.
namespace {

// The path of the device file `source` stands for, links followed; empty if there is none.
std::string RealPath(const std::string& source) {
    // Given a null buffer, realpath allocates the result itself, so it is copied into a string and
    // then freed.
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
    // If the folder cannot be opened, the stream is not valid and the loop never runs, which gives
    // an empty name.
    const TDirectoryStream links(TFileDescriptor(open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    std::string found;
    while (links.Valid() && found.empty()) {
        const dirent* entry = links.Next();
        if (entry == nullptr) {
            break;
        }
        // Each link is resolved before comparing, so `devicePath` must be resolved too, as
        // VolumeOfSource does. The dot test skips "." and "..".
        if (entry->d_name[0] != '.' &&
            RealPath(std::string(folder) + "/" + entry->d_name) == devicePath) {
            found = entry->d_name;
        }
    }
    return found;
}

// The identity and label a file system keeps in its own first sectors, read from the device:
// where no udev links are (a minimal system, a container), a card is still known again.
TVolume OwnIdentity(const std::string& devicePath) {
    const TFileDescriptor device(open(devicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    unsigned char head[kSuperblockBytes] = {};
    if (!device.Valid() || pread(device.Get(), head, sizeof head, 0) != sizeof head) {
        return {};
    }
    const TSuperblock read = ReadSuperblock(head);
    TVolume volume{read.identity, read.label};
    unsigned char entries[kExfatRootBytes];
    if (read.exfatRootKnown &&
        pread(device.Get(), entries, sizeof entries, static_cast<off_t>(read.exfatRootAt)) ==
            static_cast<ssize_t>(sizeof entries)) {
        volume.label = ExfatLabel(entries);
    }
    return volume;
}

} // namespace

TVolume VolumeOfSource(const std::string& source) {
    const std::string devicePath = !source.empty() && source[0] == '/' ? RealPath(source) : "";
    if (devicePath.empty()) {
        return {};
    }
    const std::string uuid = UdevName("/dev/disk/by-uuid", devicePath);
    const std::string label = UdevName("/dev/disk/by-label", devicePath);
    if (!uuid.empty() && !label.empty()) {
        return {"uuid:" + uuid, label};
    }
    // No label from udev: a card without one, or a system without udev's links (a window
    // manager's session, a container): the card's own.
    TVolume own = OwnIdentity(devicePath);
    if (!uuid.empty()) {
        return {"uuid:" + uuid, own.label};
    }
    if (own.identity.empty() && !label.empty()) {
        own.identity = "label:" + label;
    }
    if (!label.empty()) {
        own.label = label;
    }
    return own;
}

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
    // readlink adds no terminating NUL, so the size sets the length. A result that fills the
    // buffer may have been cut short and counts as a failure.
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
