// Which volume a folder is on, as it can be told again after the card was taken out and put
// back (a new device number, new inode numbers): the UUID or label that udev links to its
// device, else the file system's own identity read from the device (the exFAT and FAT volume
// serial number, the ext UUID, spelt as udev spells them), and the folder's path within it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct TVolume {
    std::string identity; // "uuid:…" or "label:…"; empty when none is known
    std::string label;    // the volume's label for people; empty when none is known
};

// The mounted file system on `device`.
TVolume VolumeOf(dev_t device);

// The file system on the device file `source` (a mount's source, "/dev/sdb1"); none for a
// source that is no file (a network share). Its label is udev's, else the volume's own.
TVolume VolumeOfSource(const std::string& source);

// The full path the kernel knows the open folder `descriptor` by, links resolved.
std::string PathOfDescriptor(int descriptor);

// The path of the folder at `folderPath`, on `device`, from the root of its file system
// ("/DCIM/100CANON"); empty when no mount of `device` holds that path.
std::string PathWithinVolume(const std::string& folderPath, dev_t device);

// The full path of `within` under each mount of the volume `identity` now, as many as it is
// mounted at (none when the card is out).
std::vector<std::string> FoldersOnVolume(const std::string& identity, const std::string& within);
