// The kernel's table of mounts as /proc/self/mountinfo gives it: plain text in, plain values
// out, so that it is tested on recorded tables. The journal finds a folder's volume in it; the
// open dialog, the volumes it shows among its places.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct TMount {
    std::string device;     // "8:17", the major and minor number of the mounted device
    std::string mountPoint; // escapes of the table (\040 for a blank) undone
    std::string fsType;     // "ext4", "fuseblk", "fuse.sshfs", "cifs"...
    std::string source;     // "/dev/sdb1", "user@host:/srv"...
    std::string superOptions;
    std::string root = {}; // the folder of the file system mounted there, "/" for all of it
};

// One mount a line, in the table's order; a line that does not parse is left out.
std::vector<TMount> ParseMountInfo(const std::string& text);

// This process's table of mounts, read from /proc/self/mountinfo now; empty where it cannot be
// read. Past the table of system calls: it is the kernel's, not a folder the runs touch.
std::vector<TMount> ReadMountTable();

// "8:17": `device` as the table's device field spells it.
std::string DeviceNumbers(dev_t device);
