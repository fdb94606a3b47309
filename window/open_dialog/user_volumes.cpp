/*
 * Filters the mount table in one pass by two tests. A mount right inside one of the folders where
 * desktops put volumes is taken whatever its type; one that lies deeper, or in the home folder,
 * must also be a network file system or a FUSE mount of the given user. The tests compare text
 * alone and never touch the mounted paths, so a volume that does not answer cannot hold them up.
 */
#include "window/open_dialog/user_volumes.h"

#include <algorithm>
#include <sstream>

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// `path` lies inside `folder` (not the folder itself).
bool Inside(const std::string& path, const std::string& folder) {
    // The closing slash keeps "/mnt2/a" from counting as inside "/mnt". `folder` must not be
    // empty, as its last character is read.
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    return path.size() > prefix.size() && StartsWith(path, prefix);
}

// `path` is a folder right inside `folder`.
bool RightInside(const std::string& path, const std::string& folder) {
    // For "/mnt" the search starts at 5, past the slash: "/mnt/usb" has no further slash and
    // passes, "/mnt/a/b" has one at 6 and does not.
    return Inside(path, folder) && path.find('/', folder.size() + 1) == std::string::npos;
}

// Whole items are compared, so "user_id=100" is not found in "user_id=1000".
bool HasOption(const std::string& options, const std::string& option) {
    std::stringstream list(options);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (item == option)
            return true;
    }
    return false;
}

bool IsNetwork(const std::string& fsType) {
    for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "davfs", "ceph",
                             "afs", "9p", "glusterfs"}) {
        if (fsType == type)
            return true;
    }
    return false;
}

} // namespace

std::vector<TMount> UserVolumes(const std::vector<TMount>& mounts, const std::string& userName,
                                unsigned uid, const std::string& home) {
    const std::string media = "/media/" + userName, runMedia = "/run/media/" + userName;
    std::vector<TMount> shown;
    for (const TMount& mount : mounts) {
        const std::string& at = mount.mountPoint;
        const bool placedByDesktop = RightInside(at, media) || RightInside(at, runMedia) ||
                                     (RightInside(at, "/media") && at != media) ||
                                     RightInside(at, "/mnt");
        const bool ownFuse = (mount.fsType == "fuse" || mount.fsType == "fuseblk" ||
                              StartsWith(mount.fsType, "fuse.")) &&
                             HasOption(mount.superOptions, "user_id=" + std::to_string(uid));
        const bool whereUserLooks = (!home.empty() && home != "/" && Inside(at, home)) ||
                                    Inside(at, "/media") || Inside(at, runMedia) ||
                                    Inside(at, "/mnt");
        if (!placedByDesktop && !((ownFuse || IsNetwork(mount.fsType)) && whereUserLooks))
            continue;
        // The later mount is added at the end, so it stands where its own line is in the table,
        // not where the earlier one was.
        std::erase_if(shown, [&](const TMount& earlier) { return earlier.mountPoint == at; });
        shown.push_back(mount);
    }
    return shown;
}
