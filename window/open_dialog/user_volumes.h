// Which mounts of the kernel's table a user looks for among the dialog's places: memory cards
// and sticks the desktop mounted, and the user's own FUSE and network mounts.
#pragma once

#include "engine/mount_table.h"

#include <string>
#include <vector>

// The mounts shown among the places, in the table's order, each mount point once (a later
// mount over the same folder hides the earlier): whatever sits right in /media/USER,
// /run/media/USER, /media or /mnt, and FUSE mounts of `uid` and network file systems in `home`,
// /media, /run/media/USER or /mnt.
std::vector<TMount> UserVolumes(const std::vector<TMount>& mounts, const std::string& userName,
                                unsigned uid, const std::string& home);
