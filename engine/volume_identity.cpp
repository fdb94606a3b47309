#include "engine/volume_identity.h"

#include "engine/mount_table.h"
#include "handles/directory_stream.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/sysmacros.h>
#include <utility>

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

} // namespace

// Past the table of system calls: the mount table and the udev links are the kernel's, not a
// folder the runs touch.
std::string VolumeOf(dev_t device) {
    // The mount of the device names its source, which udev links by UUID or label.
    std::ifstream table("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::string source;
    for (const TMount& mount : ParseMountInfo(
             {std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>()})) {
        if (mount.device == wanted) {
            source = mount.source;
            break;
        }
    }
    const std::string devicePath = !source.empty() && source[0] == '/' ? RealPath(source) : "";
    if (devicePath.empty()) {
        return {};
    }
    for (const auto& [folder, kind] :
         {std::pair{"/dev/disk/by-uuid", "uuid:"}, std::pair{"/dev/disk/by-label", "label:"}}) {
        const TDirectoryStream links(
            TFileDescriptor(open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
        if (!links.Valid()) {
            continue;
        }
        std::string found;
        while (const dirent* entry = links.Next()) {
            if (entry->d_name[0] != '.' &&
                RealPath(std::string(folder) + "/" + entry->d_name) == devicePath) {
                found = std::string(kind) + entry->d_name;
            }
        }
        if (!found.empty()) {
            return found;
        }
    }
    return {};
}
