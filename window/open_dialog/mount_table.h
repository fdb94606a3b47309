// The kernel's table of mounts as /proc/self/mountinfo gives it, and which of them a user looks
// for among the dialog's places: memory cards and sticks the desktop mounted, and the user's own
// FUSE and network mounts. Plain text in, plain values out, so it is tested on recorded tables.
#pragma once

#include <string>
#include <vector>

struct TMount {
    std::string mountPoint; // escapes of the table (\040 for a blank) undone
    std::string fsType;     // "ext4", "fuseblk", "fuse.sshfs", "cifs"...
    std::string source;     // "/dev/sdb1", "user@host:/srv"...
    std::string superOptions;
};

// One mount a line, in the table's order; a line that does not parse is left out.
std::vector<TMount> ParseMountInfo(const std::string& text);

// The mounts shown among the places, in the table's order, each mount point once (a later
// mount over the same folder hides the earlier): whatever sits right in /media/USER,
// /run/media/USER, /media or /mnt, and FUSE mounts of `uid` and network file systems in `home`,
// /media, /run/media/USER or /mnt.
std::vector<TMount> UserVolumes(const std::vector<TMount>& mounts, const std::string& userName,
                                unsigned uid, const std::string& home);
